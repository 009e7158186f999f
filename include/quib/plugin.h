/* Plug-ins: the entry points a plug-in exports and the host's functions for
 * loading plug-ins and asking about them.
 *
 * A plug-in is a shared library with the suffix ".p" in the folder "plugins"
 * under the home folder. It includes "quib.h" and defines QUIBPluginInit and
 * QUIBPluginExit (required) and QUIBPluginAbout and QUIBPluginInfo
 * (optional); the declarations below give them C linkage, so the host finds
 * them by these names. Plug-ins are loaded at start-up in file-name order and
 * their Exit entry points run at program exit, in reverse order, while Tcl
 * is still alive. All entry points run on the main thread. */
#ifndef QUIB_PLUGIN_H
#define QUIB_PLUGIN_H

/* What Init receives; the texts are valid during the call only. */
struct plugin_init_info_t {
  const char *filename; /* the plug-in file's name without folder, e.g. "texbake.p" */
  const char *folder;   /* the folder that holds it, without a trailing '/' */
  const char *fullpath; /* folder, '/' and file name */
};

typedef int (*plugin_init_func)(plugin_init_info_t *info);
typedef int (*plugin_exit_func)(void);
typedef const char *(*plugin_about_func)(void);
typedef const char *(*plugin_info_func)(void);

extern "C" {
/* Registers what the plug-in adds (commands, menu items, importers,
 * exporters, preferences). -1 refuses the plug-in; any other value accepts it. */
int QUIBPluginInit(plugin_init_info_t *info);
/* Called once at program exit for an accepted plug-in; the result is unused. */
int QUIBPluginExit(void);
/* Optional: a constant one-line text naming the plug-in and its version. */
const char *QUIBPluginAbout(void);
/* Optional: a constant help text. */
const char *QUIBPluginInfo(void);
}

/* Loads every "*.p" file of a folder in file-name order, counting loads and
 * failures for the start-up status line. 0 when the folder holds no plug-in,
 * else 1. Failures are reported on the console (and, for a library that will
 * not load or lacks Init or Exit, in a message box); loading goes on. */
int load_all_plugins_from_dir(const char *folder);
/* Loads and initialises one plug-in file. 1 when it was accepted, else 0. */
int plugin_load(const char *path);
/* Calls every accepted plug-in's Exit, newest first, and forgets them. The
 * libraries stay mapped until the process ends. */
void unload_plugins(void);

/* New myalloc text: for each accepted plug-in, its path (forward slashes)
 * in double quotes followed by a blank; then a newline. The caller frees it. */
char *qb_get_plugin_list(void);
/* New myalloc text: one double quote, then for each plug-in its file name,
 * two tabs, its About text and a newline. The caller frees it. */
char *qb_get_plugin_info_all(void);
/* A new myalloc copy of the About (Info) text of the plug-in whose path is
 * exactly `path` as qb_get_plugin_list shows it; null when there is no such
 * plug-in or it lacks that entry point. The caller frees it. */
char *qb_get_plugin_about(const char *path);
char *qb_get_plugin_info(const char *path);

#endif
