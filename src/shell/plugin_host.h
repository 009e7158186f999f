// The plug-in host's start-up step, its commands and the file-name work it
// rests on.
#ifndef QUIB_SHELL_PLUGIN_HOST_H
#define QUIB_SHELL_PLUGIN_HOST_H

#include <string>
#include <vector>

#include "quib/plugin.h"

// One accepted plug-in.
struct plugin_t {
  plugin_init_func Init;
  plugin_exit_func Exit;
  plugin_about_func About;  // may be null
  plugin_info_func Info;    // may be null
  void *library;
  std::string path;  // forward slashes
};

// Start-up: loads the plug-ins of the home folder's "plugins" folder and
// shows the counts on the status line.
void load_all_plugins(void);

// The plug-in folder of a home folder: "plugins" joined with one '/'.
std::string plugin_folder_of_home(const char *home);
// The names of the plug-in files of a folder ("*.p", not folders), in
// byte order of the names; empty when the folder cannot be read.
std::vector<std::string> plugin_file_names(const char *folder);
// The path with every backslash turned into a forward slash.
std::string plugin_forward_slashes(const char *path);
// The file-name part of a path and its folder part without the last '/'
// ("" when the path has no folder).
std::string plugin_path_file(const std::string &path);
std::string plugin_path_folder(const std::string &path);

// Handlers of the commands plugin_load, get_plugin_list, get_plugin_info_all,
// get_plugin_about and get_plugin_info.
void command_plugin_load(char *path);
void command_get_plugin_list(void);
void command_get_plugin_info_all(void);
void command_get_plugin_about(char *path);
void command_get_plugin_info(char *path);

#endif
