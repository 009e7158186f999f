// The skeletal ASCII plug-in: an exporter and a command that write an object
// tree with its hierarchy as bones.
#include "quib.h"
#include "skel_writer.h"

int QUIBPluginInit(plugin_init_info_t *info) {
  // The object travels as an entity handle, which the host checks.
  qb_add_command_full("zalskelwriter_save", QB_COMMAND_FUNC(zalskelwriter_save), 3, "dsp",
                      "<silent mode true\\false> <file name> <pointer to object to export>",
                      "Exports the specified object to Milkshape ASCII format, preserving the hierarchy.");
  qb_register_file_exporter("MILKSHAPEASCIIS", ".txt", "Milkshape ASCII (With Skeleton)", zalskelwriter_export,
                            "skelwriter plugin, version 2.0");
  return 0;
}

int QUIBPluginExit(void) { return 0; }

const char *QUIBPluginAbout(void) { return "Milkshape (With Skeletons) Export Plugin - Version 2.0"; }

const char *QUIBPluginInfo(void) {
  return "Exports a Milkshape ASCII format model, using the Quib hierarchy to form the skeleton.";
}
