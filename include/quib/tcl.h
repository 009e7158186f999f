/* The embedded Tcl interpreter: evaluating Tcl, variables, events. */
#ifndef QUIB_TCL_H
#define QUIB_TCL_H

struct Tcl_Interp;

Tcl_Interp *qb_get_tcl_interp(void);
/* printf-style Tcl evaluation at the level of the running Tcl code. The
 * returned text (the result, or the error message) is valid until the next
 * call. Put outside texts into scripts with tcl_call instead. */
const char *tcl_command(const char *format, ...) __attribute__((format(printf, 1, 2)));
/* Calls a Tcl procedure with the texts as literal words (no substitution of
 * brackets, dollars or backslashes); the result as tcl_command's. The word
 * list ends with a null pointer. */
const char *tcl_call(const char *proc, ...);
/* The same with the words in an array. */
const char *tcl_callv(const char *proc, const char *const *words, int count);
/* Whether the last tcl_call or tcl_command raised a Tcl error. */
int tcl_last_call_failed(void);
/* Evaluates a file (plug-ins source their own scripts); the result text is
 * Tcl's. */
const char *tcl_eval_file(const char *path);
void tcl_trace_error(const char *where);
const char *tcl_get_string(const char *name);
void tcl_set_int(const char *name, int value);
void tcl_set_string(const char *name, const char *text);
/* Runs all pending events and idle work. */
void tcl_update(void);
void handle_tcl_events(void);
void tcl_get_window_coors(int *x, int *y);
void tcl_get_window_size(int *width, int *height);
/* Tells Tcl that a linked program variable changed. */
void ui_update_linked_var(void *address);
void ui_update_linked_vars(void);

#endif
