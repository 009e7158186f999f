// The nubble plug-in: Tools > "Nubble..." opens the dialog of nubble.tcl
// (sourced from the plug-in's folder), which drives the three commands.
#include <string>

#include "nubble_commands.h"
#include "quib.h"

namespace {
bool first_call = true;
}

int QUIBPluginInit(plugin_init_info_t *info) {
  if (!first_call) return 0;
  wynnubble_forget_preview();
  std::string folder = info->folder;
  qb_unbackslash_string(&folder[0]);
  // The script is evaluated as a file: its path never passes through Tcl's
  // substitutions.
  tcl_eval_file((folder + "/nubble.tcl").c_str());
  qb_add_tools_menu_item("Nubble...", "wynnubble_dialog", "Apply nubbles to selected surfaces");
  qb_add_command_full("wynnubble_go", QB_COMMAND_FUNC(wynnubble_go), 0, "argv", "<arg1> <arg2>", "Create nubbles");
  qb_add_command_full("wynnubble_sync_realtime", QB_COMMAND_FUNC(wynnubble_sync_realtime), 0, "argv", "<arg1>",
                      "Sync realtime nubble interface");
  qb_add_command_full("wynnubble_set_save_options", QB_COMMAND_FUNC(wynnubble_set_save_options), 0, "argv",
                      "<arg1>", "Sets whether to save generated nubble settings to the object's Data field");
  first_call = false;
  return 0;
}

int QUIBPluginExit(void) { return 0; }

const char *QUIBPluginAbout(void) { return "Nubble - version 1.1b"; }

const char *QUIBPluginInfo(void) { return "Nubble: random bevelled plates and detail shapes. Applies nubbles to selected surfaces."; }
