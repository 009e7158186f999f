// Finding the file of a texture named in a model file, and the name to
// store for a texture when a model is saved.
#include <dirent.h>
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

#include "quib/app.h"
#include "quib/image.h"
#include "quib/list.h"
#include "quib/texture.h"
#include "quib/texture_loader.h"
#include "fileio/textures/missing_textures.h"
#include "fileio/textures/texture_url.h"

// Noted only while an import runs; a file naming thousands of missing
// textures keeps the first few hundred names (the message shows three).
static bool noting = false;
// In the order met and without duplicates, which note_missing_texture checks before adding.
static std::vector<std::string> missing;
constexpr size_t kMissingKept = 256;

// Names left from an import whose list was never taken are dropped here.
void start_noting_missing_textures(void) {
  missing.clear();
  noting = true;
}

// A null name is noted as an empty one. The search through the list is linear, which the limit of
// 256 names keeps short.
void note_missing_texture(const char *name) {
  if (!noting || missing.size() >= kMissingKept) return;
  std::string text = name ? name : "";
  if (std::find(missing.begin(), missing.end(), text) == missing.end()) missing.push_back(text);
}

// The spelling must be exactly the one noted. A name that is not in the list changes nothing.
void forget_missing_texture(const char *name) {
  missing.erase(std::remove(missing.begin(), missing.end(), std::string(name ? name : "")), missing.end());
}

std::vector<std::string> take_missing_textures(void) {
  std::vector<std::string> taken;
  // The swap hands over the names and leaves the list empty in one step.
  taken.swap(missing);
  noting = false;
  return taken;
}

// While a hook is null, the built-in search alone decides.
static search_texture_func load_hook = nullptr;
static search_texture_func save_hook = nullptr;

void qb_set_search_texture_load_callback(search_texture_func hook) { load_hook = hook; }
void qb_set_search_texture_save_callback(search_texture_func hook) { save_hook = hook; }

// The file in `name`'s folder whose name equals `name`'s last part but for
// the case of its letters (models made where names are compared without
// case name "IMAGE1.JPG" for "IMAGE1.jpg"); written into `name` (the same
// length). The first such name in byte order, for the same answer every
// time.
static bool find_ignoring_case(char *name) {
  char *slash = std::strrchr(name, '/');
  // A name without a folder, or one that ends in a slash, has nothing to look through.
  if (!slash || !slash[1]) return false;
  // For "/wood.png" the folder is "/" itself; for "maps/wood.png" it is "maps".
  std::string folder(name, slash == name ? 1 : size_t(slash - name));
  const char *base = slash + 1;
  DIR *dir = opendir(folder.c_str());
  if (!dir) return false;
  std::string best;
  while (const dirent *entry = readdir(dir)) {
    if (strcasecmp(entry->d_name, base) != 0) continue;
    // readdir promises no order, so the smallest name is kept: "WOOD.png" wins over "Wood.png".
    if (best.empty() || std::strcmp(entry->d_name, best.c_str()) < 0) best = entry->d_name;
  }
  closedir(dir);
  // The name is overwritten in place, so a different length would not fit the caller's buffer.
  if (best.empty() || best.size() != std::strlen(base)) return false;
  std::memcpy(slash + 1, best.data(), best.size());
  // A folder entry alone is not enough: the corrected name must pass the same test as any other.
  return qb_file_exists(name) != 0;
}

// `step` is a format with one %s for the name. The call may change the letters of `name`, so the
// caller must use the buffer afterwards and not the text it was built from.
static bool try_name(char *name, const char *step) {
  debugf(step, name);
  return qb_file_exists(name) != 0 || find_ignoring_case(name);
}

// Tries the places from the most to the least specific, and the first file found wins. The answer
// lives in a static string that the next call overwrites, so callers that go on searching must
// copy it.
const char *search_texture(const char *model_file, const char *texture_name) {
  static std::string result;
  debugf("search_texture - '%s' '%s'\n", model_file, texture_name);
  if (load_hook) {
    debugf("calling search_texture_load_callback\n");
    // The hook's answer is taken without testing that the file exists; null hands over to the
    // search below.
    if (const char *answer = load_hook(model_file, texture_name)) return (result = answer).c_str();
  }
  char folder[256], bare[256], joined[256], textures_dir[256];
  qb_filename_get_path(model_file, folder);
  // An absolute name that does not exist is not the end: the steps below look for its last part,
  // so "/art/wood.png" can still be found beside the model.
  if (qb_filename_has_abs_path(texture_name) && qb_file_exists(texture_name))
    return (result = texture_name).c_str();
  if (qb_filename_has_relative_path(texture_name)) {
    qb_filename_concat_path_file(folder, texture_name, joined);
    if (try_name(joined, "search_texture - found relative path - trying '%s'\n"))
      return (result = joined).c_str();
  }
  // From here on only the last part of the name counts, whatever folders the model file gave.
  qb_filename_get_file(texture_name, bare);
  qb_filename_concat_path_file(folder, bare, joined);
  if (try_name(joined, "search_texture - checking in geom file dir - trying '%s'\n"))
    return (result = joined).c_str();
  qb_filename_concat_path_file(folder, "textures", textures_dir);
  qb_filename_concat_path_file(textures_dir, bare, joined);
  if (try_name(joined, "search_texture - checking in geom file dir textures/ - trying '%s'\n"))
    return (result = joined).c_str();
  const char *home = qb_get_quib_homedir();
  // Without a home folder this last place is skipped.
  if (home && *home) {
    qb_filename_concat_path_file(home, "textures", textures_dir);
    qb_filename_concat_path_file(textures_dir, bare, joined);
    if (try_name(joined, "search_texture - checking in $QUIB_HOME/textures/ - trying '%s'\n"))
      return (result = joined).c_str();
  }
  return nullptr;
}

// The reverse of search_texture: picks the shortest name the model can store. For a model in
// "/m/car" the file "/m/car/maps/a.png" becomes "maps/a.png", since n is 6 and the text after the
// slash starts at 7.
const char *search_texture_save(const char *model_file, const char *texture_file) {
  static std::string result;
  debugf("search_texture_save %s %s\n", model_file, texture_file);
  if (save_hook) {
    debugf("calling search_texture_save_callback\n");
    if (const char *answer = save_hook(model_file, texture_file)) return (result = answer).c_str();
  }
  char folder[256];
  qb_filename_get_path(model_file, folder);
  debugf("current file path %s, texturename %s\n", folder, texture_file);
  size_t n = std::strlen(folder);
  // Below the model's folder only when the folder is followed by a
  // separator: C:/models2/wood.png is not below C:/models.
  if (n && std::strncmp(texture_file, folder, n) == 0 &&
      (texture_file[n] == '/' || texture_file[n] == '\\')) {
    debugf("relative to geom file path %s %s\n", folder, texture_file);
    return (result = texture_file + n + 1).c_str();
  }
  char bare[256];
  qb_filename_get_file(texture_file, bare);
  // The bare name is stored only when a search from this model finds a file by it; otherwise the
  // full name is kept.
  if (search_texture(model_file, bare)) return (result = bare).c_str();
  return (result = texture_file).c_str();
}

// The found file's full name, with both texts using forward slashes.
static const char *search_unbackslashed(const char *model_file, const char *texture_name,
                                        std::string &texture_copy) {
  // qb_unbackslash_string writes into its argument, so it works on copies. The texture's copy goes
  // back to the caller, which stores it as the referenced name.
  std::string model_copy = model_file ? model_file : "";
  texture_copy = texture_name ? texture_name : "";
  qb_unbackslash_string(&model_copy[0]);
  qb_unbackslash_string(&texture_copy[0]);
  return search_texture(model_copy.c_str(), texture_copy.c_str());
}

const char *search_texture_unbackslashed(const char *model_file, const char *texture_name) {
  std::string texture_copy;
  return search_unbackslashed(model_file, texture_name, texture_copy);
}

int search_and_load_texture(const char *model_file, const char *texture_name) {
  debugf("search_and_load_texture: geometry file %s, texturename %s\n", model_file, texture_name);
  std::string texture_copy;
  const char *found = search_unbackslashed(model_file, texture_name, texture_copy);
  if (!found) {
    std::printf("can't load texture file: %s\n", texture_name);
    note_missing_texture(texture_name);
    return -1;
  }
  // `found` points into the static string of search_texture; the copy stays valid if another
  // search runs.
  std::string full = found;
  // The table is asked by the full name of the file, so two spellings that lead to one file share
  // a texture.
  int id = texture_find_by_name(full.c_str());
  if (id >= 0) {
    debugf("already loaded\n");
    return id;
  }
  QBImage *image = texture_read(full.c_str(), texture_copy.c_str());
  if (!image) {
    // A file that was found but could not be read counts as missing too, under the model's own
    // spelling.
    note_missing_texture(texture_name);
    return -1;
  }
  return qb_append_texture(image, 1);
}

// Unlike search_and_load_texture this returns 1 or 0, not an id.
int search_and_set_texture(QBObject *object, const char *model_file, const char *texture_name) {
  debugf("search_and_set_texture: geometry file %s, texturename %s\n", model_file, texture_name);
  std::string texture_copy;
  const char *found = search_unbackslashed(model_file, texture_name, texture_copy);
  if (!found) {
    std::printf("can't load texture file: %s\n", texture_name);
    note_missing_texture(texture_name);
    return 0;
  }
  std::string full = found;
  if (texture_find_by_name(full.c_str()) >= 0) debugf("already loaded\n");
  // Finds the loaded texture again, or reads it, and sets it when its id
  // fits the object.
  return object_set_init_texture(object, full.c_str(), texture_copy.c_str());
}

std::string texture_url_path(const std::string &name) {
  // Also serves as a flag: it stays 0 for a plain name, in which a percent sign is an ordinary
  // character.
  size_t at = 0;
  if (name.size() >= 5 && strncasecmp(name.c_str(), "file:", 5) == 0) {
    at = 5;
    // "file://host/path" names no host here: "file:///a" is "/a", and
    // "file://..\a" the relative "..\a".
    if (name.compare(at, 2, "//") == 0) at += 2;
  }
  auto hex = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  std::string path;
  for (size_t i = at; i < name.size(); i++) {
    int hi, lo;
    // "my%20map.jpg" gives 2 and 0, so 2 * 16 + 0 = 32, a blank, and both digits are skipped. An
    // incomplete or invalid code stays as written, and so does "%00", whose zero byte would cut
    // the name short.
    if (at && name[i] == '%' && i + 2 < name.size() && (hi = hex(name[i + 1])) >= 0 && (lo = hex(name[i + 2])) >= 0 &&
        (hi | lo) != 0) {
      path += (char)(hi * 16 + lo);
      i += 2;
    } else {
      path += name[i];
    }
  }
  // Done after decoding, so that a backslash written as "%5C" is turned round as well.
  std::replace(path.begin(), path.end(), '\\', '/');
  // "file:///C:/maps/a.jpg" names a drive path.
  if (at && path.size() > 3 && path[0] == '/' && path[2] == ':' && path[3] == '/') path.erase(0, 1);
  return path;
}

// Tries the name as it stands, then as a decoded path taken from the model's folder, then the
// decoded name in the usual places. The static result is separate from that of search_texture, but
// the next call here overwrites it.
const char *search_texture_url(const char *model_file, const char *texture_name) {
  static std::string result;
  std::string copy;
  // Comes first so that a file whose real name contains "%20" is found before the name is decoded.
  if (const char *found = search_unbackslashed(model_file, texture_name, copy)) return (result = found).c_str();
  const std::string path = texture_url_path(texture_name ? texture_name : "");
  if (path.empty()) return nullptr;
  // Sized for both texts together, with the 4 extra bytes covering the slash, the "." used when
  // the model has no folder, and the final zero.
  std::vector<char> name(path.size() + std::strlen(model_file ? model_file : "") + 4);
  if (qb_filename_has_abs_path(path.c_str())) {
    std::snprintf(name.data(), name.size(), "%s", path.c_str());
  } else {
    std::string model = model_file ? model_file : "";
    std::replace(model.begin(), model.end(), '\\', '/');
    size_t slash = model.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : model.substr(0, slash);
    std::snprintf(name.data(), name.size(), "%s/%s", folder.c_str(), path.c_str());
  }
  if (try_name(name.data(), "search_texture_url - trying '%s'\n")) return (result = name.data()).c_str();
  // When decoding changed nothing, this search would only repeat the first one.
  if (path != copy) {
    if (const char *found = search_texture(model_file, path.c_str())) return (result = found).c_str();
  }
  return nullptr;
}
