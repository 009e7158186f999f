// The MSH exporter plug-in: registers the writer; the host adds its entry to
// File > Export and asks for the file name.
#include <cstdio>

#include "msh_writer.h"
#include "quib.h"

static bool initialised = false;

int QUIBPluginInit(plugin_init_info_t *info) {
  if (initialised) return 0;
  initialised = true;
  if (qb_get_version_number() < 3.7) {
    std::printf("ERROR - msh importer requires Quib 3.7 or later\n");
    return -1;
  }
  qb_register_file_exporter("MSH", ".msh", "Orbiter MSH files", msh_write_file, "hullwriter 1.0");
  return 0;
}

int QUIBPluginExit(void) { return 0; }

const char *QUIBPluginAbout(void) { return "MSH exporter 1.0.1"; }

const char *QUIBPluginInfo(void) { return "Orbiter MSH exporter."; }
