/* Preferences: named program variables with a type and a default, linked to
 * the Tcl variables prefs_<name> and kept in the settings file. */
#ifndef QUIB_PREFS_H
#define QUIB_PREFS_H

enum {
  PREF_INT = 0x1,
  PREF_DOUBLE = 0x2,
  PREF_HEX = 0x4,
  PREF_STRING = 0x8,
  PREF_KEY = 0x10,
  PREF_BOOLEAN = 0x20,
  PREF_NOSAVE = 0x80,
  PREF_ALLOC = 0x100,
};

struct prefspec {
  char *name;
  int flags;
  void *value;
  void *default_value;
};

#endif
