// The texture commands and the texture file chooser.
#include "fileio/textures/texture_commands.h"

#include <string>
#include <vector>

#include "quib/command.h"
#include "quib/file_choosers.h"
#include "quib/list.h"
#include "quib/messages.h"
#include "quib/selection.h"
#include "quib/texture.h"
#include "quib/texture_attributes.h"
#include "quib/texture_loader.h"

// Lets the user choose texture files and answers the texture commands of the scripting side. The
// chooser gets its filters from the registered loaders, and its answer goes to
// add_or_reload_texture, which gives the texture id. One command only loads the file, the other
// also makes it the selected texture. The remaining handlers put their answers into the command
// result.
const char *file_select_texture_name(const char *title) {
  // "Texture files" with every suffix text, then one pair per loader, then
  // "All files"; all in registry order.
  std::string all;
  // Description and pattern alternate. The null holds the place of the joined pattern, which is
  // known only after the loop.
  std::vector<const char *> filters = {"Texture files", nullptr};
  for (listitem *n = qb_get_texture_loaders(); n; n = n->next) {
    texture_loader_t *loader = (texture_loader_t *)n->data;
    all += loader->suffix;
    all += ' ';
    filters.push_back(loader->description);
    filters.push_back(loader->suffix);
  }
  // Taken once the string is complete, since appending can move its characters.
  filters[1] = all.c_str();
  filters.push_back("All files");
  filters.push_back("*");
  // A whole pair of nulls ends the list, as the entries are read in pairs.
  filters.push_back(nullptr);
  filters.push_back(nullptr);
  return qb_get_open_texturefilename(title, filters.data());
}

void tcl_get_textures(void) {
  for (int id = 0; id < qb_get_num_textures(); id++) {
    command_result_append_address(texture_id_to_image(id));
    command_result_append_string(" ");
  }
}

void file_select_texture_noset(void) {
  const char *answer = file_select_texture_name("Load a texture");
  // No answer or an empty one means nothing was chosen, and nothing changes.
  if (!answer || !*answer) return;
  std::string name = answer;  // the chooser's buffer is reused by a reload
  add_or_reload_texture(name.c_str(), name.c_str(), 1);
}

void file_select_texture(void) {
  const char *answer = file_select_texture_name("Load a texture");
  if (!answer || !*answer) return;
  std::string name = answer;
  int id = add_or_reload_texture(name.c_str(), name.c_str(), 1);
  // On failure the selected texture stays as it was.
  if (id < 0) {
    display_message("Failed to load the texture '%s'", name.c_str());
    return;
  }
  selected_texture_set(id);
  selection_changed("set texture");
}

void command_search_and_set_new_texture(char *model_file, char *texture_name) {
  command_result_append_int(search_and_load_texture(model_file, texture_name));
}

void command_file_is_recognized_image(char *name) {
  command_result_set(qb_is_filename_recognized_image(name) ? "yes" : "no");
}
