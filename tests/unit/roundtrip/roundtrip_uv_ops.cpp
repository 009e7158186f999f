// Unwrapping and seam marks in the random undo round trip.
#include <gtest/gtest.h>

#include "model/feedback.h"
#include "quib/lscm.h"
#include "quib/selection.h"
#include "roundtrip_ops.h"
#include "view/uv/uv_commands.h"
#include "view/uv/uv_edit_model.h"

namespace {

// Unwraps what is selected: the whole surfaces, or the selected objects.
std::string unwrap_selection(roundtrip::Walk &walk) {
  if (roundtrip::scene_items().surfaces.size() > 400) return "";
  const int before = undo_count;
  testing::internal::CaptureStderr();  // progress lines and refusals
  if (walk.rng() % 2)
    selected_object_lscm();
  else
    selected_surfaces_lscm();
  testing::internal::GetCapturedStderr();
  return undo_count == before ? "" : "LSCM unwrap";
}
ROUNDTRIP_OP(unwrap_selection);

std::string mark_seams(roundtrip::Walk &walk) {
  const int before = undo_count;
  selected_vertices_set_uv_seam((int)(walk.rng() % 2));
  return undo_count == before ? "" : "set seams";
}
ROUNDTRIP_OP(mark_seams);

// A change made in the texture-coordinate editor over what is selected.
std::string edit_coordinates(roundtrip::Walk &walk) {
  UVEditModel editor;
  uv_edit_model = &editor;
  editor.rebuild();
  if (walk.rng() % 2) editor.set_select_mode(UV_SELECT_CORNERS);
  const int before = undo_count;
  std::string name;
  switch (walk.rng() % 5) {
    case 0: editor.move(roundtrip::coord(walk.rng), roundtrip::coord(walk.rng)); name = "move texture coords"; break;
    case 1: editor.rotate(45); name = "rotate texture coords"; break;
    case 2: editor.flip((int)(walk.rng() % 2)); name = "flip texture coords"; break;
    case 3: editor.snap_to_edges(3); name = "size texture coords"; break;
    default: editor.resize(10, roundtrip::coord(walk.rng) * 8, roundtrip::coord(walk.rng) * 8, (int)(walk.rng() % 2));
      name = "resize texture coords";
      break;
  }
  uv_edit_model = nullptr;
  return undo_count == before ? "" : name;
}
ROUNDTRIP_OP(edit_coordinates);

// Some of the surfaces the texture-coordinate editor shows picked there and
// selected in the model ("Select in Model"), in surface mode.
std::string select_in_model(roundtrip::Walk &walk) {
  if (qb_get_select_mode() != SELECT_MODE_SURFACE) return "";
  UVEditModel editor;
  uv_edit_model = &editor;
  editor.rebuild();
  std::vector<Surface *> some;
  for (Surface *s : editor.edited)
    if (walk.rng() % 3 == 0) some.push_back(s);
  editor.selected_surfaces = some;
  const int before = undo_count;
  uv_select_surfaces_in_primary();
  uv_edit_model = nullptr;
  return undo_count == before ? "" : "Select TCE surfaces";
}
ROUNDTRIP_OP(select_in_model);

}  // namespace
