// A plug-in of a few lines, built in several variants for the plug-in host's
// tests: TINY_NAME names it, TINY_REFUSE makes Init refuse, TINY_NO_EXIT
// leaves Exit out, TINY_RECORD_BOXES makes Init record message boxes instead
// of showing them (so that load failures of later plug-ins at start-up do not
// wait for a click). Init and Exit append a line to the file named by
// QUIB_TEST_PLUGIN_LOG, when it is set.
#include <cstdio>
#include <cstdlib>

#include "quib.h"

static void log_line(const char *what) {
  const char *log = std::getenv("QUIB_TEST_PLUGIN_LOG");
  if (!log || !*log) return;
  if (FILE *f = std::fopen(log, "a")) {
    std::fprintf(f, "%s %s\n", what, TINY_NAME);
    std::fclose(f);
  }
}

int QUIBPluginInit(plugin_init_info_t *info) {
  log_line("init");
#ifdef TINY_RECORD_BOXES
  tcl_command(
      "proc qb_message_box {title text} {"
      "  lappend ::e2e_startup_messages $text; puts \"MESSAGE BOX: $text\"}");
#endif
#ifdef TINY_REFUSE
  return -1;
#else
  return 0;
#endif
}

#ifndef TINY_NO_EXIT
int QUIBPluginExit(void) {
  log_line("exit");
  return 0;
}
#endif

const char *QUIBPluginAbout(void) { return TINY_NAME " 1.0"; }
