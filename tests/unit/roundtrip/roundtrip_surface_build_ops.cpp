// Round-trip steps of triangulation, bevel, indent and thicken, of new
// surfaces and objects made from the selection, and of a polygon drawn
// click by click.
#include "model/feedback.h"
#include "quib/bevel.h"
#include "quib/create_surface.h"
#include "quib/draw_mode.h"
#include "quib/selection.h"
#include "quib/triangulate.h"
#include "quib/vertex.h"
#include "roundtrip_ops.h"
#include "view/draw_tools.h"

namespace {

std::string triangulate_selected(roundtrip::Walk &walk) {
  if (roundtrip::scene_items().surfaces.size() > 400) return "";
  (void)walk;
  const int before = undo_count;
  selected_surface_triangulate();
  return undo_count == before ? "" : "triangulate";
}
ROUNDTRIP_OP(triangulate_selected);

// Three neighbouring corners of a surface picked in vertex mode (steps of
// their own), then a quad across the corner.
std::string create_quad_at_corner(roundtrip::Walk &walk) {
  roundtrip::Scene s = roundtrip::scene_items();
  Surface *f = roundtrip::pick(walk.rng, s.surfaces);
  if (!f || f->numvert < 3) return "";
  if (qb_get_select_mode() != SELECT_MODE_VERTEX) {
    set_new_select_mode(SELECT_MODE_VERTEX);
    walk.record("mode 3");
  }
  listitem *items = nullptr;
  listitem *c = f->svlist;
  for (int i = 0; i < 3; i++, c = c->next) list_add_item(&items, ((SVertex *)c->data)->vertex);
  int before = undo_count;
  selection_alter(items, 0, 0);
  list_free(&items);
  if (undo_count != before) walk.record("alter corner");
  before = undo_count;
  selected_create_quad_from_three_vertices();
  return undo_count == before ? "" : "create quad";
}
ROUNDTRIP_OP(create_quad_at_corner);

std::string create_surface_from_selection(roundtrip::Walk &walk) {
  (void)walk;
  const int before = undo_count;
  selected_create_surface();
  return undo_count == before ? "" : "create surface";
}
ROUNDTRIP_OP(create_surface_from_selection);

std::string cut_surfaces_to_object(roundtrip::Walk &walk) {
  if (roundtrip::scene_items().surfaces.size() > 400) return "";
  return roundtrip::recorded_world(walk, "cut away object", selected_surfaces_create_object);
}
ROUNDTRIP_OP(cut_surfaces_to_object);

}  // namespace

namespace {

std::string bevel_or_indent(roundtrip::Walk &walk) {
  if (roundtrip::scene_items().surfaces.size() > 400) return "";
  const bool indent = std::uniform_int_distribution<int>(0, 1)(walk.rng) == 1;
  const int before = undo_count;
  if (indent) selected_surfaces_indent();
  else selected_surfaces_bevel();
  if (undo_count == before) return "";
  return indent ? "indent" : "bevel";
}
ROUNDTRIP_OP(bevel_or_indent);

// Inwards the vertices stay and only new copies move; both ways and
// outwards the vertices move too, and undo moves them back by the negated
// offsets (exact up to rounding).
std::string thicken_inwards(roundtrip::Walk &walk) {
  if (roundtrip::scene_items().surfaces.size() > 400) return "";
  const int before = undo_count;
  command_selected_objects_thicken(std::uniform_int_distribution<int>(-1, 1)(walk.rng), roundtrip::coord(walk.rng));
  return undo_count == before ? "" : "thicken";
}
ROUNDTRIP_OP(thicken_inwards);

// A polygon drawn click by click: every click its own step.
std::string draw_polygon(roundtrip::Walk &walk) {
  Point3 p = {roundtrip::coord(walk.rng), roundtrip::coord(walk.rng), 0};
  draw_line_release(DRAW_MODE_POLYGON, 0, &p, 1);
  if (!draw_object_in_progress()) return "";
  walk.record("new object");
  const int corners = std::uniform_int_distribution<int>(1, 4)(walk.rng);
  for (int i = 0; i < corners; i++) {
    Point3 q = {roundtrip::coord(walk.rng), roundtrip::coord(walk.rng), roundtrip::coord(walk.rng)};
    const int before = undo_count;
    draw_line_release(DRAW_MODE_POLYGON, 0, &q, 1);
    if (undo_count != before && draw_object_in_progress()) walk.record("add vertex");
  }
  const int before = undo_count;
  cancel_draw_object();
  draw_mode = DRAW_MODE_MOVE;
  return undo_count == before ? "" : "end object drawing";
}
ROUNDTRIP_OP(draw_polygon);

}  // namespace
