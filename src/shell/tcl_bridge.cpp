// The embedded Tcl/Tk interpreter, the `quib` command and the linked
// variables.
#include "shell/tcl_bridge.h"

#include <sys/stat.h>
#include <tcl.h>
#include <tk.h>
#include <togl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/feedback.h"
#include "quib/app.h"
#include "quib/command.h"
#include "quib/list.h"
#include "quib/prefs.h"
#include "quib/tcl.h"
#include "shell/devices/joystick.h"
#include "shell/linked_vars.h"

// Runs one embedded Tcl/Tk interpreter and carries calls, text and variables between it and the
// program. Scripts reach C++ through the `quib` command, which converts its words and hands them
// to do_command; C++ reaches scripts through tcl_command and tcl_callv, whose result text lands in
// one shared buffer. init_tcl_stuff or tcl_bridge_attach has to set the interpreter before scripts
// are loaded or variables linked. Start-up also changes into the home folder, which is what makes
// the relative lib/ and tcl/ paths resolve.
static Tcl_Interp *interp = nullptr;
static Tk_Window main_window = nullptr;
// One buffer serves all these calls, so a returned pointer holds its text only until the next
// evaluation, including one made by a nested `quib` handler. Copy the text to keep it longer.
static std::string call_result;  // what tcl_command/tcl_call return
// Written only by finish_eval: running a script file, or a call made without an interpreter,
// leaves the earlier value standing.
static bool last_call_failed = false;

Tcl_Interp *qb_get_tcl_interp(void) { return interp; }

int tcl_has_main_window(void) { return interp && Tk_MainWindow(interp) != nullptr; }

// On a UTF-8 system the conversions are the identity; they are skipped then.
static bool system_is_utf8() {
  // -1 means not asked yet. The answer is kept for the rest of the run, so a later change of Tcl's
  // system encoding is not noticed.
  static int utf8 = -1;
  if (utf8 < 0) {
    const char *name = Tcl_GetEncodingName(nullptr);
    utf8 = name && (std::strcmp(name, "utf-8") == 0) ? 1 : 0;
  }
  return utf8 == 1;
}

std::string utf8_to_system(const char *text) {
  // The text must not be null; tcl_set_string and tcl_callv put an empty string in its place
  // before converting.
  if (system_is_utf8()) return text;
  Tcl_DString ds;
  Tcl_UtfToExternalDString(nullptr, text, -1, &ds);
  // The bytes belong to the Tcl_DString, so they are copied out before it is freed.
  std::string s(Tcl_DStringValue(&ds), (size_t)Tcl_DStringLength(&ds));
  Tcl_DStringFree(&ds);
  return s;
}

std::string system_to_utf8(const char *text) {
  if (system_is_utf8()) return text;
  Tcl_DString ds;
  Tcl_ExternalToUtfDString(nullptr, text, -1, &ds);
  std::string s(Tcl_DStringValue(&ds), (size_t)Tcl_DStringLength(&ds));
  Tcl_DStringFree(&ds);
  return s;
}

void print_home_help(const char *missing) {
  std::printf(
      "\nCan't find %s.  Please set the environment variable QUIB_HOME\n"
      "to the directory that contains Quib.\n"
      "  e.g.  (tcsh and csh) setenv QUIB_HOME /home/me/quib\n"
      "        (bash and sh)  export QUIB_HOME=/home/me/quib\n\n",
      missing);
  std::fflush(stdout);
}

// stat follows symbolic links, so a link to a folder counts as a folder.
static bool is_folder(const char *name) {
  struct stat st;
  return stat(name, &st) == 0 && S_ISDIR(st.st_mode);
}

// ---------------------------------------------------------------- quib

// The Tcl command `quib`: never a Tcl error; failures are in the result text.
// The result of an outer command survives nested `quib` calls made by its
// handler through Tcl.
static int quib_depth = 0;

static int quib_cmd(ClientData, Tcl_Interp *in, int argc, const char *argv[]) {
  // argv[0] is the word `quib` itself: `quib start_web_browser page` has argc 3 and gives 2 words.
  const int words = argc - 1;
  // This has to come before the fixed-size arrays are filled. The result is emptied so that the
  // script does not read an older one as the answer.
  if (words > QB_MAX_COMMAND_WORDS) {
    std::printf("max number of command parameters exceeded\n");
    Tcl_ResetResult(in);
    return TCL_OK;
  }
  // Owns the converted bytes that args points into, so it must outlive do_command. On a UTF-8
  // system it stays empty and args points straight at Tcl's own strings.
  std::string converted[QB_MAX_COMMAND_WORDS];
  char *args[QB_MAX_COMMAND_WORDS + 1];
  const bool identity = system_is_utf8();
  for (int i = 0; i < words; i++) {
    if (identity) {
      args[i] = const_cast<char *>(argv[i + 1]);
    } else {
      converted[i] = utf8_to_system(argv[i + 1]);
      args[i] = &converted[i][0];
    }
  }
  args[words] = nullptr;

  // The command result is one shared text that a nested command overwrites, so it is copied here
  // rather than kept as a pointer. had_outer keeps "no result" apart from an empty one.
  std::string saved;
  bool had_outer = false;
  if (quib_depth > 0) {
    const char *outer = command_result_get();
    had_outer = outer != nullptr;
    if (outer) saved = outer;
  }
  quib_depth++;
  do_command(words, args);
  quib_depth--;
  const char *result = command_result_get();
  // Tcl gets its own copy of the result here, before the outer command's text is put back below.
  if (result && *result) {
    if (identity) {
      Tcl_SetObjResult(in, Tcl_NewStringObj(result, -1));
    } else {
      std::string utf = system_to_utf8(result);
      Tcl_SetObjResult(in, Tcl_NewStringObj(utf.c_str(), (int)utf.size()));
    }
  } else {
    Tcl_ResetResult(in);
  }
  // Tested after the decrement, so above 0 means this call was itself nested. An outer call goes
  // 0, 1, 0 and restores nothing; a call from its handler goes 1, 2, 1 and restores.
  if (quib_depth > 0) {
    if (had_outer) command_result_set(saved.c_str());
    else command_result_clear();
  }
  return TCL_OK;
}

void tcl_create_quib_command(Tcl_Interp *in) {
  Tcl_CreateCommand(in, "quib", quib_cmd, nullptr, nullptr);
}

// ---------------------------------------------------------------- start

void tcl_bridge_attach(Tcl_Interp *in) {
  interp = in;
  tcl_create_quib_command(interp);
}

// The order matters: the folder change comes first because the library paths are relative, and Tcl
// is initialised before Tk, which builds on it. Failures print their reason and return 0, except
// that a missing interpreter ends the process at once.
int init_tcl_stuff(const char *argv0) {
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd)) debugf("current directory %s\n", cwd);
  const char *home = qb_get_quib_homedir();
  if (home && *home && chdir(home) != 0) {
    print_home_help(home);
    return 0;
  }
  Tcl_FindExecutable(argv0);
  interp = Tcl_CreateInterp();
  if (!interp) {
    std::printf("unable to create TCL interpreter\n");
    std::exit(0);
  }
  // Set before Tcl_Init and Tk_Init run, because they look for their start-up scripts in these
  // folders.
  Tcl_SetVar(interp, "tcl_library", "lib/tcl8.6", TCL_GLOBAL_ONLY);
  Tcl_SetVar(interp, "tk_library", "lib/tk8.6", TCL_GLOBAL_ONLY);
  if (!is_folder("lib/tcl8.6")) {
    print_home_help("lib/tcl8.6");
    return 0;
  }
  if (Tcl_Init(interp) != TCL_OK) {
    std::printf("TCL failed\n");
    tcl_trace_error("initing dynamic TCL");
    return 0;
  }
  Tcl_SetVar(interp, "tcl_interactive", "0", TCL_GLOBAL_ONLY);
  Tcl_StaticPackage(interp, "quib", Tk_Init, Tk_SafeInit);
  if (!is_folder("lib/tk8.6")) {
    print_home_help("lib/tk8.6");
    return 0;
  }
  if (Tk_Init(interp) != TCL_OK) {
    std::printf("TK failed\n");
    tcl_trace_error("initing dynamic TK");
    return 0;
  }
  main_window = Tk_MainWindow(interp);
  tcl_create_quib_command(interp);
  joystick_create_command(interp);
  // Togl is linked in; its stubs library does not work inside a program.
  if (Togl_Init(interp) != TCL_OK ||
      Tcl_PkgRequire(interp, "Togl", "2.0", 0) == nullptr)
    debugf("TOGL ERROR %s\n", Tcl_GetStringResult(interp));
  // Reached even when Togl did not load: that is only logged, while Tcl and Tk failures return
  // earlier.
  return 1;
}

// ---------------------------------------------------------------- scripts

void tcl_trace_error(const char *where) {
  // Call this before evaluating anything else, since the interpreter keeps only the latest result
  // and errorInfo.
  if (!interp) return;
  std::printf("TCL ERROR IN Quib in %s:\n%s\n", where, Tcl_GetStringResult(interp));
  const char *info = Tcl_GetVar(interp, "errorInfo", TCL_GLOBAL_ONLY);
  if (info) std::printf("Stack Trace:\n%s\n\n", info);
  else std::printf("NO Stack Trace");
  std::fflush(stdout);
}

int eval_tcl_file(const char *name) {
  // The name is tried as given, then below the home folder: with home /home/me/quib, tcl/quib.tcl
  // becomes /home/me/quib/tcl/quib.tcl.
  std::string path = name;
  if (!qb_file_exists(name)) {
    path = std::string(qb_get_quib_homedir()) + "/" + name;
    if (!qb_file_exists(path.c_str())) {
      std::printf("can't eval TCL file '%s', tried %s too - file not found\n"
                  "Quib may have been installed incorrectly.\n",
                  name, path.c_str());
      return 0;
    }
  }
  if (Tcl_EvalFile(interp, path.c_str()) != TCL_OK) {
    tcl_trace_error(name);
    return 0;
  }
  return 1;
}

int init_prefs_from_tcl(void) {
  if (!qb_file_exists("tcl/quibinit.tcl")) {
    std::printf("No tcl init file found\n");
    return 0;
  }
  return eval_tcl_file("tcl/quibinit.tcl");
}

int read_quibtcl_files(void) {
  static const char *scripts[] = {
      "tcl/quibutil.tcl",    "tcl/quibkeys.tcl",   "tcl/combobox.tcl",  "tcl/quibops.tcl",
      "tcl/quibobject.tcl",  "tcl/quibhier.tcl",   "tcl/quibpalette.tcl", "tcl/quibprefs.tcl",
      "tcl/quibview.tcl",    "tcl/quib.tcl",       "tcl/quibuvedit.tcl", "tcl/quibplugins.tcl",
      "tcl/quibtips.tcl",    "tcl/quibrender.tcl", "tcl/quibobjlib.tcl", "tcl/quibttfont.tcl",
  };
  // Checked first so that a wrong home folder brings up the QUIB_HOME help instead of a plain
  // file-not-found line.
  if (!qb_file_exists("tcl/quib.tcl")) {
    print_home_help("tcl/quib.tcl");
    return 0;
  }
  // Scripts run in the listed order and the first failure stops the rest; those already run stay
  // loaded.
  for (const char *s : scripts)
    if (!eval_tcl_file(s)) return 0;
  return 1;
}

int process_user_tcl_scripts(void) {
  // An error in a user script is printed by finish_eval but does not stop start-up, hence the
  // fixed return value.
  tcl_call("process_user_scripts", nullptr);
  return 1;
}

// Unlike tcl_command, this returns the interpreter's own text, unconverted and valid only until
// its result changes. After an error that text is the error message.
const char *tcl_eval_file(const char *path) {
  if (!interp) return "";
  if (Tcl_EvalFile(interp, path) != TCL_OK) tcl_trace_error(path);
  return Tcl_GetStringResult(interp);
}

// ---------------------------------------------------------------- evaluation

static const char *finish_eval(int code, const char *what) {
  last_call_failed = code != TCL_OK;
  if (last_call_failed) tcl_trace_error(what);
  // After a failure this is the error message, so callers need tcl_last_call_failed to tell it
  // from a real result.
  call_result = utf8_to_system(Tcl_GetStringResult(interp));
  return call_result.c_str();
}

// The formatted text is parsed as a script, so spaces, brackets and dollar signs in inserted
// values take effect. "set x %s" with "a b" gives `set` one word too many, while tcl_call("set",
// "x", "a b", nullptr) stores "a b".
const char *tcl_command(const char *format, ...) {
  if (!interp) return "";
  va_list args;
  va_start(args, format);
  char *text = nullptr;
  if (vasprintf(&text, format, args) < 0) text = nullptr;
  va_end(args);
  if (!text) return "";
  std::string utf = system_to_utf8(text);
  std::free(text);
  int code = Tcl_EvalEx(interp, utf.c_str(), -1, 0);
  return finish_eval(code, utf.c_str());
}

const char *tcl_callv(const char *proc, const char *const *words, int count) {
  if (!interp) return "";
  std::vector<Tcl_Obj *> objs;
  objs.push_back(Tcl_NewStringObj(proc, -1));
  for (int i = 0; i < count; i++) {
    std::string utf = system_to_utf8(words[i] ? words[i] : "");
    objs.push_back(Tcl_NewStringObj(utf.c_str(), (int)utf.size()));
  }
  // New objects start with no references. Holding one on each keeps them alive while the command
  // runs, and dropping it afterwards frees those that nobody else kept.
  for (Tcl_Obj *o : objs) Tcl_IncrRefCount(o);
  int code = Tcl_EvalObjv(interp, (int)objs.size(), objs.data(), 0);
  for (Tcl_Obj *o : objs) Tcl_DecrRefCount(o);
  return finish_eval(code, proc);
}

const char *tcl_call(const char *proc, ...) {
  // The list must end with a null pointer, and the first null ends it. A word that may be null has
  // to go through tcl_callv, which passes it as empty text.
  std::vector<const char *> words;
  va_list args;
  va_start(args, proc);
  while (const char *w = va_arg(args, const char *)) words.push_back(w);
  va_end(args);
  return tcl_callv(proc, words.data(), (int)words.size());
}

int tcl_last_call_failed(void) { return last_call_failed ? 1 : 0; }

// The program's variables are global ones: a command called from inside a
// procedure must not read or make that procedure's locals.
const char *tcl_get_string(const char *name) {
  if (!interp) return nullptr;
  // Null also when the variable does not exist. The text is Tcl's own UTF-8, not converted to the
  // system encoding.
  return Tcl_GetVar(interp, name, TCL_GLOBAL_ONLY);
}

void tcl_set_int(const char *name, int value) {
  if (!interp) return;
  Tcl_SetVar2Ex(interp, name, nullptr, Tcl_NewIntObj(value), TCL_GLOBAL_ONLY);
}

void tcl_set_string(const char *name, const char *text) {
  if (!interp) return;
  std::string utf = system_to_utf8(text ? text : "");
  Tcl_SetVar2Ex(interp, name, nullptr, Tcl_NewStringObj(utf.c_str(), -1), TCL_GLOBAL_ONLY);
}

void tcl_update(void) {
  // `update` handles waiting events and redraws, so event handlers can call back into the program
  // before this returns.
  if (interp) Tcl_EvalEx(interp, "update", -1, TCL_EVAL_GLOBAL);
}

void handle_tcl_events(void) {
  // Without an interpreter there is no event loop to run (the unit tests).
  if (!interp) return;
  // Handles what is already waiting, including events queued meanwhile, and returns instead of
  // blocking once nothing is left.
  while (Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT)) {
  }
}

void tcl_get_window_coors(int *x, int *y) {
  *x = *y = 0;
  if (!tcl_has_main_window()) return;
  Tk_Window w = Tk_MainWindow(interp);
  Tk_GetRootCoords(w, x, y);
}

void tcl_get_window_size(int *width, int *height) {
  *width = *height = 0;
  if (!tcl_has_main_window()) return;
  Tk_Window w = Tk_MainWindow(interp);
  *width = Tk_Width(w);
  *height = Tk_Height(w);
}

// ---------------------------------------------------------------- links

struct LinkedVar {
  std::string name;
  void *address;
};
// Tcl refreshes a link by variable name while the program knows the address; this list leads from
// one to the other.
static std::vector<LinkedVar> links;

int tcl_link_variable(const char *name, void *address, LinkType type, bool read_only) {
  if (!interp) return 0;
  int t = type == LINK_INT       ? TCL_LINK_INT
          : type == LINK_DOUBLE  ? TCL_LINK_DOUBLE
          : type == LINK_BOOLEAN ? TCL_LINK_BOOLEAN
          : type == LINK_CHAR    ? TCL_LINK_CHAR
                                 : TCL_LINK_STRING;
  if (read_only) t |= TCL_LINK_READ_ONLY;
  // Tcl refuses to link a name that is already linked, so an old link is dropped first. For a new
  // name this does nothing.
  Tcl_UnlinkVar(interp, name);
  if (Tcl_LinkVar(interp, name, (char *)address, t) != TCL_OK) {
    tcl_trace_error(name);
    return 0;
  }
  // A relinked name gets its new address in place, which keeps one entry per name and lets
  // tcl_unlink_variable stop at the first match.
  for (LinkedVar &l : links)
    if (l.name == name) {
      l.address = address;
      return 1;
    }
  links.push_back({name, address});
  return 1;
}

void tcl_unlink_variable(const char *name) {
  if (interp) Tcl_UnlinkVar(interp, name);
  for (size_t i = 0; i < links.size(); i++)
    if (links[i].name == name) {
      links.erase(links.begin() + (long)i);
      return;
    }
}

void ui_update_linked_var(void *address) {
  if (!interp) return;
  for (const LinkedVar &l : links)
    if (l.address == address) {
      Tcl_UpdateLinkedVar(interp, l.name.c_str());
      return;
    }
  std::printf("ui_update_linked_var - variable not found\n");
}

void ui_update_linked_vars(void) {
  if (!interp) return;
  for (const LinkedVar &l : links) {
    // Names shorter than six characters simply compare unequal. "prefs_fov" is skipped,
    // "QUIB_HOME" is refreshed.
    if (l.name.compare(0, 6, "prefs_") == 0) continue;
    std::printf("%s\n", l.name.c_str());
    Tcl_UpdateLinkedVar(interp, l.name.c_str());
  }
}

void link_c_and_ui_vars(void) {
  link_fixed_variables();
  prefs_link_to_tcl();
}
