// The table of built-in preferences (name, type flags, variable, default).
#ifndef QUIB_SHELL_BUILTIN_PREFS_H
#define QUIB_SHELL_BUILTIN_PREFS_H

#include "quib/prefs.h"

struct builtin_pref {
  const char *name;
  int flags;
  void *value;
  const char *default_text;  // as the settings file would hold it
};

extern const builtin_pref builtin_prefs[];
extern const int builtin_pref_count;

#endif
