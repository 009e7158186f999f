// The knife plug-in: Tools > "Knife..." opens the dialog of knife.tcl
// (sourced from the plug-in's folder), which drives wynknife_set and
// wynknife_go.
#include <string>

#include "knife_step.h"
#include "quib.h"

namespace {
bool first_call = true;
}

int QUIBPluginInit(plugin_init_info_t *info) {
  if (!first_call) return 0;
  first_call = false;
  std::string folder = info->folder;
  qb_unbackslash_string(&folder[0]);
  // The script is evaluated as a file: its path never passes through Tcl's
  // substitutions.
  tcl_eval_file((folder + "/knife.tcl").c_str());
  qb_add_tools_menu_item("Knife...", "wynknife_dialog", "Cut selected objects using a knife object");
  qb_add_command_full("wynknife_go", QB_COMMAND_FUNC(wynknife_go), 3, "argv",
                      "<slice_surfaces_ind> <cut_away_ind> <delete_knife_ind>", "Knife utility");
  qb_add_command("wynknife_set", QB_COMMAND_FUNC(wynknife_set));
  return 0;
}

int QUIBPluginExit(void) { return 0; }

const char *QUIBPluginAbout(void) { return "Knife - version 1.3"; }

const char *QUIBPluginInfo(void) {
  return "Knife utility - Slices the edges of surfaces using a knife object\n\nCreate a 2D shape such as a "
         "rectangle. Set this as the knife.  Position it through another object that you want to cut.  Select "
         "the object and then select Slice. ";
}
