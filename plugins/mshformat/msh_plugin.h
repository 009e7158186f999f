// The start shared by the MSH importer and exporter plug-ins.
#ifndef QUIB_PLUGINS_MSH_PLUGIN_H
#define QUIB_PLUGINS_MSH_PLUGIN_H

// Whether a plug-in's Init should register now: false on every call after
// the first (`started` is the plug-in's own flag) and for a host older than
// 3.7 (with the console message; *refuse is then set to the -1 Init returns).
bool msh_plugin_first_start(bool &started, int *refuse);

#endif
