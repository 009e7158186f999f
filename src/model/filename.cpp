// File-name helpers. Names inside the program use '/', but names that come
// from old files may hold '\', so both count as separators.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "quib/list.h"

// Splits, joins and classifies path names by plain text scanning, and asks the file system only
// for existence, size and the current folder. Functions that write a name expect a buffer of 256
// bytes and cut longer results to fit.
static bool is_separator(char c) { return c == '/' || c == '\\'; }

static const char *last_separator(const char *name) {
  const char *last = nullptr;
  for (const char *p = name; *p; p++)
    if (is_separator(*p)) last = p;
  return last;
}

int qb_file_exists(const char *name) {
  struct stat st;
  // Anything stat can reach counts, folders included.
  return name && stat(name, &st) == 0 ? 1 : 0;
}

int qb_get_filesize(const char *name) {
  struct stat st;
  if (!name || stat(name, &st) != 0) return 0;
  return (int)st.st_size;
}

int qb_filename_has_abs_path(const char *name) {
  if (!name || !*name) return 0;
  if (name[0] == '/') return 1;
  // Needs letter, colon and separator: "C:/x" is absolute, "C:x" is not. The tests stop at the
  // first mismatch, so a short name is not read past its end.
  if (((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z')) &&
      name[1] == ':' && is_separator(name[2]))
    return 1;
  return 0;
}

int qb_filename_has_relative_path(const char *name) {
  if (!name) return 0;
  if (std::strncmp(name, "..", 2) == 0 || std::strncmp(name, "./", 2) == 0 ||
      std::strncmp(name, ".\\", 2) == 0)
    return 1;
  return last_separator(name) ? 1 : 0;
}

char *qb_filename_get_file(const char *name, char *out) {
  const char *sep = last_separator(name);
  std::snprintf(out, 256, "%s", sep ? sep + 1 : name);
  return out;
}

char *qb_filename_get_path(const char *name, char *out) {
  const char *sep = last_separator(name);
  if (!sep) {
    // A bare file name is taken to lie in the current folder.
    if (!getcwd(out, 256)) out[0] = 0;
    return out;
  }
  // The separator itself is left out: "a/b/c.txt" has it at index 3, giving "a/b".
  size_t n = (size_t)(sep - name);
  if (n > 255) n = 255;
  std::memcpy(out, name, n);
  out[n] = 0;
  return out;
}

char *qb_filename_concat_path_file(const char *folder, const char *file, char *out) {
  out[0] = 0;
  if (!folder || !*folder) return out;
  // A leading "./" (or "..", whose two characters go the same way) is dropped.
  if (file[0] == '.' && (is_separator(file[1]) || file[1] == '.')) file += 2;
  size_t n = std::strlen(folder);
  // Folder is not empty here, so n - 1 is a valid index; "a" and "a/" both join with "b" as "a/b".
  const char *sep = is_separator(folder[n - 1]) ? "" : "/";
  std::snprintf(out, 256, "%s%s%s", folder, sep, file);
  return out;
}
