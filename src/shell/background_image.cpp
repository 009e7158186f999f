// Background images of the views, loaded with the texture readers.
#include <string>

#include "quib/gl_texture.h"
#include "quib/messages.h"
#include "quib/texture.h"
#include "quib/texture_attributes.h"
#include "quib/texture_loader.h"
#include "quib/view.h"
#include "shell/window_commands.h"

void QBViewWin::set_background_image(QBImage *image) {
  background_image = image;
  // Its GL texture is made for this context where the background is drawn.
  set_current();
  texture_build(image);
  redraw();
}

void load_background_image(const char *file_name, int view_id) {
  QBImage *image = texture_read(file_name, file_name);
  if (!image) {
    message_dialog("Failed to load '%s' as a background image", file_name);
    return;
  }
  for (listitem *l = qb_views_get_list(); l; l = l->next) {
    QBViewWin *v = (QBViewWin *)l->data;
    if (view_id == -1 || v->id == view_id) v->set_background_image(image);
  }
  redraw_all();
}

void command_load_background_image(char *file_name, int view_id) {
  load_background_image(file_name, view_id);
}

void file_select_background_image(int view_id) {
  const char *answer = file_select_texture_name("Load a background image");
  if (!answer || !*answer) return;
  std::string name = answer;  // the chooser's buffer may be reused
  load_background_image(name.c_str(), view_id);
}
