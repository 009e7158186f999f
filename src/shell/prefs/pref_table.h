// The preference table's start-up, defaults, settings file and commands.
#ifndef QUIB_SHELL_PREF_TABLE_H
#define QUIB_SHELL_PREF_TABLE_H

#include <cstddef>

#include <string>
#include <vector>

#include "quib/prefs.h"

// Appends the built-in preferences, then prefs_set_defaults (once).
void init_prefs(void);
// Every PREF_ALLOC preference to its own default, other strings to null,
// then every built-in preference to its built-in default.
void prefs_set_defaults(void);
// The table in order (the table owns the records).
const std::vector<prefspec *> &prefs_table(void);
// Tells Tcl that the program changed preference values, so widgets that
// show the linked variables follow.
void prefs_refresh_tcl(void);

// Stores a value written as in the settings file into the variable of a
// preference of these flags. False when the text is no value of that type
// (only a colour can be refused; it is then left unchanged).
bool pref_store_text(int flags, void *value, const char *text);
// The value as the settings file writes it (strings quoted and escaped);
// empty for a preference of no known type.
std::string pref_format_value(const prefspec *spec);
// Key codes and their names ("Up", "Down", "Left", "Right" are 0, "Space"
// is 32, any other key is its own character).
int pref_key_from_name(const char *name);
const char *pref_key_to_name(int code, char *buffer2);

// Reads the settings file: 1 when read, 0 when there was none or it was
// refused.
int load_prefs_file(void);
// Reads settings from a text in memory (`path` names it in messages): the
// header checked, then one preference a line. 1 when read, 0 when the text
// is not a settings file of this version.
int read_prefs_text(const char *text, size_t size, const char *path);
// Writes the settings file beside the old one and renames it over it;
// 1 on success, 0 (reported in a message box) on failure.
int save_prefs(void);

// Commands add_pref, save_settings and prefs_set_defaults.
void command_add_pref(char *name, char *default_text);
void command_save_settings(void);
void command_prefs_set_defaults(void);

#endif
