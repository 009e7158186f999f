// Round-trip steps run through the command table by name, as a script does:
// reparenting in the tree, selecting and deselecting by handle, copies of the
// selection, object subdivision, a texture found by file name, texture
// coordinates remapped from a view's projection and a model file loaded.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "model/feedback.h"
#include "object_fixtures.h"
#include "quib/file_registry.h"
#include "quib/image.h"
#include "quib/model_file.h"
#include "quib/selection.h"
#include "quib/texture.h"
#include "quib/undo.h"
#include "roundtrip_ops.h"

namespace {

using roundtrip::pick;

int any(std::mt19937 &rng, int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

// Runs the command's words; the name of the step it recorded, else "".
std::string step_of(std::vector<std::string> words) {
  static std::string label;
  label.clear();
  void (*saved)(const char *, const char *) = model_feedback.undo_labels;
  model_feedback.undo_labels = [](const char *undo, const char *) { label = undo ? undo : ""; };
  const int before = undo_count;
  testing::internal::CaptureStdout();  // refusals on the console
  run_command(std::move(words));
  testing::internal::GetCapturedStdout();
  model_feedback.undo_labels = saved;
  return undo_count != before ? label : "";
}

// An object of the scene, now and then the world.
QBObject *object_or_world(std::mt19937 &rng, const roundtrip::Scene &s) {
  if (any(rng, 6) == 0) return qb_get_world();
  return pick(rng, s.objects);
}

// Drags an object onto another (or onto the world): into the other's
// parent at its place; an ancestor onto its descendant is refused.
std::string reparent_object(roundtrip::Walk &walk) {
  roundtrip::Scene s = roundtrip::scene_items();
  QBObject *dragged = object_or_world(walk.rng, s), *target = object_or_world(walk.rng, s);
  if (!dragged || !target) return "";
  return step_of({"object_reparent", entity_handle(dragged), entity_handle(target)});
}
ROUNDTRIP_OP(reparent_object);

// Drags a selected group into another group (next to one of its children),
// where the drag unselects it; top-level objects are grouped in pairs
// first while there are fewer than two groups.
std::string nest_a_group(roundtrip::Walk &walk) {
  QBObject *world = qb_get_world();
  auto top_level = [world](bool groups) {
    std::vector<QBObject *> found;
    for (listitem *k = world->children; k; k = k->next) {
      QBObject *o = (QBObject *)k->data;
      if ((o->type == OBJECT_TYPE_GROUP && o->children) == groups) found.push_back(o);
    }
    return found;
  };
  for (int made = 0; top_level(true).size() < 2 && made < 2; made++) {
    std::vector<QBObject *> loose = top_level(false);
    if (loose.size() < 2) return "";
    std::shuffle(loose.begin(), loose.end(), walk.rng);
    std::string selected = step_of({"object_select_multiple", entity_handle(loose[0]), entity_handle(loose[1])});
    if (!selected.empty()) walk.record(selected);
    std::string grouped = step_of({"group"});
    if (grouped.empty()) return "";
    walk.record(grouped);
  }
  std::vector<QBObject *> groups = top_level(true);
  if (groups.size() < 2) return "";
  std::shuffle(groups.begin(), groups.end(), walk.rng);
  QBObject *dragged = groups[0], *target = (QBObject *)groups[1]->children->data;
  std::string selected = step_of({"object_select", entity_handle(dragged)});
  if (!selected.empty()) walk.record(selected);
  return step_of({"object_reparent", entity_handle(dragged), entity_handle(target)});
}
ROUNDTRIP_OP(nest_a_group);

// Selects objects by their handles (with now and then a number that is no
// object), or deselects one.
std::string select_by_handles(roundtrip::Walk &walk) {
  roundtrip::Scene s = roundtrip::scene_items();
  if (any(walk.rng, 3) == 0) {
    QBObject *o = pick(walk.rng, s.objects);
    if (!o) return "";
    return step_of({"object_deselect", entity_handle(o)});
  }
  std::vector<std::string> words = {"object_select_multiple"};
  for (int n = any(walk.rng, 3); n >= 0; n--)
    if (QBObject *o = pick(walk.rng, s.objects)) words.push_back(entity_handle(o));
  if (any(walk.rng, 4) == 0) words.push_back(any(walk.rng, 2) ? "8" : "-1");
  return step_of(words);
}
ROUNDTRIP_OP(select_by_handles);

// Copies of what is selected, added to the world.
std::string clone_selection(roundtrip::Walk &) {
  if (roundtrip::scene_items().surfaces.size() > 400) return "";
  return step_of({"clone_selection"});
}
ROUNDTRIP_OP(clone_selection);

// One subdivision level more for the selected objects.
std::string subdivide_objects(roundtrip::Walk &) { return step_of({"object_subdivision"}); }
ROUNDTRIP_OP(subdivide_objects);

// Texture coordinates of the wholly selected surfaces from a projection
// (0 to 5 a view's plane, 6 a sphere).
std::string remap_textures(roundtrip::Walk &walk) {
  if (roundtrip::scene_items().surfaces.size() > 400) return "";
  return step_of({"remap_textures", std::to_string(any(walk.rng, 7))});
}
ROUNDTRIP_OP(remap_textures);

// A texture file beside a model file, already in the texture table (so the
// search finds it loaded and reads nothing).
struct SearchedTexture {
  std::string folder, model, name;
  SearchedTexture() {
    folder = testing::TempDir();
    if (folder.empty() || folder.back() != '/') folder += '/';
    name = "roundtrip_search_" + std::to_string(getpid()) + ".png";
    model = folder + "model.qb";
    if (FILE *f = std::fopen((folder + name).c_str(), "w")) std::fclose(f);
    qb_append_texture(new_qbimage((folder + name).c_str()), 0);
  }
  ~SearchedTexture() { std::remove((folder + name).c_str()); }
};

// Sets an object's texture by the name a model file gives it.
std::string search_and_set_texture(roundtrip::Walk &walk) {
  static SearchedTexture texture;
  roundtrip::Scene s = roundtrip::scene_items();
  QBObject *o = pick(walk.rng, s.objects);
  if (!o) return "";
  return step_of({"search_and_set_texture", entity_handle(o), texture.model,
                  any(walk.rng, 4) ? texture.name : "missing.png"});
}
ROUNDTRIP_OP(search_and_set_texture);

// A small model file in the temporary folder: a group with a triangle.
std::string model_fixture() {
  static std::string name;
  if (!qb_get_file_importer_by_suffix(".qb")) qb_register_internal_file_importers();
  if (name.empty()) {
    name = testing::TempDir() + "/roundtrip_load_" + std::to_string(getpid()) + ".qb";
    QBObject *group = qb_new_group();
    QBObject *part = qb_new_object();
    Surface *f = new_surface();
    for (int i = 0; i < 3; i++) {
      Vertex *v = new_vertex_set((float)i, (float)(i * i), 0.5f);
      object_add_vertex(part, v);
      surface_add_vertex(f, v, (float)i, 0.25f);
    }
    object_add_surface(part, f);
    object_add_child(group, part);
    write_qb_object(name.c_str(), group);
    object_free(group);
  }
  return name;
}

// Loading a model file clears the selection first without a step of its
// own, so it is loaded here with nothing selected (clearing it as a step).
std::string load_model_file(roundtrip::Walk &walk) {
  if (any(walk.rng, 4)) return "";  // keep these rare
  if (roundtrip::scene_items().surfaces.size() > 400) return "";
  const std::string file = model_fixture();
  if (!nothing_is_selected()) {
    if (step_of({"clear_selection"}).empty()) return "";
    walk.record("clear selection");
  }
  return step_of({any(walk.rng, 2) ? "load_qb" : "load_file", file});
}
ROUNDTRIP_OP(load_model_file);

}  // namespace
