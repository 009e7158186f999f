// Fuzz target: the settings-file reader on arbitrary text, from memory.
#include <fcntl.h>
#include <tcl.h>
#include <unistd.h>

#include "shell/message_boxes.h"
#include "shell/prefs/pref_table.h"

// Text preferences live in Tcl's allocator, whose pools the leak checker
// cannot see into.
extern "C" const char *__lsan_default_suppressions() { return "leak:libtcl8.6.so\n"; }

// The preference table once, before any input (so it counts as no input's
// leak); console output and message boxes silenced.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  Tcl_FindExecutable(nullptr);
  init_prefs();
  int null = open("/dev/null", O_WRONLY);
  if (null >= 0) dup2(null, 1);
  message_boxes_to_console(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  read_prefs_text(reinterpret_cast<const char *>(data), size, "fuzz");
  return 0;
}
