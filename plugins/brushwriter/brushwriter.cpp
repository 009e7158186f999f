// The T3D plug-in: registers the brush-text exporter; the host adds its
// entry to File > Export and asks for the file name.
#include "quib.h"
#include "t3d_writer.h"

int QUIBPluginInit(plugin_init_info_t *info) {
  (void)qb_get_version_number();  // any host will do
  qb_register_file_exporter("T3D", ".t3d", "Unreal Tournament", t3d_write_file, "plugin, version 0.9, by Velmor");
  return 0;
}

int QUIBPluginExit(void) { return 0; }

const char *QUIBPluginAbout(void) { return "T3D Export Plugin - Version 1.0 - by Velmor"; }

const char *QUIBPluginInfo(void) {
  return "T3D is the file format for Unreal Tournament game maps/parts.  Geometry export has been tested but "
         "texture mapping (UV coordinates) has not.  Source code for this plugin is available.";
}
