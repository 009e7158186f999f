// The interpreter's start-up and the scripts (used by the start-up sequence).
#ifndef QUIB_SHELL_TCL_BRIDGE_H
#define QUIB_SHELL_TCL_BRIDGE_H

#include <string>

struct Tcl_Interp;

// Creates the interpreter with Tk, Togl and the quib command; 0 when the
// program cannot go on.
int init_tcl_stuff(const char *argv0);
// Creates the Tcl command `quib` in an interpreter.
void tcl_create_quib_command(Tcl_Interp *interp);
// Makes `interp` the interpreter the bridge works on (tcl_call, tcl_command,
// display_message ... go to it) and creates `quib` in it. Tests attach a
// plain Tcl interpreter (no Tk, no display) to run the interface scripts'
// procedures through the same calls the program makes.
void tcl_bridge_attach(Tcl_Interp *interp);
int init_prefs_from_tcl(void);
int read_quibtcl_files(void);
int eval_tcl_file(const char *name);
int process_user_tcl_scripts(void);
void link_c_and_ui_vars(void);
// Whether Tk's main window still exists (a display is there to show boxes on).
int tcl_has_main_window(void);
// The home-folder help text for a missing file or folder.
void print_home_help(const char *missing);

// Linking a program variable to a Tcl variable. `string` links hold text
// from the Tcl allocator; `char` links a one-byte variable (shown as its
// code).
enum LinkType { LINK_INT, LINK_DOUBLE, LINK_BOOLEAN, LINK_STRING, LINK_CHAR };
int tcl_link_variable(const char *name, void *address, LinkType type, bool read_only);
void tcl_unlink_variable(const char *name);

// Text conversions between Tcl's UTF-8 and the system code page: the one
// place where they happen.
std::string utf8_to_system(const char *text);
std::string system_to_utf8(const char *text);

#endif
