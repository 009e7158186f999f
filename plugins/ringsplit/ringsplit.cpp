// The divide-loop plug-in: Tools > "Divide loop" splits the selected strip
// or ring of surfaces along its length.
#include "quib.h"
#include "ringsplit_step.h"

namespace {
bool first_call = true;
}

int QUIBPluginInit(plugin_init_info_t *info) {
  if (!first_call) return 0;
  first_call = false;
  qb_add_command("wynringsplit_go", QB_COMMAND_FUNC(wynringsplit_go));
  qb_add_tools_menu_item("Divide loop", "quib wynringsplit_go", "Slice the selected loop along the loop direction");
  return 0;
}

int QUIBPluginExit(void) { return 0; }

const char *QUIBPluginAbout(void) { return "Divide Loop - version 1.0.1"; }

const char *QUIBPluginInfo(void) {
  return "Divide Loop utility - Divides the selected surfaces along a non-intersecting loop.";
}
