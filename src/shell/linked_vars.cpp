// The fixed linked variables.
#include "shell/linked_vars.h"

#include <tcl.h>

#include <cstring>

#include "model/feedback.h"
#include "quib/app.h"
#include "shell/startup.h"
#include "shell/tcl_bridge.h"

char *viewsetting = nullptr;
int unsaved_changes = 0;
int escape_pressed = 0;
int drawmode_preserve = 0;

static char *version_string = nullptr;
static char *platform_string = nullptr;
static double version_number = QUIB_VERSION_NUMBER;
static double version_revision = QUIB_VERSION_REVISION;

static char *tcl_copy(const char *text) {
  size_t n = std::strlen(text) + 1;
  char *s = Tcl_Alloc((unsigned)n);
  std::memcpy(s, text, n);
  return s;
}

void link_fixed_variables(void) {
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
  tcl_link_variable("unsaved_changes", &unsaved_changes, LINK_BOOLEAN, false);
  tcl_link_variable("escape_pressed", &escape_pressed, LINK_INT, false);
  tcl_link_variable("drawmode_preserve", &drawmode_preserve, LINK_BOOLEAN, false);
}
