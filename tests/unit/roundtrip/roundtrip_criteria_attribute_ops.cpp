// Round-trip steps: selection by rule, filling holes, surface attributes and
// object textures.
#include <string>

#include <gtest/gtest.h>

#include "model/feedback.h"
#include "quib/fill_holes.h"
#include "quib/image.h"
#include "quib/select_criteria.h"
#include "quib/selection.h"
#include "quib/surface_attributes.h"
#include "quib/texture.h"
#include "quib/texture_attributes.h"
#include "quib/vertex.h"
#include "roundtrip_ops.h"

namespace {

// Each step here draws its choices from the walk's generator, runs one editor command and returns
// a name for the step, or an empty string when nothing was recorded. The helper recorded() decides
// between the two by comparing undo_count before and after the call. The selection and hole steps
// first give up on scenes above 400 surfaces. Selecting outer or boundary vertices also swaps in
// its own undo label callback while the command runs, because that command can record two steps
// and the first must reach the walk in between.
int draw(roundtrip::Walk &walk, int n) { return std::uniform_int_distribution<int>(0, n - 1)(walk.rng); }

// Runs the command; its name when it recorded a step, else "".
template <typename F>
std::string recorded(const char *name, F &&run) {
  int before = undo_count;
  testing::internal::CaptureStdout();  // console lines of refusals
  run();
  testing::internal::GetCapturedStdout();
  return undo_count == before ? "" : name;
}

bool small_scene() { return roundtrip::scene_items().surfaces.size() <= 400; }

std::string select_by_material_or_type(roundtrip::Walk &walk) {
  roundtrip::Scene s = roundtrip::scene_items();
  if (s.surfaces.size() > 400) return "";
  if (draw(walk, 2)) {
    Surface *f = roundtrip::pick(walk.rng, s.surfaces);
    // The pick can give null, and then material 1 is asked for. Otherwise the material is one that
    // at least one surface has.
    int material = f ? f->col : 1;
    return recorded("select by material", [&] { select_surfaces_by_material(material); });
  }
  const char *words[] = {"triangle", "quad", "polygon", "planar", "nonplanar", "morethan4vertices", "line"};
  // The command reads its arguments as a writable argv: its own name, then one word, hence the
  // count of 2. The array and the string hold those characters until the call returns.
  char command[] = "select_surfaces_by_type";
  std::string word = words[draw(walk, 7)];
  char *argv[] = {command, word.data()};
  return recorded("select surfaces", [&] { surfaces_select_by_type(2, argv); });
}
ROUNDTRIP_OP(select_by_material_or_type);

std::string select_loop(roundtrip::Walk &) {
  if (!small_scene()) return "";
  // The mode is read before the command runs; every mode other than surface mode goes by the edge
  // name.
  const char *name = qb_get_select_mode() == SELECT_MODE_SURFACE ? "select surface loop" : "select edge loop";
  return recorded(name, command_select_loop);
}
ROUNDTRIP_OP(select_loop);

// The change of mode the command records first is a step of its own. The
// steps keep the selection before their change, so the scene between the
// two is the one when the second step names itself in the undo label.
roundtrip::Walk *labelled_walk = nullptr;
// The callback that was installed before the command; the hook passes each label on to it first.
void (*walk_labels)(const char *, const char *) = nullptr;
int steps_at_start = 0;
// If the count was 10 at the start, the mode step makes it 11 and the selection 12, and at 12 the
// mode step is recorded. A command that records only the selection stops at 11, so nothing extra
// is recorded.
void record_mode_step(const char *undo, const char *redo) {
  walk_labels(undo, redo);
  if (undo_count == steps_at_start + 2 && undo && std::string(undo) == "select outer vertices") {
    labelled_walk->record("set Vertex select mode");
    steps_at_start = -3;  // once
  }
}

std::string select_outer_vertices(roundtrip::Walk &walk) {
  if (!small_scene()) return "";
  bool outer = draw(walk, 2);
  labelled_walk = &walk;
  steps_at_start = undo_count;
  walk_labels = model_feedback.undo_labels;
  model_feedback.undo_labels = record_mode_step;
  std::string name =
      recorded("select outer vertices", outer ? command_select_outer_vertices : command_select_boundary_vertices);
  // Must be put back before returning, since the hook writes to the walk of this call.
  model_feedback.undo_labels = walk_labels;
  return name;
}
ROUNDTRIP_OP(select_outer_vertices);

std::string select_connected(roundtrip::Walk &) {
  if (!small_scene()) return "";
  return recorded("select connected surfaces", command_surfaces_select_connected);
}
ROUNDTRIP_OP(select_connected);

std::string fill_selected_holes(roundtrip::Walk &) {
  if (!small_scene()) return "";
  return recorded("fill holes", command_fill_holes);
}
ROUNDTRIP_OP(fill_selected_holes);

std::string set_surface_attribute(roundtrip::Walk &walk) {
  // The value is 0 to 2: materials become 1 to 3, while shading and sides keep only the lowest
  // bit, giving 0, 1, 0.
  int value = draw(walk, 3);
  switch (draw(walk, 4)) {
    case 0: return recorded("set surface material", [&] { selected_set_surface_col_index(value + 1); });
    case 1: return recorded("set surface shading", [&] { selected_set_surface_shading(value & 1); });
    case 2: return recorded("set surface sides", [&] { selected_set_surface_twosided(value & 1); });
    default: return recorded("set surface type", [&] { selected_set_surface_type(value); });
  }
}
ROUNDTRIP_OP(set_surface_attribute);

std::string set_object_texture(roundtrip::Walk &walk) {
  // Makes sure that ids 0 and 1 exist before one is drawn. With one texture present, only
  // roundtrip1.png is added.
  while (qb_get_num_textures() < 2) {
    std::string name = "roundtrip" + std::to_string(qb_get_num_textures()) + ".png";
    qb_append_texture(new_qbimage(name.c_str()), 0);
  }
  // Gives -1, 0 or 1, where -1 stands for clearing the texture.
  int id = draw(walk, 3) - 1;
  if (id < 0) return recorded("clear texture", selected_texture_off);
  return recorded("set texture", [&] { selected_texture_set(id); });
}
ROUNDTRIP_OP(set_object_texture);

}  // namespace
