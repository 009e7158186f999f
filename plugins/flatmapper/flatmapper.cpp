// The flat mapper plug-in: three entries of the texture-coordinate editor's
// tools menu, each running one command.
#include "flatmapper_tools.h"
#include "quib.h"

// The commands take no arguments and find their surfaces through the selection, so the menu
// scripts carry only a name.
int QUIBPluginInit(plugin_init_info_t *) {
  qb_add_command("zalflatmapper_planarmapbymaterial", QB_COMMAND_FUNC(zalflatmapper_planarmapbymaterial));
  qb_add_command("zalflatmapper_fituvtomap", QB_COMMAND_FUNC(zalflatmapper_fituvtomap));
  qb_add_command("zalflatmapper_adjustuv", QB_COMMAND_FUNC(zalflatmapper_adjustuv));
  // The word after "quib" must match a name registered above exactly, since the menu entry reaches
  // its tool only through that text. The same holds for the two entries below, so a command is
  // renamed in both places.
  qb_add_uvtools_menu_item("Planar Map by Surface Material", "quib zalflatmapper_planarmapbymaterial",
                           "Planar maps proportional uv coordinates for each surface group as defined by material.");
  qb_add_uvtools_menu_item("Fit UV Coordinates to Map", "quib zalflatmapper_fituvtomap",
                           "Fits UV coordinates of the selected surfaces to the texture map space.");
  qb_add_uvtools_menu_item("Adjust UVs for Bilinear Filter", "quib zalflatmapper_adjustuv",
                           "Adjusts texture coordinates to account for texture seams caused by bilinear filters.");
  return 0;
}

int QUIBPluginExit(void) { return 0; }

const char *QUIBPluginAbout(void) { return "Flatmapper - Version 2.1"; }
