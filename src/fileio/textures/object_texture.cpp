// Textures on objects: setting and clearing them down the tree, and setting
// a texture found by the texture search.
#include <cstdio>

#include "quib/image.h"
#include "quib/list.h"
#include "quib/object.h"
#include "quib/texture.h"
#include "quib/texture_loader.h"
#include "fileio/textures/missing_textures.h"

// An object stores its texture id in 8 bits: a larger id would wrap round
// to another texture, so it is refused instead.
static bool texture_id_fits_object(int id) {
  if (id >= -1 && id <= QB_MAX_OBJECT_TEXTURE_ID) return true;
  std::printf("texture id %d cannot be set on an object (ids 0 to %d only)\n", id,
              QB_MAX_OBJECT_TEXTURE_ID);
  return false;
}

static void set_on_tree(QBObject *object, int id) {
  if (!object->children) {
    QBObject *targets[1 + QB_MAX_SUBDIV_LEVELS] = {object};
    for (int i = 0; i < QB_MAX_SUBDIV_LEVELS; i++) targets[1 + i] = object->subdivisions[i];
    for (QBObject *o : targets) {
      if (!o) continue;
      o->has_texture = id == -1 ? 0 : 1;
      if (id != -1) o->texture_index = (unsigned char)id;
    }
  }
  for (listitem *n = object->children; n; n = n->next) set_on_tree((QBObject *)n->data, id);
}

void object_texture_set(QBObject *object, int id) {
  if (!object) {
    std::printf("object_texture_set: no object\n");
    return;
  }
  if (!texture_id_fits_object(id)) return;
  set_on_tree(object, id);
}

void object_texture_clear(QBObject *object) {
  if (!object) return;
  object->has_texture = 0;
  for (int i = 0; i < QB_MAX_SUBDIV_LEVELS; i++)
    if (object->subdivisions[i]) object->subdivisions[i]->has_texture = 0;
  for (listitem *n = object->children; n; n = n->next) object_texture_clear((QBObject *)n->data);
}

// Sets the id on the object, or reports why it cannot be; 1 or 0.
static int set_found_texture(QBObject *object, int id, const char *name) {
  if (id < 0 || !texture_id_fits_object(id)) {
    std::fprintf(stderr, "can't assign texture %s\n", name);
    note_missing_texture(name);
    return 0;
  }
  object_texture_set(object, id);
  return 1;
}

int object_set_init_texture(QBObject *object, const char *full_name, const char *referenced_name) {
  int id = texture_find_by_name(full_name);
  if (id < 0) {
    QBImage *image = texture_read(full_name, referenced_name);
    if (image) id = qb_append_texture(image, 1);
  }
  debugf("object_set_init_texture fullname %s origname %s\n", full_name,
         referenced_name ? referenced_name : "");
  return set_found_texture(object, id, full_name);
}
