// The texbake plug-in's entry points.
#include "texbake.h"

extern "C" {

// Registers the bake with the host's plug-in folder, or with null when no info is given, and
// returns 0 either way; the other entry points hand out fixed texts or do nothing.
int QUIBPluginInit(plugin_init_info_t *info) {
  zalrtt_register(info ? info->folder : nullptr);
  return 0;
}

int QUIBPluginExit(void) { return 0; }

const char *QUIBPluginAbout(void) {
  return "Render to Texture Plugin - Version 1.2: bakes lighting, occlusion, normals, positions "
         "or colours into TGA textures.";
}

const char *QUIBPluginInfo(void) {
  return "Adds item to Tools menu. Renders the current lighting or normals to a texture map. "
         "Supports texure baking and ambient occulsion. See popup tooltips for more detailed "
         "info.";
}
}
