// The selection's drags in a view: moving (state 100), resizing by a handle
// (101), rotating about the picked face (102) and extruding (103).
//
// A drag changes nothing for undo while the pointer moves. In surface and
// vertex select mode the covered vertices are marked at the press and only
// their pending offsets (drawn, and counted in normals and subdivided
// copies) follow the pointer; in group and object mode the views draw the
// selection through a preview transform. The release folds the offsets
// into the positions and records one step through the editing operations.
#include "view/selection_drag.h"

#include <cstdio>
#include <cstdlib>

#include "model/selection/selection_walk.h"
#include "quib/draw_mode.h"
#include "quib/extrude.h"
#include "quib/messages.h"
#include "quib/mouse.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/pref_values.h"
#include "quib/render.h"
#include "quib/rotate.h"
#include "quib/scale.h"
#include "quib/selection.h"
#include "quib/subdivision.h"
#include "quib/translate.h"
#include "quib/vector.h"
#include "quib/vertex_marks.h"
#include "quib/view.h"
#include "view/mouse_state.h"
#include "view/picking/pointer_geometry.h"

namespace {

const float degrees_to_radians = 3.14159265358979f / 180.0f;

struct Drag {
  int face = -1;          // the face picked at the press
  int handle = 0;         // the handle code of a resize
  int from_centre = 0;    // resize from the box centre (Control at the press)
  int axis_drag = 0;      // started on an axis cone
  int axis = 0;           // 0 undecided, 1 x, 2 y, 3 z
  int axis_lock = 0;
  Point3 offset = {0, 0, 0};
  listitem *objects = nullptr;  // objects with a selected part (nodes owned)
  int vertex_level = 0;
  Point3 rotate_axis = {0, 0, 0};
  Point3 centre = {0, 0, 0};
};

Drag drag;

Point3 add(const Point3 &a, const Point3 &b) { return Point3{a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3 sub(const Point3 &a, const Point3 &b) { return Point3{a.x - b.x, a.y - b.y, a.z - b.z}; }

Point3 face_outward_normal(int face) {
  const Point3 n = face_plane_normal(face);
  return face == 1 || face == 3 || face == 5 ? Point3{-n.x, -n.y, -n.z} : n;
}

// The box coordinate at the press that the face's plane passes through.
float face_plane_coordinate(int face) {
  const MouseState &m = mouse_state;
  switch (face) {
    case 0: return m.box_max.z;
    case 1: return m.box_min.x;
    case 2: return m.box_max.y;
    case 3: return m.box_min.z;
    case 4: return m.box_max.x;
    case 5: return m.box_min.y;
    default: return 0;
  }
}

// The pointer's point on the plane of the picked face through the box at
// the press; false where the perspective view finds none.
bool point_on_face_plane(QBViewWin *view, int x, int y, Point3 *out) {
  float d = 0;
  if (drag.face < 0 || drag.face > 5) std::printf("mouse_to_point_on_bb_plane - non valid PROJ passed\n");
  else d = -face_plane_coordinate(drag.face);
  const bool valid = mouse_to_point_on_plane(view, x, y, face_plane_normal(drag.face), d, out);
  return valid || !view->is_3d();
}

// The pointer's point on the drag's axis through the box centre at the
// press: the coordinate along the axis from whichever of the two planes
// holding the axis the press ray meets more squarely.
bool point_on_axis(QBViewWin *view, int x, int y, Point3 *out) {
  const MouseState &m = mouse_state;
  const Point3 &c = m.box_centre, &r = m.ray;
  Point3 hit;
  *out = m.start;
  switch (drag.axis) {
    case 1: {
      const bool y_plane = std::abs(r.y) > std::abs(r.z);
      mouse_to_point_on_plane(view, x, y, y_plane ? Point3{0, 1, 0} : Point3{0, 0, 1}, y_plane ? -c.y : -c.z, &hit);
      out->x = hit.x;
      return true;
    }
    case 2: {
      const bool z_plane = std::abs(r.z) > std::abs(r.x);
      mouse_to_point_on_plane(view, x, y, z_plane ? Point3{0, 0, 1} : Point3{1, 0, 0}, z_plane ? -c.z : -c.x, &hit);
      out->y = hit.y;
      return true;
    }
    case 3: {
      const bool y_plane = std::abs(r.y) > std::abs(r.x);
      mouse_to_point_on_plane(view, x, y, y_plane ? Point3{0, 1, 0} : Point3{1, 0, 0}, y_plane ? -c.y : -c.x, &hit);
      out->z = hit.z;
      return true;
    }
    default:
      std::printf("AXIS %d NOT IMPLEMENTED\n", drag.axis);
      return false;
  }
}

// Keeps a locked point on the decided axis through the start point.
void keep_to_axis(Point3 *p) {
  const Point3 &s = mouse_state.start;
  if (drag.axis != 1) p->x = s.x;
  if (drag.axis != 2) p->y = s.y;
  if (drag.axis != 3) p->z = s.z;
}

// The axis lock: false while the pointer is still within the threshold of
// the press (the event is then ignored); decides the axis once.
bool apply_axis_lock(int x, int y, Point3 *p) {
  const MouseState &m = mouse_state;
  if (!drag.axis) {
    const int threshold = prefs_lock_axis_threshold;
    if (std::abs(x - m.press_x) < threshold && std::abs(y - m.press_y) < threshold) return false;
    const Point3 &s = m.start;
    const float dx = std::abs(p->x - s.x), dy = std::abs(p->y - s.y), dz = std::abs(p->z - s.z);
    switch (drag.face) {
      case 1:
      case 4: drag.axis = dz < dy ? 2 : 3; break;
      case 2:
      case 5: drag.axis = dz < dx ? 1 : 3; break;
      default: drag.axis = dx > dy ? 1 : 2; break;
    }
  }
  keep_to_axis(p);
  return true;
}

// The objects of a vertex-level drag: the record already lists every
// object with a selected part (a child as well as its parent), so each is
// visited once and the trees below them need no walk of their own.
template <typename F>
void each_dragged(F f) {
  for (listitem *l = drag.objects; l; l = l->next) f(static_cast<QBObject *>(l->data));
}

// Marks the vertices a vertex-level drag moves, with their normals and
// the subdivided copies made from them.
void mark_dragged_vertices() {
  const int mode = qb_get_select_mode();
  // The scale preview reads a surface drag's marks in the trees below the
  // dragged objects too: they start clear there.
  if (mode == SELECT_MODE_SURFACE) each_dragged([](QBObject *o) { object_vertices_mark(o, 0); });
  each_dragged([mode](QBObject *o) {
    // The walk over the covered vertices keeps its own marks: the normals
    // flag records what it covers, and the marks follow the flag.
    for (listitem *l = o->geom.vertexlist; l; l = l->next) static_cast<Vertex *>(l->data)->flags &= ~VERTEX_NORMALS_DIRTY;
    each_covered_vertex(o, mode, [](Vertex *v) { v->flags |= VERTEX_NORMALS_DIRTY; });
    for (listitem *l = o->geom.vertexlist; l; l = l->next) {
      Vertex *v = static_cast<Vertex *>(l->data);
      vertex_set_mark(v, (v->flags & VERTEX_NORMALS_DIRTY) != 0);
    }
    o->mark_dirty_surfaces();
  });
  for (listitem *l = drag.objects; l; l = l->next) qb_object_mark_subdivided_vertices(static_cast<QBObject *>(l->data));
}

void build_record() {
  list_free(&drag.objects);
  drag.objects = qb_selection_get_part_selected_objects();
  const int mode = qb_get_select_mode();
  drag.vertex_level = mode == SELECT_MODE_SURFACE || mode == SELECT_MODE_VERTEX;
  if (drag.vertex_level) mark_dragged_vertices();
}

// Pending offsets of the marked vertices from `offset_of`, then the copies
// and normals that follow them.
template <typename F>
void set_pending(F offset_of) {
  each_dragged([&](QBObject *o) {
    for (listitem *l = o->geom.vertexlist; l; l = l->next) {
      Vertex *v = static_cast<Vertex *>(l->data);
      v->pending = (v->flags & VERTEX_MARKED) ? offset_of(v) : Point3{0, 0, 0};
    }
    o->update_subdivision_marked_vertex_positions();
    object_update_dirty_normals(o, 0);
  });
}

}  // namespace

// The release of a vertex-level drag: the offsets become positions once the
// step is recorded, or are dropped when it is refused, so that no move is
// left that undo cannot take back.
template <typename Record>
static int fold_pending_when_recorded(listitem *objects, Record record) {
  const int recorded = record();
  for (listitem *k = objects; k; k = k->next) {
    QBObject *o = static_cast<QBObject *>(k->data);
    for (listitem *l = o->geom.vertexlist; l; l = l->next) {
      Vertex *v = static_cast<Vertex *>(l->data);
      if (recorded) v->x += v->pending.x, v->y += v->pending.y, v->z += v->pending.z;
      v->pending = Point3{0, 0, 0};
    }
    if (!recorded) o->update_subdivision_marked_vertex_positions();
    object_update_dirty_normals(o, 1);
  }
  find_bounding_box();
  // The step drew the views and showed the box's read-out before the
  // vertices took their offsets: both again, for where they are now.
  redraw_all();
  display_status();
  return recorded;
}

int selection_drag_commit_vertex_move(listitem *objects, Point3 offset) {
  return fold_pending_when_recorded(objects, [&] { return selected_translate_moved_already(&offset); });
}

int selection_drag_commit_vertex_rotation(listitem *objects, float angle, int face, Point3 centre) {
  return fold_pending_when_recorded(objects,
                                    [&] { return rotate_selected_rotated_already(angle, face, &centre); });
}

namespace {

void free_record() { list_free(&drag.objects); }

float drag_angle(int x) {
  const float a = (float)(x - mouse_state.press_x);
  return prefs_mouse_rotate_degs > 0 ? a * (float)prefs_mouse_rotate_degs : a;
}

// A rotate drag at (x, y): the pointer's point becomes the current point;
// the angle in degrees.
float rotation_at(QBViewWin *view, int x, int y) {
  MouseState &m = mouse_state;
  Point3 p = m.current;
  view->xy2point(x, y, &p);
  m.current = p;
  return drag_angle(x);
}

// Extrudes the whole selected surfaces from the start point by a hair and
// enters the extrude drag, or state 999 when nothing was extruded.
void start_extrude(const Point3 &start) {
  Point3 from = start, to = add(start, Point3{0.0001f, 0.0001f, 0.0001f});
  if (extrude_selected(&from, &to, 1)) {
    build_record();
    draw_mode = DRAW_MODE_SUBEXTRUDE;
  } else {
    draw_mode = DRAW_MODE_NONE;
  }
}

void set_start(const Point3 &p) {
  MouseState &m = mouse_state;
  m.start = m.current = m.press = p;
}

}  // namespace

void selection_drag_reset(void) {
  free_record();
  drag = Drag();
}

int selection_drag_start(QBViewWin *view, int handle, int face) {
  MouseState &m = mouse_state;
  const int tool = m.mode_at_press;
  drag.face = face;
  const int x = m.press_x, y = m.press_y;
  Point3 start = m.start;
  if (handle >= 0 && (handle & 0x40)) {
    drag.axis_drag = 1;
    const int cone = handle & 0x0f;
    drag.axis = cone == 1 || cone == 4 ? 1 : cone == 2 || cone == 5 ? 2 : 3;
    point_on_axis(view, x, y, &start);
    snap_to_grid(&start);
    set_start(start);
    if (tool == DRAW_MODE_MOVE) {
      build_record();
      draw_mode = DRAW_MODE_SUBMOVE;
    } else if (tool == DRAW_MODE_EXTRUDE) {
      start_extrude(start);
    } else {
      return 0;
    }
    return 1;
  }
  if (handle >= 0) {
    if (!qb_get_selection()->resize_handles_are_valid(view->projection)) return 0;
    drag.handle = handle;
    point_on_face_plane(view, x, y, &start);
    snap_to_grid(&start);
    set_start(start);
    drag.from_centre = m.control;
    draw_mode = DRAW_MODE_SUBRESIZE;
    return 1;
  }
  if (face < 0 || m.add || m.remove) return 0;
  point_on_face_plane(view, x, y, &start);
  switch (tool) {
    case DRAW_MODE_MOVE:
      snap_to_grid(&start);
      set_start(start);
      drag.axis_lock = m.control || prefs_lock_move_axis;
      build_record();
      draw_mode = DRAW_MODE_SUBMOVE;
      return 1;
    case DRAW_MODE_ROTATE: {
      set_start(start);
      drag.centre = start;
      QBObject *current = get_current_object();
      if (prefs_rotate_about_object_centre && current) drag.centre = *qb_object_get_centre(current);
      drag.rotate_axis = face_outward_normal(face);
      build_record();
      draw_mode = DRAW_MODE_SUBROTATE;
      return 1;
    }
    case DRAW_MODE_EXTRUDE:
      snap_to_grid(&start);
      set_start(start);
      drag.axis_lock = m.control || prefs_lock_move_axis;
      start_extrude(start);
      return 1;
    default:
      return 0;
  }
}

void selection_drag_motion(QBViewWin *view, int x, int y) {
  MouseState &m = mouse_state;
  QBSelection *selection = qb_get_selection();
  switch (draw_mode) {
    case DRAW_MODE_SUBMOVE:
    case DRAW_MODE_SUBEXTRUDE: {
      Point3 p;
      const bool valid = drag.axis_drag ? point_on_axis(view, x, y, &p) : point_on_face_plane(view, x, y, &p);
      if (drag.axis_lock && !drag.axis_drag && !apply_axis_lock(x, y, &p)) {
        m.current = m.start;
        return;
      }
      if (valid) m.current = p;
      snap_to_grid(&m.current);
      drag.offset = sub(m.current, m.start);
      selection->max = add(m.box_max, drag.offset);
      selection->min = add(m.box_min, drag.offset);
      if (drag.vertex_level) {
        const Point3 offset = drag.offset;
        set_pending([offset](Vertex *) { return offset; });
      }
      preview_translate(&drag.offset);
      show_coors_and_len(&m.current, &m.current, &m.start);
      return;
    }
    case DRAW_MODE_SUBRESIZE: {
      Point3 p;
      if (point_on_face_plane(view, x, y, &p)) m.current = p;
      snap_to_grid(&m.current);
      resize_bounding_box(&m.current, &m.press, &m.box_max, &m.box_min, drag.face, drag.from_centre, drag.handle);
      preview_scale(view, &m.box_min, &m.box_max, &selection->min, &selection->max);
      show_size(&selection->max, &selection->min);
      return;
    }
    case DRAW_MODE_SUBROTATE: {
      const float a = rotation_at(view, x, y);
      set_matrix_for_view_axis(drag.face, a * degrees_to_radians);
      if (drag.vertex_level) {
        const Point3 centre = drag.centre;
        set_pending([centre](Vertex *v) {
          Point3 q = {v->x - centre.x, v->y - centre.y, v->z - centre.z};
          rotate_point_3d(&q);
          return Point3{q.x + centre.x - v->x, q.y + centre.y - v->y, q.z + centre.z - v->z};
        });
      }
      preview_rotate(&drag.centre, -a, &drag.rotate_axis);
      show_angle(a);
      return;
    }
    default:
      return;
  }
}

void selection_drag_release(QBViewWin *view, int x, int y) {
  MouseState &m = mouse_state;
  const int state = draw_mode;
  switch (state) {
    case DRAW_MODE_SUBMOVE:
    case DRAW_MODE_SUBEXTRUDE:
      if (drag.vertex_level) {
        selection_drag_commit_vertex_move(drag.objects, drag.offset);
      } else {
        selected_translate(&drag.offset);
      }
      if (state == DRAW_MODE_SUBEXTRUDE) {
        redraw_all();
        display_status();
      }
      break;
    case DRAW_MODE_SUBRESIZE: {
      QBSelection *selection = qb_get_selection();
      Point3 new_max = selection->max, new_min = selection->min;
      selected_scale_to_bound(&m.box_max, &m.box_min, &new_max, &new_min);
      redraw_all();
      display_status();
      break;
    }
    case DRAW_MODE_SUBROTATE: {
      const float angle = rotation_at(view, x, y);
      if (drag.vertex_level) {
        selection_drag_commit_vertex_rotation(drag.objects, angle, drag.face, drag.centre);
      } else {
        rotate_selected(angle, drag.face, &drag.centre);
      }
      break;
    }
    default:
      break;
  }
  free_record();
}
