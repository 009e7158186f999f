// The coordwrap plug-in: the texture-coordinate editor's tools menu gets
// "UV mapping extras...", the dialog of coordwrap.tcl (sourced from the
// plug-in's folder), which sends wyncoordwrap_go.
#include <string>

#include "coordwrap_command.h"
#include "quib.h"

namespace {
bool first_call = true;
}

int QUIBPluginInit(plugin_init_info_t *info) {
  if (!first_call) return 0;
  first_call = false;
  std::string folder = info->folder;
  qb_unbackslash_string(&folder[0]);
  // Evaluated as a file: the path never passes through Tcl's substitutions.
  tcl_eval_file((folder + "/coordwrap.tcl").c_str());
  qb_add_uvtools_menu_item("UV mapping extras...", "wyncoordwrap_dialog", "Activate the UV map plugin");
  qb_add_command_full("wyncoordwrap_go", QB_COMMAND_FUNC(wyncoordwrap_go), 0, "argv", "<arg1> <arg2>",
                      "Apply texture coordinates");
  return 0;
}

int QUIBPluginExit(void) { return 0; }

const char *QUIBPluginAbout(void) { return "Coordwrap - version 1.1"; }

const char *QUIBPluginInfo(void) {
  return "Coordwrap: planar, box, spherical, cylindrical and global texture mapping. "
         "Applies one of several texture coordinate styles to the selected faces.";
}
