// The COLLADA exporter plug-in: registers the writer; the host adds its entry
// to File > Export and asks for the file name.
#include <cstdio>

#include "dae_writer.h"
#include "quib.h"

int QUIBPluginInit(plugin_init_info_t *info) {
  if (qb_get_version_number() < 7) {
    std::printf("*** Collada plugin %s - not compatible with this version - requires Quib 7 or later\n",
                info->fullpath);
    return 0;
  }
  qb_register_file_exporter("COLLADA", ".dae", "Collada", dae_export, "internal, version 1.25, by Velmor");
  return 0;
}

int QUIBPluginExit(void) { return 0; }

const char *QUIBPluginAbout(void) { return "daewriter COLLADA exporter V1.25"; }

const char *QUIBPluginInfo(void) { return "Collada export plugin"; }
