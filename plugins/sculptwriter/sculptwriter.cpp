// The sculpt-map plug-in: two TGA exporters (plain and normalised per
// axis), their batch command, and the surface extrude that keeps the
// texture mapping sculpt maps need.
#include "quib.h"
#include "sculpt_extrude.h"
#include "sculpt_map.h"

namespace {
// Shared by both exporter registrations and QUIBPluginAbout, so the version text is changed in one
// place.
const char *kAbout = "sculptwriter plugin, version 1.2a";
}

int QUIBPluginInit(plugin_init_info_t *info) {
  // The count 2 and the letters "sd" describe a string followed by an integer, and must stay in
  // step with the parameters of zalsculpties_save_batchmode.
  qb_add_command_full("zalsculpties_save_batchmode", QB_COMMAND_FUNC(zalsculpties_save_batchmode), 2, "sd",
                      "<filename> <normalize yn>",
                      "Exports the currently open model as a Second Life sculpted prim. The first command parameter "
                      "is the file name to export to. The second parameter specified whether or not you want axis "
                      "normalization, which stretches the shape to the full -1 to 1 range on each axis.");
  qb_register_file_exporter("SCULPTYNORMALIZED", ".tga", "Second Life Normalized Sculpted Prim",
                            zalsculpties_export_normalized, kAbout);
  qb_register_file_exporter("SCULPTY", ".tga", "Second Life Sculpted Prim", zalsculpties_export, kAbout);
  qb_add_command("zalsculpties_extrudesurface", QB_COMMAND_FUNC(zalsculpties_extrudesurface));
  // The menu entry reaches the extrude through its command text, so the name after "quib" must
  // match the command registered just above.
  qb_add_surface_menu_item("Sculpty Extrude", "quib zalsculpties_extrudesurface", "Extrude a surface");
  return 0;
}

int QUIBPluginExit(void) { return 0; }

const char *QUIBPluginAbout(void) { return kAbout; }

// The demand for single coverage follows from the drawing: where triangles overlap in texture
// space the one drawn later wins, and a spot none covers stays black and reads as a position at
// the low end of the colour range.
const char *QUIBPluginInfo(void) {
  return "Exports a sculpted prim for Second Life. The model must have a perfect texture mapping: its texture "
         "coordinates must cover the unit square exactly once, since each pixel of the map gives the position of "
         "the surface at that point of texture space. Use Surface > Sculpty Extrude to extrude surfaces while "
         "keeping that mapping. The export is in the File > Export menu (plain, or normalised to the full range "
         "on each axis); each mesh object of a file gets a map of its own, named after the object.";
}
