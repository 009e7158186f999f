/* Commands: the registry that the Tcl command `quib` dispatches into, and the
 * command's result text.
 *
 * A command's template has one letter per argument word: d (int), f (float),
 * p (entity handle, checked against the live entities before the handler is
 * called), s (text valid until the handler returns); or "argv" (the handler
 * gets argc and argv, the command name first); or null (no arguments, any
 * number of words). Handlers report through the result text, never by
 * failing. */
#ifndef QUIB_COMMAND_H
#define QUIB_COMMAND_H

#include "quib/list.h"

/* Handlers are stored untyped and called by their template. */
typedef void (*command_func_t)(void);
#define QB_COMMAND_FUNC(f) reinterpret_cast<command_func_t>(f)

struct command_t {
  const char *name;
  command_func_t handler;
  int nargs;
  const char *args; /* template */
  const char *usage;
  const char *description;
};

/* The longest template, and the most words a command line may hold
 * (command name included). */
enum { QB_MAX_COMMAND_ARGS = 15, QB_MAX_COMMAND_WORDS = 20 };

/* Adds a command with no template (any words) and the description
 * "user command". Returns 1, or 0 when refused. */
int qb_add_command(const char *name, command_func_t handler);
/* Adds a command with all fields (texts are copied). A template that the
 * dispatcher cannot call, or one longer than the argument slots, is refused
 * with a console message and 0. Newest added commands are found first. */
int qb_add_command_full(const char *name, command_func_t handler, int nargs, const char *args,
                        const char *usage, const char *description);
/* Replaces the handler of the named command; 1, or 0 when there is none. */
int qb_replace_command_function(const char *name, command_func_t handler);
/* Finds a command: added ones first (newest first), then the built-in table. */
command_t *qb_find_command(const char *name);

/* Runs one command; argv[0] is its name. 1 on success, 0 when refused; the
 * result text is what matters. */
int do_command(int argc, char **argv);

/* The command's result text. */
void command_result_append_string(const char *text);
void command_result_append_int(int value);
void command_result_append_float(float value);
void command_result_append_hex(int value);
/* Entity handles travel to Tcl as signed decimal integers of their address. */
void command_result_append_address(const void *pointer);
void command_result_appendf(const char *format, ...) __attribute__((format(printf, 1, 2)));
void command_result_set(const char *text);
void command_result_clear(void);
/* The result, or null while nothing was appended or set. */
const char *command_result_get(void);

/* Live-handle checks: a `p` word reaches a handler only when one of the
 * registered checks knows the address. Subsystems register a check for the
 * things they hand out as handles (entities, classes, resources, surfaces,
 * vertices). */
typedef int (*handle_check_func)(void *address);
void qb_register_handle_check(handle_check_func check);
int qb_handle_is_live(void *address);

#endif
