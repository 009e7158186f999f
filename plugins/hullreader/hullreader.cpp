// The MSH importer plug-in: registers the reader for ".msh" files.
#include "msh_plugin.h"
#include "msh_reader.h"
#include "quib.h"

static bool started = false;

int QUIBPluginInit(plugin_init_info_t *info) {
  // Has no value of its own: the call below must set it whether or not the importer gets
  // registered, since it is returned in both cases.
  int refuse;
  if (msh_plugin_first_start(started, &refuse))
    qb_register_file_importer("MSH", ".msh", "Orbiter MSH files", msh_read_file, "hullreader 1.0");
  return refuse;
}

int QUIBPluginExit(void) { return 0; }

const char *QUIBPluginAbout(void) { return "MSH importer 1.0.1"; }

const char *QUIBPluginInfo(void) { return "Orbiter MSH importer."; }
