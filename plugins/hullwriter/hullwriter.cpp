// The MSH exporter plug-in: registers the writer; the host adds its entry to
// File > Export and asks for the file name.
#include "msh_plugin.h"
#include "msh_writer.h"
#include "quib.h"

static bool started = false;

int QUIBPluginInit(plugin_init_info_t *info) {
  int refuse;
  if (msh_plugin_first_start(started, &refuse))
    qb_register_file_exporter("MSH", ".msh", "Orbiter MSH files", msh_write_file, "hullwriter 1.0");
  return refuse;
}

int QUIBPluginExit(void) { return 0; }

const char *QUIBPluginAbout(void) { return "MSH exporter 1.0.1"; }

const char *QUIBPluginInfo(void) { return "Orbiter MSH exporter."; }
