// The fixed linked variables.
#include "shell/linked_vars.h"

#include <tcl.h>

#include <cstring>

#include "model/feedback.h"
#include "model/scene_state.h"
#include "quib/app.h"
#include "quib/clipboard.h"
#include "quib/tcl.h"
#include "shell/startup.h"
#include "shell/tcl_bridge.h"

// Ties program variables to Tcl variables of the same or a similar name, so that the interface
// scripts can read them and write some of them. link_fixed_variables sets up all the links and
// puts a write trace on unsaved_changes, by which a script's write reaches the scene state.
// Variables that the scripts write, such as escape_pressed, are linked with false as the last
// argument.
char *viewsetting = nullptr;
int escape_pressed = 0;
int drawmode_preserve = 0;

static char *version_string = nullptr;
static char *platform_string = nullptr;
static double version_number = QUIB_VERSION_NUMBER;
static double version_revision = QUIB_VERSION_REVISION;

// The scripts write unsaved_changes: 0 once they have saved or loaded the
// scene, 1 to count it as changed. Writes that only repeat what the scene
// state says (the program's own updates) change nothing.
static char *unsaved_written(ClientData, Tcl_Interp *interp, const char *, const char *, int) {
  const char *text = Tcl_GetVar(interp, "unsaved_changes", TCL_GLOBAL_ONLY);
  int value = 0;
  // A text that is not a boolean is ignored, and the null interpreter keeps Tcl from storing an
  // error message for it. Returning null from a trace tells Tcl that the write succeeded.
  if (!text || Tcl_GetBoolean(nullptr, text, &value) != TCL_OK) return nullptr;
  if (value == scene_differs_from_saved()) return nullptr;
  if (value) scene_mark_unsaved();
  else scene_mark_saved();
  return nullptr;
}

// Tcl releases the old text of a linked string with its own allocator when the variable is
// written, so the text must come from Tcl_Alloc. The length counts the closing zero: "abc" takes 4
// bytes.
static char *tcl_copy(const char *text) {
  size_t n = std::strlen(text) + 1;
  char *s = Tcl_Alloc((unsigned)n);
  std::memcpy(s, text, n);
  return s;
}

void link_fixed_variables(void) {
  // The test keeps a repeated call from allocating the two texts again.
  if (!version_string) version_string = tcl_copy(QUIB_VERSION_TITLE);
  if (!platform_string) platform_string = tcl_copy(QUIB_PLATFORM);
  tcl_link_variable("quib_version_string", &version_string, LINK_STRING, true);
  tcl_link_variable("quib_version_number", &version_number, LINK_DOUBLE, true);
  tcl_link_variable("quib_version_revision", &version_revision, LINK_DOUBLE, true);
  tcl_link_variable("qb_platform", &platform_string, LINK_STRING, true);
  tcl_link_variable("QUIB_HOME", home_folder_storage(), LINK_STRING, false);
  tcl_link_variable("viewsetting", &viewsetting, LINK_STRING, false);
  tcl_link_variable("undo_count", &undo_count, LINK_INT, true);
  tcl_link_variable("redo_count", &redo_count, LINK_INT, true);
  tcl_link_variable("objects_are_hidden", &objects_are_hidden, LINK_BOOLEAN, true);
  tcl_link_variable("objects_are_locked", &objects_are_locked, LINK_BOOLEAN, true);
  tcl_link_variable("clipboard_objects", &clipboard_objects, LINK_INT, true);
  tcl_link_variable("unsaved_changes", &unsaved_changes, LINK_BOOLEAN, false);
  // The trace is added after the link, so nothing written while linking can reach unsaved_written.
  // Without an interpreter there is no trace.
  if (Tcl_Interp *interp = qb_get_tcl_interp())
    Tcl_TraceVar(interp, "unsaved_changes", TCL_TRACE_WRITES | TCL_GLOBAL_ONLY, unsaved_written, nullptr);
  tcl_link_variable("escape_pressed", &escape_pressed, LINK_INT, false);
  tcl_link_variable("drawmode_preserve", &drawmode_preserve, LINK_BOOLEAN, false);
}
