// The depthmold plug-in: Tools > "Bas relief from texture..." opens the
// dialog of depthmold.tcl (sourced from the plug-in's folder) with the
// loaded textures; its Apply sends wyndepthmold_go.
#include <string>

#include "depthmold_command.h"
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
  tcl_eval_file((folder + "/depthmold.tcl").c_str());
  qb_add_command("wyndepthmold_showwin", QB_COMMAND_FUNC(wyndepthmold_showwin));
  qb_add_tools_menu_item("Bas relief from texture...", "quib wyndepthmold_showwin",
                         "Create a bas relief grid from a texture");
  qb_add_command_full("wyndepthmold_go", QB_COMMAND_FUNC(wyndepthmold_go), 0, "argv",
                      "<texture> <width> <height> <vertices>", "Create a bas relief grid from a texture");
  return 0;
}

int QUIBPluginExit(void) { return 0; }

const char *QUIBPluginAbout(void) { return "Bas relief from texture - version 1.01"; }

const char *QUIBPluginInfo(void) { return "Bas relief from texture - Create a bas relief on a new grid from a texture."; }
