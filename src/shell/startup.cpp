// Start-up, main loop and exit of the program.
#include "shell/startup.h"

#include <strings.h>
#include <tcl.h>
#include <tk.h>
#include <unistd.h>
#include <malloc.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fileio/isolation/reader_process.h"
#include "fileio/io/safe_save.h"
#include "model/world.h"
#include "quib/app.h"
#include "quib/draw_mode.h"
#include "quib/entity.h"
#include "quib/file_registry.h"
#include "quib/list.h"
#include "quib/messages.h"
#include "quib/palette.h"
#include "quib/pref_values.h"
#include "quib/prefs.h"
#include "quib/selection.h"
#include "quib/tcl.h"
#include "quib/texture_loader.h"
#include "quib/window.h"
#include "shell/plugin_host.h"
#include "shell/prefs/pref_table.h"
#include "shell/devices/spacemouse.h"
#include "shell/files/file_commands.h"
#include "shell/selection_commands.h"
#include "shell/selection_readout.h"
#include "shell/shell_feedback.h"
#include "shell/tcl_bridge.h"

static char *home_folder = nullptr;  // Tcl-allocated: the linked variable may replace it
static std::string start_folder;
static bool fullscreen_requested = false;

char **home_folder_storage(void) { return &home_folder; }
const char *startup_folder(void) { return start_folder.c_str(); }
const char *qb_get_quib_homedir(void) { return home_folder ? home_folder : ""; }
const char *qb_get_version_string(void) { return QUIB_VERSION_TITLE; }
double qb_get_version_number(void) { return QUIB_VERSION_NUMBER; }
double qb_get_version_revision(void) { return QUIB_VERSION_REVISION; }
const char *qb_get_platform(void) { return QUIB_PLATFORM; }
int get_total_mem(void) { return 0; }

// There is no menu-bar activation by Alt on X11, so nothing to swallow.
int windows_key_press(int code, int key, long flags) { return 0; }

const char *qb_exception_get_message(unsigned int code) {
  static const struct {
    unsigned int code;
    const char *name;
  } names[] = {
      {0xC0000005u, "EXCEPTION_ACCESS_VIOLATION"},
      {0xC000008Cu, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
      {0x80000003u, "EXCEPTION_BREAKPOINT"},
      {0x80000002u, "EXCEPTION_DATATYPE_MISALIGNMENT"},
      {0xC000008Du, "EXCEPTION_FLT_DENORMAL_OPERAND"},
      {0xC000008Eu, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
      {0xC000008Fu, "EXCEPTION_FLT_INEXACT_RESULT"},
      {0xC0000090u, "EXCEPTION_FLT_INVALID_OPERATION"},
      {0xC0000091u, "EXCEPTION_FLT_OVERFLOW"},
      {0xC0000092u, "EXCEPTION_FLT_STACK_CHECK"},
      {0xC0000093u, "EXCEPTION_FLT_UNDERFLOW"},
      {0xC000001Du, "EXCEPTION_ILLEGAL_INSTRUCTION"},
      {0xC0000006u, "EXCEPTION_IN_PAGE_ERROR"},
      {0xC0000094u, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
      {0xC0000095u, "EXCEPTION_INT_OVERFLOW"},
      {0xC0000026u, "EXCEPTION_INVALID_DISPOSITION"},
      {0xC0000025u, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
      {0xC0000096u, "EXCEPTION_PRIV_INSTRUCTION"},
      {0x80000004u, "EXCEPTION_SINGLE_STEP"},
      {0xC00000FDu, "EXCEPTION_STACK_OVERFLOW"},
  };
  for (const auto &n : names)
    if (n.code == code) return n.name;
  return "Unknown exception type";
}

static void print_usage(const char *program) {
  std::printf("%s\n", QUIB_VERSION_TITLE);
  std::printf("Build %s %s\n\n", __DATE__, __TIME__);
  std::printf("usage: %s [-debug] [-debugmem] [-dynamic] [-fullscreen] [file ...] \n\n", program);
  std::fflush(stdout);
}

static char *tcl_copy(const std::string &text) {
  char *s = Tcl_Alloc((unsigned)text.size() + 1);
  std::memcpy(s, text.c_str(), text.size() + 1);
  return s;
}

// The home folder: QUIB_HOME, else the folder of the program file.
static void find_home_folder(const char *argv0) {
  const char *env = std::getenv("QUIB_HOME");
  std::string home;
  if (env && *env) {
    home = env;
    // The program moves into its home folder once Tcl starts, so a relative
    // name would then point somewhere else (the plug-ins' folder among them).
    char cwd[PATH_MAX];
    if (home[0] != '/' && getcwd(cwd, sizeof cwd)) home = std::string(cwd) + "/" + home;
  } else {
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    home = n > 0 ? std::string(exe, (size_t)n) : std::string(argv0);
    size_t slash = home.rfind('/');
    home = slash == std::string::npos ? std::string("./") : home.substr(0, slash + 1);
  }
  home_folder = tcl_copy(home);
  std::printf("QUIB_HOME is %s\n", home_folder);
}

// Runs while Tcl is still alive, when the scripts end the program: the
// plug-ins' Exit entry points may still use the interpreter.
static void exit_handler(ClientData) {
  debugf("exiting\n");
  unload_plugins();
  std::fflush(stdout);
}

int quib_main(int argc, char **argv) {
  // One heap for every thread: the worker threads (reading files, building
  // normals) would otherwise each keep a heap of their own, whose pages
  // stay with the process after the scene is cleared (about 8 MB after a
  // scene of 10^6 quads); clear_all's trim gives back the pages of this one.
  mallopt(M_ARENA_MAX, 1);
  char cwd[PATH_MAX];
  start_folder = getcwd(cwd, sizeof cwd) ? cwd : ".";
  // A write past the file-size limit fails and is reported by the save
  // path, instead of ending the program with the user's work.
  ignore_file_size_signal();

  std::vector<std::string> files;
  for (int i = 1; i < argc; i++) {
    const char *w = argv[i];
    if (std::strcmp(w, "-debug") == 0) {
      qb_set_debug_mode(1);
      std::printf("DEBUG mode enabled\n");
    } else if (std::strcmp(w, "-debugmem") == 0) {
      std::printf("DEBUG MEMORY mode enabled\n");
    } else if (std::strcmp(w, "-dynamic") == 0) {
      std::printf("DYNAMIC TCL enabled\n");
    } else if (std::strcmp(w, "-fullscreen") == 0) {
      fullscreen_requested = true;
      std::printf("Fullscreem enabled\n");
    } else if (std::strcmp(w, "-help") == 0) {
      print_usage(argv[0]);
      return 0;
    } else if (w[0] == '-') {
      std::printf("unknown argument '%s'\n", w);
    } else {
      files.push_back(w);
    }
  }

  find_home_folder(argv[0]);
  init_classes();
  qb_set_new_world();
  setenv("VERSIONNUMBER", QUIB_VERSION_TITLE, 1);

  if (!init_tcl_stuff(argv[0])) {
    std::fprintf(stderr, "Error starting Quib: Failed to start TCL/TK - exiting.\n");
    std::printf("failed to start TCL/TK - exiting\n");
    return 1;
  }
  install_shell_feedback();
  install_selection_readout();
  Tcl_CreateExitHandler(exit_handler, nullptr);
  std::printf("%s\n\n", QUIB_VERSION_TITLE);
  if (fullscreen_requested) tcl_command("wm attributes . -fullscreen 1");

  init_prefs();
  init_prefs_from_tcl();
  {
    char *settings = prefs_get_prefs_filename();
    std::printf("Loading settings from %s.\n", settings);
    myfree(settings);
  }
  load_prefs_file();
  set_info_precision();
  link_c_and_ui_vars();
  // File choosers start there until the user has picked a file (the current
  // folder is the home folder by now).
  tcl_set_string("qb_start_folder", start_folder.c_str());
  read_quibtcl_files();
  // The scripts made the views; the last one's context is current.
  if (QBWin::get_current()) init_view3d();
  create_palette();
  set_new_select_mode(SELECT_MODE_GROUP);
  set_new_draw_mode(DRAW_MODE_MOVE);

  // Built-in loaders go in before the plug-ins, whose loaders then win.
  qb_register_builtin_texture_loaders();
  qb_register_internal_file_importers();
  qb_register_internal_file_exporters();
  register_file_commands();
  register_selection_query_commands();
  register_reader_prefs();
  // The first import then need not wait for the reader program to start.
  prepare_reader();

  load_all_plugins();
  process_user_tcl_scripts();
  // Plug-ins and user scripts may have added preferences: their values are
  // in the settings file too.
  debugf("reloading prefs file to see if there are any prefs that may have been added by "
         "plugins or scripts\n");
  load_prefs_file();
  tcl_update();

  std::string last_loaded;
  for (const std::string &f : files) {
    // Relative names are taken from the folder the program was started in
    // (joined whole: a cut name would name another file).
    std::string name = f;
    if (!qb_filename_has_abs_path(name.c_str())) name = start_folder + "/" + name;
    std::printf("importing %s\n", name.c_str());
    if (qb_world_import_file(name.c_str())) {
      last_loaded = name;
      // The Import chooser starts in the folder of a model the user named.
      std::string forward = name;
      qb_unbackslash_string(&forward[0]);
      tcl_call("qb_chooser_remember", "import", forward.c_str(), nullptr);
    }
  }
  // Save writes the program's own format: only a model file of that format
  // becomes the file Save writes to (a file of another format would be
  // written over with it).
  const size_t dot = last_loaded.rfind('.');
  if (dot == std::string::npos || strcasecmp(last_loaded.c_str() + dot, ".qb") != 0) last_loaded.clear();
  if (!last_loaded.empty()) {
    std::string forward = last_loaded;
    qb_unbackslash_string(&forward[0]);
    tcl_call("update_savefile_name", forward.c_str(), nullptr);
  }
  if (!prefs_use_system_dialogs) tcl_call("bypass_system_dialogs", nullptr);

  display_status();
  tcl_update();
  if (prefs_show_startup_tips) tcl_call("show_tip", nullptr);
  quib_mainloop();
  return 0;
}

static void win_mainloop(void) {
  spacemouse_open();
  Tk_MainLoop();
}

void quib_mainloop(void) {
  for (;;) {
    try {
      win_mainloop();
    } catch (...) {
      message_dialog("Exception occurred in the main code of Quib\nLast Error (not necessarily the "
                     "problem): %s\n\nPlease report this to Velmor.",
                     std::strerror(errno));
      continue;
    }
    if (Tk_GetNumMainWindows() <= 0) break;
  }
  std::fflush(stdout);
  Tcl_Exit(0);
}
