/* Preferences: named program variables with a type and a default, linked to
 * the Tcl variables prefs_<name> and kept in the settings file. Names are
 * compared without regard to case; the first preference of a name wins. */
#ifndef QUIB_PREFS_H
#define QUIB_PREFS_H

enum {
  PREF_INT = 0x1,     /* int */
  PREF_DOUBLE = 0x2,  /* double */
  PREF_HEX = 0x4,     /* unsigned int, a colour 0xRRGGBB */
  PREF_STRING = 0x8,  /* char *, Tcl-allocated (null means empty) */
  PREF_KEY = 0x10,    /* char, one key */
  PREF_BOOLEAN = 0x20,/* int, 0 or 1 */
  PREF_NOSAVE = 0x80, /* added to a type: never written to the settings file */
  PREF_ALLOC = 0x100, /* added to a type: the table allocates the storage */
};

struct prefspec {
  char *name;
  int flags;
  void *value;         /* the variable that holds the value */
  void *default_value; /* the default; used only with PREF_ALLOC */
};

/* Adds a copy of `spec` (and of its name) to the end of the table. Without
 * PREF_ALLOC the value stays the caller's and the result is null. With
 * PREF_ALLOC the table allocates value and default storage by type, copies
 * the default that spec->default_value points to (for a string: the address
 * of the text pointer), applies it and returns the table's record; an
 * unknown type is refused (null). */
prefspec *prefs_append_prefspec(prefspec *spec);
/* Copies the default of a PREF_ALLOC preference into its value; other
 * preferences are left alone with a console message. */
void prefs_set_pref_default(prefspec *spec);
/* Adds a PREF_ALLOC preference of `type` with the default at
 * `default_address`, links it to Tcl and returns the table's record (null
 * when refused). */
prefspec *qb_create_and_link_pref(const char *name, int type, void *default_address);

/* Typed getters by name. On a missing name or another type they print a line
 * on stderr and return the failure value (-1, -1.0 or null). */
int qb_prefs_get_int(const char *name);
int qb_prefs_get_boolean(const char *name);
double qb_prefs_get_double(const char *name);
int qb_prefs_get_hex(const char *name);
/* The table's own text (may be null: empty). */
char *qb_prefs_get_string(const char *name);
/* The key's name, or a one-character text valid until the next call. */
const char *qb_prefs_get_key(const char *name);

/* The table's record of that name, or null. */
prefspec *qb_prefs_get_spec(const char *name);
/* Prints "name flags" of every preference on the console; returns their
 * number. */
int qb_prefs_list(void);
/* A copy of the text from the Tcl allocator (what string preferences hold). */
char *qb_pref_alloc_string(const char *text);
/* Frees such a text; null and empty texts are left alone. */
void qb_pref_free_string(char *text);
/* The settings file's path ($USERPROFILE, else $HOME, then quibprefs8.txt):
 * a new myalloc text that the caller frees with myfree. */
char *prefs_get_prefs_filename(void);
/* Links the table's preference of spec's name to the Tcl variable
 * prefs_<name>; a record not in the table is refused with a console message.
 * Unlink removes that link. */
void qb_tcl_link_pref(prefspec *spec);
void qb_tcl_unlink_pref(prefspec *spec);
/* Links every preference of the table. */
void prefs_link_to_tcl(void);

#endif
