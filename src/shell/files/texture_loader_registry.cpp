// The registry of texture loaders: one record per suffix text, newest first.
#include <strings.h>

#include <cstring>

#include "quib/list.h"
#include "quib/texture_loader.h"

// Keeps the texture loaders in one linked list and finds the loader for a suffix or a file name.
// New records go to the head, so a loader registered later is found before an earlier one with the
// same suffix. A lookup compares the whole suffix text first and then looks for the suffix inside
// it.
static listitem *loaders = nullptr;

int qb_register_texture_loader(const char *suffix, const char *description,
                               texture_load_func load) {
  texture_loader_t *loader = (texture_loader_t *)myalloc(sizeof(texture_loader_t));
  if (!loader) return 0;
  loader->suffix = string_copy(suffix ? suffix : "");
  loader->description = string_copy(description ? description : "");
  loader->load = load;
  // The list is touched last and only with both texts present, so a failed registration leaves it
  // as it was.
  if (!loader->suffix || !loader->description || !list_add_item_head(&loaders, loader)) {
    myfree(loader->suffix);
    myfree(loader->description);
    myfree(loader);
    return 0;
  }
  return 1;
}

texture_loader_t *qb_get_texture_loader_by_suffix(const char *suffix) {
  if (!suffix) return nullptr;
  for (listitem *n = loaders; n; n = n->next) {
    texture_loader_t *loader = (texture_loader_t *)n->data;
    if (strcasecmp(loader->suffix, suffix) == 0) return loader;
  }
  // ".sgi" finds ".rgb .rgba .sgi .bw"; this step minds case.
  for (listitem *n = loaders; n; n = n->next) {
    texture_loader_t *loader = (texture_loader_t *)n->data;
    if (std::strstr(loader->suffix, suffix)) return loader;
  }
  return nullptr;
}

listitem *qb_get_texture_loaders(void) { return loaders; }

int qb_is_filename_recognized_image(const char *name) {
  // The dot stays in the suffix: "wood.rgba" looks up ".rgba". A null name or one without a dot
  // gives 0.
  const char *suffix = name ? std::strrchr(name, '.') : nullptr;
  return suffix && qb_get_texture_loader_by_suffix(suffix) ? 1 : 0;
}
