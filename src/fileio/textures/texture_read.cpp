// Reading an image file with the loader registered for its suffix, and the
// built-in loaders.
#include <cstdio>
#include <cstring>

#include "quib/image.h"
#include "quib/list.h"
#include "quib/messages.h"
#include "quib/texture_loader.h"

// Shown once per run: a user loading a folder of unknown files sees it once.
static bool no_loader_reported = false;

// The order of the table is the order of registration, and so that of the chooser's filters and of
// the list texture_read prints. One entry can serve several suffixes, separated by blanks, as
// ".rgb .rgba .sgi .bw" does.
void qb_register_builtin_texture_loaders(void) {
  static const struct {
    const char *suffix, *description;
  } builtin[] = {
      {".bmp", "BMP image files"},
      {".dds", "DirectDraw Surface image files"},
      {".gif", "GIF image files"},
      {".rot", "Homeworld 2 image files"},
      {".jpg", "Jpeg image files"},
      {".jpe", "Jpeg image files"},
      {".jpeg", "Jpeg image files"},
      {".jp2", "Jpeg image files"},
      {".iff", "Interchange File Format image files"},
      {".pbm", "Portable BitMap image files"},
      {".pix", "Alias/Wavefront image files"},
      {".pgm", "PGM image files"},
      {".png", "Portable Network Graphics image files"},
      {".psd", "Adobe Photoshop image files"},
      {".psp", "PaintShop Pro image files"},
      {".pnm", "PNM image files"},
      {".ppm", "PPM image files"},
      {".pxr", "Pixar image files"},
      {".raw", "Raw data image files"},
      {".rgb .rgba .sgi .bw", "Silicon Graphics image files"},
      {".tga", "Truevision Targa image files"},
      {".tif", "Tagged Image File Format image files"},
      {".tpl", "GameCube texture image files"},
      {".utx", "Unreal Texture image files"},
      {".wal", "Quake Texture image files"},
      {".vtf", "Valve Texture Format image files"},
      {".xpm", "X-Window PixMap image files"},
  };
  // The same function loads all of these formats; the entries differ only in suffix and
  // description.
  for (const auto &b : builtin) qb_register_texture_loader(b.suffix, b.description, devILImageLoad);
}

// Returns a new image that is not yet in the texture table; adding it is up to the caller.
// `file_name` is the file to open, `referenced_name` the spelling kept as the image's origname.
QBImage *texture_read(const char *file_name, const char *referenced_name) {
  // The last dot counts: "wood.old.png" is looked up as ".png".
  const char *suffix = std::strrchr(file_name, '.');
  if (!suffix) {
    message_dialog("texture_read:I need a filename with a suffix (e.g. file.rgb) - got '%s'",
                   file_name);
    return nullptr;
  }
  texture_loader_t *loader = qb_get_texture_loader_by_suffix(suffix);
  if (!loader) {
    // The flag is shared by all suffixes: after a report for one unknown type, another unknown
    // type also returns null in silence. Callers must report the failed texture themselves.
    if (no_loader_reported) return nullptr;
    std::printf("I can load these files as textures:\n");
    for (listitem *n = qb_get_texture_loaders(); n; n = n->next) {
      texture_loader_t *l = (texture_loader_t *)n->data;
      std::printf("%s (%s)\n", l->suffix, l->description);
    }
    message_dialog("Sorry, there is no texture loader for %s files installed.\nA plugin may be "
                   "available.\nCheck the Quib home page for plugins or updates.",
                   suffix);
    no_loader_reported = true;
    return nullptr;
  }
  display_message("loading texture %s", file_name);
  QBImage *image = loader->load(file_name);
  // No message here either; search_and_load_texture, for one, notes the name as missing when it
  // gets null.
  if (!image) return nullptr;
  // The name as the model wrote it is kept apart from the name of the file found, which can lie in
  // another folder.
  string_set_value(&image->origname, referenced_name);
  // Old model files name textures with backslashes; inside the program
  // names use forward slashes.
  qb_unbackslash_string(image->origname);
  qb_unbackslash_string(image->name);
  return image;
}
