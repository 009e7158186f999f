// The MSH importer plug-in: registers the reader for ".msh" files.
#include <cstdio>

#include "msh_reader.h"
#include "quib.h"

static bool initialised = false;

int QUIBPluginInit(plugin_init_info_t *info) {
  if (initialised) return 0;
  initialised = true;
  if (qb_get_version_number() < 3.7) {
    std::printf("ERROR - msh importer requires Quib 3.7 or later\n");
    return -1;
  }
  qb_register_file_importer("MSH", ".msh", "Orbiter MSH files", msh_read_file, "hullreader 1.0");
  return 0;
}

int QUIBPluginExit(void) { return 0; }

const char *QUIBPluginAbout(void) { return "MSH importer 1.0.1"; }

const char *QUIBPluginInfo(void) { return "Orbiter MSH importer."; }
