// The preference table: built-in and added preferences, defaults, typed
// getters by name and the links to Tcl.
#include <strings.h>
#include <tcl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "quib/list.h"
#include "quib/prefs.h"
#include "quib/tcl.h"
#include "shell/prefs/builtin_prefs.h"
#include "shell/prefs/pref_table.h"
#include "shell/tcl_bridge.h"

// Lives as long as the program: plug-ins may use records up to their exit.
static std::vector<prefspec *> &table = *new std::vector<prefspec *>;

const std::vector<prefspec *> &prefs_table(void) { return table; }

// Tcl_Alloc is used because Tcl frees and replaces the value of a linked string variable itself,
// so such a string has to come from Tcl's allocator. Null is stored as an empty string.
char *qb_pref_alloc_string(const char *text) {
  if (!text) text = "";
  size_t n = std::strlen(text) + 1;
  char *s = Tcl_Alloc((unsigned)n);
  std::memcpy(s, text, n);
  return s;
}

void qb_pref_free_string(char *text) {
  if (text && *text) Tcl_Free(text);
}

// Case is ignored and the search runs in table order, so of two records named "Grid" and "grid"
// the earlier one is always found.
prefspec *qb_prefs_get_spec(const char *name) {
  if (!name) return nullptr;
  for (prefspec *p : table)
    if (strcasecmp(p->name, name) == 0) return p;
  return nullptr;
}

static char *copy_name(const char *name) {
  size_t n = std::strlen(name) + 1;
  char *s = new char[n];
  std::memcpy(s, name, n);
  return s;
}

// Without PREF_ALLOC the record shares the caller's variable, and null is returned although the
// record was added. With PREF_ALLOC the record gets its own value and its own copy of the default,
// and is returned. The default is passed by address: a char ** for a string, an int * or double *
// for numbers.
prefspec *prefs_append_prefspec(prefspec *spec) {
  prefspec *p = new prefspec(*spec);
  p->name = copy_name(spec->name ? spec->name : "");
  if (!(p->flags & PREF_ALLOC)) {
    table.push_back(p);
    return nullptr;
  }
  debugf("allocating pref for %s\n", p->name);
  if (p->flags & PREF_STRING) {
    char *const *d = (char *const *)spec->default_value;
    // Starting from null lets prefs_set_pref_default, called below, treat the old value as nothing
    // to free.
    p->value = new char *(nullptr);
    p->default_value = new char *(qb_pref_alloc_string(d ? *d : ""));
  } else if (p->flags & (PREF_INT | PREF_HEX | PREF_BOOLEAN)) {
    const int *d = (const int *)spec->default_value;
    p->value = new int(0);
    p->default_value = new int(d ? *d : 0);
  } else if (p->flags & PREF_DOUBLE) {
    const double *d = (const double *)spec->default_value;
    p->value = new double(0.0);
    p->default_value = new double(d ? *d : 0.0);
  } else if (p->flags & PREF_KEY) {
    p->value = new char(0);
    p->default_value = nullptr;
    std::printf("warning: prefs_append_prefspec - PREF_KEY no longer supported\n");
  } else {
    std::printf("unknown prefs type %d for PREF_ALLOC\n", p->flags);
    // The record is not in the table yet, so no other pointer to it is left behind.
    delete[] p->name;
    delete p;
    return nullptr;
  }
  table.push_back(p);
  prefs_set_pref_default(p);
  return p;
}

void prefs_set_pref_default(prefspec *spec) {
  if (!spec) return;
  if (!(spec->flags & PREF_ALLOC)) {
    std::printf("prefs_set_pref_default - can't use this on non-allocated prefs (%s)\n",
                spec->name);
    return;
  }
  if (!spec->value || !spec->default_value) return;  // a key has no default
  if (spec->flags & PREF_STRING) {
    char **v = (char **)spec->value;
    // The value receives a fresh copy, never the default's own pointer; otherwise the next reset
    // would free the default along with it.
    qb_pref_free_string(*v);
    *v = qb_pref_alloc_string(*(char **)spec->default_value);
  } else if (spec->flags & (PREF_INT | PREF_HEX | PREF_BOOLEAN)) {
    *(int *)spec->value = *(int *)spec->default_value;
  } else if (spec->flags & PREF_DOUBLE) {
    *(double *)spec->value = *(double *)spec->default_value;
  }
}

void init_prefs(void) {
  // Any record already in the table makes this return, so it has to run before the first
  // preference is added or the built-in ones are left out.
  if (!table.empty()) return;
  for (int i = 0; i < builtin_pref_count; i++) {
    const builtin_pref &b = builtin_prefs[i];
    // The cast does no harm because appending copies the name. The default stays null here, since
    // built-in defaults are kept as text and stored by prefs_set_defaults.
    prefspec spec = {const_cast<char *>(b.name), b.flags, b.value, nullptr};
    prefs_append_prefspec(&spec);
  }
  prefs_set_defaults();
}

void prefs_set_defaults(void) {
  for (prefspec *p : table) {
    if (p->flags & PREF_ALLOC) {
      prefs_set_pref_default(p);
    } else if (p->flags & PREF_STRING) {
      // A non-empty string in such a variable must come from qb_pref_alloc_string; a literal there
      // would be handed to Tcl_Free.
      char **v = (char **)p->value;
      qb_pref_free_string(*v);
      *v = nullptr;
    }
  }
  for (int i = 0; i < builtin_pref_count; i++)
    pref_store_text(builtin_prefs[i].flags, builtin_prefs[i].value, builtin_prefs[i].default_text);
  // Tcl does not notice writes made directly to a linked C variable, so it is told once all values
  // are in place.
  prefs_refresh_tcl();
}

// ---------------------------------------------------------------- getters

// The record of that name when it has the type bit; otherwise the getter's
// complaint on stderr and null.
static prefspec *typed_spec(const char *getter, const char *name, int type,
                            const char *mismatch) {
  // A null name finds nothing, so the mismatch format below, which takes the name and then the
  // flags, is only reached with a real name.
  prefspec *p = qb_prefs_get_spec(name);
  if (!p) {
    std::fprintf(stderr, "%s: %s not found in preferences\n", getter, name ? name : "(null)");
    return nullptr;
  }
  if (!(p->flags & type)) {
    std::fprintf(stderr, mismatch, name, p->flags);
    std::fputc('\n', stderr);
    return nullptr;
  }
  return p;
}

int qb_prefs_get_int(const char *name) {
  prefspec *p = typed_spec("qb_prefs_get_int", name, PREF_INT,
                           "qb_prefs_get_int: pref %s is not type 'int' (actually type %d)");
  // A stored -1 looks the same as a missing preference; only the message on stderr tells them
  // apart.
  return p ? *(int *)p->value : -1;
}

int qb_prefs_get_boolean(const char *name) {
  prefspec *p =
      typed_spec("qb_prefs_get_boolean", name, PREF_BOOLEAN,
                 "qb_prefs_get_boolean: pref %s is not type 'boolean' (is type number %d)");
  return p ? (*(int *)p->value ? 1 : 0) : -1;
}

double qb_prefs_get_double(const char *name) {
  prefspec *p =
      typed_spec("qb_prefs_get_double", name, PREF_DOUBLE,
                 "qb_prefs_get_double: pref %s is not type 'double' (is type number %d)");
  return p ? *(double *)p->value : -1.0;
}

int qb_prefs_get_hex(const char *name) {
  prefspec *p = typed_spec("qb_prefs_get_hex", name, PREF_HEX,
                           "qb_prefs_get_hex: pref %s is not type 'hex' (actually type %d)");
  // All 32 bits may be in use: a stored 0xFFFFFFFF comes back as -1, the same as the error result.
  return p ? (int)*(unsigned int *)p->value : -1;
}

char *qb_prefs_get_string(const char *name) {
  prefspec *p =
      typed_spec("qb_prefs_get_string", name, PREF_STRING,
                 "qb_prefs_get_string: pref %s is not type 'string' (actually type %d)");
  // This is the preference's own string, not a copy. Resetting the defaults frees it, so a caller
  // that keeps the text must copy it.
  return p ? *(char **)p->value : nullptr;
}

const char *qb_prefs_get_key(const char *name) {
  // Static so that a name written here outlives the call; a later call may overwrite it.
  static char buffer[2];
  prefspec *p = typed_spec("qb_prefs_get_key", name, PREF_KEY,
                           "qb_prefs_get_key: pref %s is not type 'key' (actually type %d)");
  return p ? pref_key_to_name(*(char *)p->value, buffer) : nullptr;
}

int qb_prefs_list(void) {
  for (const prefspec *p : table) std::printf("%s %d\n", p->name, p->flags);
  return (int)table.size();
}

// ---------------------------------------------------------------- files

char *prefs_get_prefs_filename(void) {
  // USERPROFILE wins over HOME, and an empty variable counts as unset. With neither, the bare name
  // is relative to the current directory. HOME=/home/u gives /home/u/quibprefs8.txt.
  const char *folder = std::getenv("USERPROFILE");
  if (!folder || !*folder) folder = std::getenv("HOME");
  std::string path = "quibprefs8.txt";
  if (folder && *folder) {
    path = folder;
    if (path.back() != '/') path += '/';
    path += "quibprefs8.txt";
  }
  char *s = (char *)myalloc((int)path.size() + 1);
  if (s) std::memcpy(s, path.c_str(), path.size() + 1);
  return s;
}

// ---------------------------------------------------------------- Tcl

static std::string tcl_name(const prefspec *p) { return std::string("prefs_") + p->name; }

void qb_tcl_link_pref(prefspec *spec) {
  // Looked up by name so that the link points at the table's variable, even when the caller passes
  // its own copy of the record.
  prefspec *p = spec ? qb_prefs_get_spec(spec->name) : nullptr;
  if (!p) {
    std::printf("qb_tcl_link_pref: error - PrefSpec not found in main prefs - add it first\n");
    return;
  }
  LinkType type;
  if (p->flags & (PREF_INT | PREF_HEX)) type = LINK_INT;
  else if (p->flags & PREF_BOOLEAN) type = LINK_BOOLEAN;
  else if (p->flags & PREF_DOUBLE) type = LINK_DOUBLE;
  else if (p->flags & PREF_STRING) type = LINK_STRING;
  else if (p->flags & PREF_KEY) type = LINK_CHAR;  // the variable is one byte
  else return;
  tcl_link_variable(tcl_name(p).c_str(), p->value, type, false);
}

void qb_tcl_unlink_pref(prefspec *spec) {
  // The name is used as spelled, without a table lookup. Tcl names are case-sensitive, so it must
  // match the record's spelling exactly.
  if (spec && spec->name) tcl_unlink_variable((std::string("prefs_") + spec->name).c_str());
}

void prefs_link_to_tcl(void) {
  for (prefspec *p : table) qb_tcl_link_pref(p);
}

void prefs_refresh_tcl(void) {
  Tcl_Interp *interp = qb_get_tcl_interp();
  // Lets init_prefs set the defaults before an interpreter exists.
  if (!interp) return;
  for (const prefspec *p : table) Tcl_UpdateLinkedVar(interp, tcl_name(p).c_str());
}

prefspec *qb_create_and_link_pref(const char *name, int type, void *default_address) {
  // Both the name and the default are copied while appending, so they may be the caller's locals.
  prefspec spec = {const_cast<char *>(name), type | PREF_ALLOC, nullptr, default_address};
  prefspec *p = prefs_append_prefspec(&spec);
  if (p) qb_tcl_link_pref(p);
  return p;
}

// ---------------------------------------------------------------- commands

void command_add_pref(char *name, char *default_text) {
  debugf("tcl_add_pref %s %s\n", name, default_text);
  // A string default is passed as the address of a char *, hence the address of the parameter; a
  // null text becomes an empty default.
  qb_create_and_link_pref(name, PREF_STRING, &default_text);
}

void command_prefs_set_defaults(void) { prefs_set_defaults(); }
