// The settings file: preference values written as text, read back at
// start-up, and saved on request.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "quib/app.h"
#include "quib/list.h"
#include "quib/messages.h"
#include "quib/pref_values.h"
#include "quib/prefs.h"
#include "quib/tcl.h"
#include "quib/tokens.h"
#include "fileio/io/safe_save.h"
#include "shell/prefs/pref_table.h"
#include "shell/tcl_bridge.h"

// Turns preference values into text and back by the type flags of their specs, and moves that text
// to and from the settings file. Loading reads the file into memory, checks the header line, then
// stores one name and value pair per line in the variable its spec points to. Saving walks the
// preference table and writes lines of the same shape, so pref_format_value and pref_store_text
// have to agree on how a type is written. A file with a refused header changes no value.
static const char *const settings_file_name = "quibprefs8.txt";
// SETTINGS_VERSION is both the number written in the header and the lowest one accepted on
// reading, so raising it turns away files saved with a lower number.
enum { MAX_SETTINGS_TOKENS = 20, SETTINGS_VERSION = 12 };

// ---------------------------------------------------------------- keys

static const struct {
  const char *name;
  int code;
} key_names[] = {{"Up", 0}, {"Down", 0}, {"Left", 0}, {"Right", 0}, {"Space", 32}};

// Gives a one-character name its own byte value, so "5" is 53, and looks longer names up without
// regard to case, so "space" is 32. The unsigned cast keeps bytes above 127 positive. An empty or
// unknown name gives 0.
int pref_key_from_name(const char *name) {
  if (name[0] && !name[1]) return (unsigned char)name[0];
  for (const auto &k : key_names)
    if (strcasecmp(k.name, name) == 0) return k.code;
  return 0;
}

// The table is searched first, so code 32 becomes "Space" and not a bare blank after the name in
// the file. A code outside the table is written into buffer2, which needs room for two bytes and
// must outlive the result.
const char *pref_key_to_name(int code, char *buffer2) {
  for (const auto &k : key_names)
    if (k.code == code) return k.name;
  buffer2[0] = (char)code;
  buffer2[1] = '\0';
  return buffer2;
}

// ---------------------------------------------------------------- values

// A number as C's atof reads it (a text that is no number is 0), without
// depending on the locale.
static double parse_number(const char *text) {
  if (*text == '+') text++;
  double value = 0.0;
  if (std::from_chars(text, text + std::strlen(text), value).ec != std::errc()) return 0.0;
  return value;
}

// Casting a double outside the range of int is undefined, so NaN becomes 0 and large values are
// held at the limits: 3e9 gives INT_MAX, while 12.9 gives 12 and -3.7 gives -3.
static int truncate_to_int(double value) {
  if (std::isnan(value)) return 0;
  if (value >= (double)INT_MAX) return INT_MAX;
  if (value <= (double)INT_MIN) return INT_MIN;
  return (int)value;
}

// "0x" (either case) and one to eight hex digits, nothing else.
static bool parse_colour(const char *text, unsigned int *out) {
  if (text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
  const char *digits = text + 2;
  size_t n = std::strlen(digits);
  if (n == 0 || n > 8) return false;
  unsigned int value = 0;
  auto r = std::from_chars(digits, digits + n, value, 16);
  // The end pointer has to reach the last digit, or "0x12G" would pass as 0x12. The caller's value
  // is written only after this test, so a refused text leaves the old colour in place.
  if (r.ec != std::errc() || r.ptr != digits + n) return false;
  *out = value;
  return true;
}

// The first matching flag decides how value is cast, so the flags must describe the variable
// behind it. False comes back only for a text that is no colour; with none of these type flags
// nothing is stored and the result is still true.
bool pref_store_text(int flags, void *value, const char *text) {
  if (flags & PREF_DOUBLE) {
    *(double *)value = parse_number(text);
  } else if (flags & PREF_INT) {
    *(int *)value = truncate_to_int(parse_number(text));
  } else if (flags & PREF_HEX) {
    return parse_colour(text, (unsigned int *)value);
  } else if (flags & PREF_STRING) {
    char **s = (char **)value;
    // The old string is freed before the new one is made, so text must not point into the value
    // being replaced.
    qb_pref_free_string(*s);
    *s = qb_pref_alloc_string(text);
  } else if (flags & PREF_KEY) {
    *(char *)value = (char)pref_key_from_name(text);
  } else if (flags & PREF_BOOLEAN) {
    if (strcasecmp(text, "TRUE") == 0) *(int *)value = 1;
    else if (strcasecmp(text, "FALSE") == 0) *(int *)value = 0;
    else *(int *)value = truncate_to_int(parse_number(text));
  }
  return true;
}

// The result is empty only when no known type flag is set, and write_all then leaves the line out.
// An empty string preference still gives two quotes, so it is saved.
std::string pref_format_value(const prefspec *p) {
  char text[512];
  if (p->flags & PREF_INT) {
    std::snprintf(text, sizeof text, "%d", *(int *)p->value);
  } else if (p->flags & PREF_BOOLEAN) {
    return *(int *)p->value ? "TRUE" : "FALSE";
  } else if (p->flags & PREF_DOUBLE) {
    // "%f" without the locale's decimal separator.
    auto r = std::to_chars(text, text + sizeof text - 1, *(double *)p->value,
                           std::chars_format::fixed, 6);
    *r.ptr = '\0';
  } else if (p->flags & PREF_HEX) {
    std::snprintf(text, sizeof text, "0x%X", *(unsigned int *)p->value);
  } else if (p->flags & PREF_STRING) {
    std::string quoted = "\"";
    for (const char *c = *(char **)p->value ? *(char **)p->value : ""; *c; c++) {
      if (*c == '"' || *c == '\\') quoted += '\\';
      quoted += *c;
    }
    return quoted + "\"";
  } else if (p->flags & PREF_KEY) {
    char buffer[2];
    return pref_key_to_name(*(char *)p->value, buffer);
  } else {
    return "";
  }
  return text;
}

// ---------------------------------------------------------------- reading

static std::string settings_path(void) {
  char *p = prefs_get_prefs_filename();
  std::string path = p ? p : settings_file_name;
  myfree(p);
  return path;
}

// Lines of a settings text in memory: any length, LF or CR LF ends, a last
// line without a line end is a line like any other.
struct LineReader {
  const char *at, *end;
  bool next(std::string *line) {
    if (at >= end) return false;
    const char *nl = static_cast<const char *>(std::memchr(at, '\n', (size_t)(end - at)));
    const char *stop = nl ? nl : end;
    line->assign(at, (size_t)(stop - at));
    // The position moves on before the text is cut at a zero byte, so the next call starts at the
    // following line. A line end that closes the text yields no extra empty line.
    at = nl ? nl + 1 : end;
    // A zero byte ends the line's text, as it would for the C library.
    size_t zero = line->find('\0');
    if (zero != std::string::npos) line->resize(zero);
    return true;
  }
};

static int tokenize(std::string *line, char **tokens, int line_number, const char *where) {
  int count = 0;
  if (qb_get_tokens(&(*line)[0], &count, tokens, MAX_SETTINGS_TOKENS) < 0)
    std::printf("Warning: problem reading Quib preference file - too many tokens %s %d\n", where,
                line_number);
  return count;
}

static void read_settings_lines(LineReader &in) {
  std::string line;
  char *tokens[MAX_SETTINGS_TOKENS];
  // Counting starts at 2 because read_prefs_text has taken the header line. Skipped lines count
  // too, so the messages give a line's true place in the file.
  for (int number = 2; in.next(&line); number++) {
    if (line.empty() || line[0] == '\r' || line[0] == '#') continue;
    std::string text = line;
    int count = tokenize(&line, tokens, number, "on line");
    if (count != 2) {
      // A damaged line costs only itself: the rest of the file still loads.
      std::printf("error reading prefs file (line %d) - expected token value pair - actually "
                  "found %d items '%s' - line skipped\n",
                  number, count, text.c_str());
      continue;
    }
    prefspec *p = qb_prefs_get_spec(tokens[0]);
    if (!p) {
      debugf("prefs token '%s' in prefs file (line %d) - ignored (it may no longer be used or be "
             "read later on second read after plugins are loaded)\n",
             tokens[0], number);
      continue;
    }
    if (!pref_store_text(p->flags, p->value, tokens[1]))
      std::printf("error reading prefs file (line %d) - '%s' is not a colour (0xRRGGBB) for %s - "
                  "kept 0x%06X\n",
                  number, tokens[1], p->name, *(unsigned int *)p->value);
  }
}

// Settings are read only under a QBPR header of version 12 or later: "QBPR 11.9" is cut to 11 and
// refused with 0. An empty file and a QB3P header give 1, though no value changes.
int read_prefs_text(const char *text, size_t size, const char *path) {
  LineReader in{text, text + size};
  std::string first;
  char *tokens[MAX_SETTINGS_TOKENS];
  int count = 0;
  if (in.next(&first)) count = tokenize(&first, tokens, 1, "near line");
  if (count == 0) {
    std::printf("empty preferences file!\n");
  } else if (std::strcmp(tokens[0], "QB3P") == 0) {
    message_dialog("'%s' is a prefs file from an old version of Quib.\nsave-settings to replace "
                   "it.\n",
                   path);
  } else if (std::strcmp(tokens[0], "QBPR") != 0) {
    message_dialog("'%s' is not a valid Quib prefs file.", path);
    return 0;
  } else if (count < 2 || truncate_to_int(parse_number(tokens[1])) < SETTINGS_VERSION) {
    message_dialog("The prefs file is from an older version of Quib.\nsave-settings to replace "
                   "it.\n");
    return 0;
  } else {
    read_settings_lines(in);
    debugf("prefs file %s loaded OK.\n", path);
  }
  return 1;
}

// The whole file, or false when it cannot be opened.
static bool read_whole_file(const std::string &path, std::string *text) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char buffer[65536];
  size_t n;
  text->clear();
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text->append(buffer, n);
  std::fclose(f);
  return true;
}

// Tries the user's file first, then the one in the home folder, and switches path so that later
// messages name the file that was read. When neither opens it returns 0 before the Tcl side is
// refreshed.
int load_prefs_file(void) {
  std::string path = settings_path();
  std::string text;
  if (!read_whole_file(path, &text)) {
    const char *home = qb_get_quib_homedir();
    std::printf("no Quib settings file at %s - looking in $QUIB_HOME (%s).\n", path.c_str(), home);
    std::string second = home && *home ? home : "";
    if (!second.empty() && second.back() != '/') second += '/';
    second += settings_file_name;
    if (!read_whole_file(second, &text)) {
      std::printf("No settings file found at \"%s\"\n - using default setup. That's OK, a file "
                  "will be created when settings are saved.\n",
                  second.c_str());
      return 0;
    }
    path = second;
  }
  debugf("reading settings from %s.\n", path.c_str());
  int result = read_prefs_text(text.data(), text.size(), path.c_str());
  prefs_refresh_tcl();
  return result;
}

// ---------------------------------------------------------------- writing

static bool write_all(FILE *f) {
  if (std::fprintf(f, "QBPR %d\n", SETTINGS_VERSION) < 0) return false;
  for (const prefspec *p : prefs_table()) {
    if (p->flags & PREF_NOSAVE) continue;
    std::string value = pref_format_value(p);
    if (value.empty()) continue;  // no type the file knows
    if (std::fprintf(f, "%s %s\n", p->name, value.c_str()) < 0) return false;
  }
  return true;
}

int save_prefs(void) {
  tcl_call("prepare_to_save_settings", nullptr);
  if (tcl_has_main_window()) {
    tcl_get_window_coors(&prefs_windowx, &prefs_windowy);
    tcl_get_window_size(&prefs_windowwidth, &prefs_windowheight);
  }

  // Through the save path: a save that fails half-way leaves the previous
  // settings as they were.
  std::string path = settings_path();
  SafeSave save;
  if (!save.open(path.c_str())) {
    message_dialog("can't open preferences file '%s' for writing - settings not saved\n(%s)",
                   path.c_str(), save.error().c_str());
    return 0;
  }
  // write_all can stop part of the way through the table, so the save is marked as failed before
  // commit is asked.
  if (!write_all(save.stream())) save.fail("");
  if (!save.commit()) {
    message_dialog("can't write preferences file '%s' (%s) - settings not saved, the previous "
                   "settings are kept\n",
                   path.c_str(), save.error().c_str());
    return 0;
  }
  std::printf("Settings have been saved to %s\n", path.c_str());
  return 1;
}

void command_save_settings(void) { save_prefs(); }
