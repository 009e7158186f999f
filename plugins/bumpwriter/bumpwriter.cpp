// The NMF plug-in: registers the triangle-file exporter; the host adds its
// entry to File > Export and asks for the file name.
#include "nmf_writer.h"
#include "quib.h"

int QUIBPluginInit(plugin_init_info_t *info) {
  qb_register_file_exporter("NMF", ".nmf", "ATI Graphics NMF", nmf_write_file, "NMF plugin, version 1.0");
  return 0;
}

int QUIBPluginExit(void) { return 0; }

const char *QUIBPluginAbout(void) {
  return "Exporter for ATI NMF file format, suitable for use with ATI's Normal Mapper software.";
}

const char *QUIBPluginInfo(void) {
  return "NMF is the input format of ATI's NormalMapper utility, which makes normal maps, bent normals and "
         "ambient occlusion maps from a detailed model for a simpler one. Export each model with File > Export > "
         "ATI Graphics NMF: the triangles of every polygon object are written with their normals and texture "
         "coordinates (a subdivided object with its subdivided triangles). Give the low and the high detail "
         "models texture coordinates before exporting them, and pass both files to NormalMapper.";
}
