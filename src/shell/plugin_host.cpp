// The plug-in host: finds, loads and initialises the plug-ins, keeps the
// list of accepted ones, answers questions about them and calls their Exit
// entry points when the program ends.
//
// A plug-in that fails (will not load, lacks a required entry point, or
// refuses in Init) is reported and skipped; its library stays mapped, only
// its record is dropped. Libraries are never unmapped: commands, menu
// entries and undo steps a plug-in registered point into its code.
#include "shell/plugin_host.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "quib/app.h"
#include "quib/command.h"
#include "quib/list.h"
#include "quib/messages.h"

static std::vector<plugin_t> plugins;  // accepted, in load order
static int plugins_loaded = 0;
static int plugins_failed = 0;

// ---------------------------------------------------------------- file names

std::string plugin_folder_of_home(const char *home) {
  std::string folder = home ? home : "";
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder + "plugins";
}

static bool is_plugin_name(const char *name) {
  size_t n = std::strlen(name);
  return n >= 2 && std::strcmp(name + n - 2, ".p") == 0;
}

std::vector<std::string> plugin_file_names(const char *folder) {
  std::vector<std::string> names;
  DIR *dir = opendir(folder);
  if (!dir) return names;
  while (const dirent *e = readdir(dir)) {
    if (!is_plugin_name(e->d_name)) continue;
    std::string path = std::string(folder) + "/" + e->d_name;
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    names.push_back(e->d_name);
  }
  closedir(dir);
  // The file system's order differs between machines; load order must not.
  std::sort(names.begin(), names.end());
  return names;
}

std::string plugin_forward_slashes(const char *path) {
  std::string s = path ? path : "";
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

static size_t last_separator(const std::string &path) { return path.find_last_of("/\\"); }

std::string plugin_path_file(const std::string &path) {
  size_t sep = last_separator(path);
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string plugin_path_folder(const std::string &path) {
  size_t sep = last_separator(path);
  return sep == std::string::npos ? std::string() : path.substr(0, sep);
}

static char *myalloc_copy(const std::string &text) {
  char *s = (char *)myalloc((int)text.size() + 1);
  if (s) std::memcpy(s, text.c_str(), text.size() + 1);
  return s;
}

// ---------------------------------------------------------------- loading

static void report_load_error(const char *name, const char *reason) {
  std::printf("plugin error '%s' \n - %s\n", name, reason);
  std::fflush(stdout);
  windows_message_dialog("Error loading plugin - %s\n%s", name, reason);
}

// The loader's reason for the last failure.
static std::string loader_error(void) {
  const char *e = dlerror();
  return e ? e : "unknown error";
}

static void *find_entry(void *library, const char *name) {
  dlerror();
  return dlsym(library, name);
}

// Loads one plug-in file and runs its Init with the three texts. 1 when it
// was accepted.
static int load_and_init(const std::string &path, const std::string &file,
                         const std::string &folder) {
  // A bare file name would make the loader search the system's library
  // folders; a plug-in is always a file named by its path.
  std::string open_path = path.find('/') == std::string::npos ? "./" + path : path;
  void *library = dlopen(open_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    report_load_error(path.c_str(), loader_error().c_str());
    return 0;
  }

  plugin_t p{};
  p.library = library;
  p.path = plugin_forward_slashes(path.c_str());

  p.Init = reinterpret_cast<plugin_init_func>(find_entry(library, "QUIBPluginInit"));
  if (!p.Init) {
    std::printf("QUIBPluginInit not found in plugin file %s\n", path.c_str());
    report_load_error("QUIBPluginInit", loader_error().c_str());
    return 0;
  }
  p.Exit = reinterpret_cast<plugin_exit_func>(find_entry(library, "QUIBPluginExit"));
  if (!p.Exit) {
    std::printf("QUIBPluginExit not found in plugin file %s\n", path.c_str());
    report_load_error("QUIBPluginExit", loader_error().c_str());
    return 0;
  }
  p.About = reinterpret_cast<plugin_about_func>(find_entry(library, "QUIBPluginAbout"));
  p.Info = reinterpret_cast<plugin_info_func>(find_entry(library, "QUIBPluginInfo"));
  if (p.About) {
    const char *about = p.About();
    if (about) std::printf("%s\n", about);
  }

  plugin_init_info_t info{file.c_str(), folder.c_str(), path.c_str()};
  if (p.Init(&info) == -1) {
    std::printf("\n%cInitialisation of plugin %s failed\n", 7, path.c_str());
    std::fflush(stdout);
    return 0;
  }
  debugf("plugin %s OK!\n", path.c_str());
  plugins.push_back(p);
  return 1;
}

int load_all_plugins_from_dir(const char *folder) {
  std::printf("Loading plugins from: %s\n", folder);
  std::vector<std::string> names = plugin_file_names(folder);
  if (names.empty()) {
    std::printf("can't open any plugins %s/*.p\n", folder);
    return 0;
  }
  // The folder as Init receives it: without a trailing separator.
  std::string dir = folder;
  while (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  for (const std::string &name : names) {
    std::string path = dir + "/" + name;
    display_message("Plugin: %s", name.c_str());
    debugf("attempting to load plugin '%s'\n", path.c_str());
    if (load_and_init(path, name, dir)) plugins_loaded++;
    else plugins_failed++;
  }
  std::fflush(stdout);
  return 1;
}

void load_all_plugins(void) {
  plugins_loaded = plugins_failed = 0;
  std::string folder = plugin_folder_of_home(qb_get_quib_homedir());
  load_all_plugins_from_dir(folder.c_str());
  if (plugins_failed == 0) display_message("Plugins loaded OK: %d", plugins_loaded);
  else display_message("Plugins loaded %d, failed %d", plugins_loaded, plugins_failed);
}

int plugin_load(const char *path) {
  if (!path) return 0;
  std::string p = path;
  std::string forward = plugin_forward_slashes(path);
  return load_and_init(p, plugin_path_file(forward), plugin_path_folder(forward));
}

void unload_plugins(void) {
  debugf("unload_plugins\n");
  // An Exit may load or unload plug-ins itself: work on our own copy.
  std::vector<plugin_t> leaving;
  leaving.swap(plugins);
  for (auto it = leaving.rbegin(); it != leaving.rend(); ++it) {
    debugf("Calling exit function in plugin: %s\n", it->path.c_str());
    it->Exit();
  }
  std::fflush(stdout);
}

// ---------------------------------------------------------------- queries

char *qb_get_plugin_list(void) {
  std::string text;
  for (const plugin_t &p : plugins) text += "\"" + p.path + "\" ";
  text += "\n";
  return myalloc_copy(text);
}

char *qb_get_plugin_info_all(void) {
  std::string text = "\"";
  for (const plugin_t &p : plugins) {
    const char *about = p.About ? p.About() : nullptr;
    text += plugin_path_file(p.path) + "\t\t" + (about ? about : "") + "\n";
  }
  return myalloc_copy(text);
}

static const plugin_t *find_plugin(const char *path) {
  if (!path) return nullptr;
  for (const plugin_t &p : plugins)
    if (p.path == path) return &p;
  return nullptr;
}

char *qb_get_plugin_about(const char *path) {
  const plugin_t *p = find_plugin(path);
  const char *text = p && p->About ? p->About() : nullptr;
  return text ? myalloc_copy(text) : nullptr;
}

char *qb_get_plugin_info(const char *path) {
  const plugin_t *p = find_plugin(path);
  const char *text = p && p->Info ? p->Info() : nullptr;
  return text ? myalloc_copy(text) : nullptr;
}

// ---------------------------------------------------------------- commands

static void result_and_free(char *text) {
  command_result_append_string(text);
  myfree(text);
}

void command_plugin_load(char *path) { plugin_load(path); }
void command_get_plugin_list(void) { result_and_free(qb_get_plugin_list()); }
void command_get_plugin_info_all(void) { result_and_free(qb_get_plugin_info_all()); }
void command_get_plugin_about(char *path) { result_and_free(qb_get_plugin_about(path)); }
void command_get_plugin_info(char *path) { result_and_free(qb_get_plugin_info(path)); }
