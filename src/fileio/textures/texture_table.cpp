// The texture table: every texture image loaded in this run, by id.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "quib/image.h"
#include "quib/list.h"
#include "quib/messages.h"
#include "quib/tcl.h"
#include "quib/texture.h"
#include "quib/texture_loader.h"
#include "quib/gl_texture.h"
#include "quib/view.h"
#include "fileio/textures/texture_table.h"

// Holds the loaded images in a vector whose positions are the texture ids, and owns them:
// clearing, truncating or reloading frees the images concerned. A new image goes on at the end, is
// built in each view that still has its widget, and gets a menu entry. A reload swaps the image
// inside its slot and a truncation takes entries off the end, so the ids that remain keep their
// meaning.
static std::vector<QBImage *> textures;

int qb_get_num_textures(void) { return (int)textures.size(); }

void texture_table_clear(void) {
  for (QBImage *image : textures) free_qbimage(image);
  textures.clear();
}

// Entries leave from the highest id down, so the last position is the id to report for each one. A
// `keep` at or above the size changes nothing.
void texture_table_truncate(int keep) {
  if (keep < 0) keep = 0;
  while ((int)textures.size() > keep) {
    const int id = (int)textures.size() - 1;
    QBImage *image = textures.back();
    // Taken out before the name search below, which would otherwise find this same entry and never
    // release the file. If ids 3 and 5 share a file and `keep` is 2, dropping 5 passes an empty
    // name and dropping 3 passes the file's.
    textures.pop_back();
    // The views' copies go with it, and so do its menu entry and the
    // watch on its file (unless another entry reads the same file).
    if (image->index) {
      for (listitem *l = qb_views_get_list(); l; l = l->next) {
        QBViewWin *view = (QBViewWin *)l->data;
        if (!view->togl) continue;
        view->set_current();
        texture_delete_name(image->index);
      }
    }
    std::string number = std::to_string(id);
    const bool watched = image->name && texture_find_by_name(image->name) < 0;
    tcl_call("forget_texture", number.c_str(), watched ? image->name : "", nullptr);
    free_qbimage(image);
  }
}

void texture_build_for_all_windows(QBImage *image) {
  for (listitem *l = qb_views_get_list(); l; l = l->next) {
    QBViewWin *view = (QBViewWin *)l->data;
    if (!view->togl) continue;  // its widget is gone: no context to build in
    view->set_current();
    texture_build(image);
  }
}

// Builds in whichever context is current at the call; unlike texture_build_for_all_windows it
// switches to no view.
void texture_rebuild_all(void) {
  for (QBImage *image : textures) texture_build(image);
}

void texture_rebuild_all_textures_for_current_context(void) {
  debugf("texture_rebuild_all_textures_for_current_context\n");
  texture_rebuild_all();
}

int qb_append_texture(QBImage *image, int announce) {
  int id = (int)textures.size();
  textures.push_back(image);
  texture_build_for_all_windows(image);
  create_texture_menubutton(image->name, id);
  debugf("added texture %d - %s\n", id, image->name);
  if (announce) tcl_call("watch_texture", image->name, nullptr);
  return id;
}

// Names are compared byte for byte, so two spellings of one path count as two textures. Among
// duplicates the lowest id wins.
int texture_find_by_name(const char *file_name) {
  if (!file_name) return -1;
  for (size_t i = 0; i < textures.size(); i++)
    if (textures[i]->name && std::strcmp(textures[i]->name, file_name) == 0) return (int)i;
  return -1;
}

int add_or_reload_texture(const char *file_name, const char *referenced_name, int reload) {
  int id = texture_find_by_name(file_name);
  if (id >= 0) {
    if (!reload) return id;
    debugf("reloading texture");
    std::printf("reloading texture %s\n", file_name);
    QBImage *image = texture_read(file_name, referenced_name);
    if (image) {
      // A failed read never gets here: the old image then stays in its slot and its id is still
      // returned.
      QBImage *old = textures[(size_t)id];
      image->index = old->index;  // the views keep using the same GL texture
      // Image pointers fetched earlier for this id are dead from here on and must be fetched
      // again.
      free_qbimage(old);
      textures[(size_t)id] = image;
      texture_build_for_all_windows(image);
      tcl_call("watch_texture", image->name, nullptr);
    }
    return id;
  }
  QBImage *image = texture_read(file_name, referenced_name);
  return image ? qb_append_texture(image, 1) : -1;
}

int add_new_texture_opt(const char *file_name, const char *referenced_name) {
  return add_or_reload_texture(file_name, referenced_name, 0);
}

int add_new_texture_reload(const char *file_name, const char *referenced_name) {
  return add_or_reload_texture(file_name, referenced_name, 1);
}

// A negative id is reported, one past the end gives null silently: with three entries, -1 prints
// and 3 does not.
QBImage *texture_id_to_image(int id) {
  if (id < 0) {
    std::printf("texture id %d invalid - in texture_id_to_image\n", id);
    return nullptr;
  }
  return id < (int)textures.size() ? textures[(size_t)id] : nullptr;
}

const char *texture_id_to_name(int id) {
  QBImage *image = texture_id_to_image(id);
  if (!image) {
    std::printf("invalid texture id passed to texture_id_to_name (%d)\n", id);
    return nullptr;
  }
  return image->name;
}

const char *texture_id_to_origname(int id) {
  if (id < 0 || id >= (int)textures.size()) {
    std::printf("invalid texture id passed to texture_id_to_origname (%d)\n", id);
    return nullptr;
  }
  return textures[(size_t)id]->origname;
}

int texture_table_print(void) {
  std::printf("TEXTURES (%d):\n", (int)textures.size());
  for (size_t i = 0; i < textures.size(); i++) {
    QBImage *t = textures[i];
    std::printf("  id %d  name=%s origname=%s width %d  height %d  data %p  index %d\n", (int)i,
                t->name, t->origname ? t->origname : "(null)", t->width, t->height,
                (void *)t->data, (int)t->index);
  }
  return (int)textures.size();
}

void create_texture_menu(void) {}
