// The selection's bounding box and the box helpers around it.
#include <cmath>

#include "model/selection/selection_walk.h"
#include "quib/hierarchy.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/vertex.h"

namespace {

// The decimal value the box starts from, not the largest float.
const float kFar = 3.4028e38f;

void grow(Point3 *max, Point3 *min, const Point3 &p) { surface_box_grow(max, min, p.x, p.y, p.z); }

// The box starts inside out, with max at -kFar and min at +kFar, so the first point grown into it
// sets both corners. An axis that no point reached still holds exactly these values, which
// zero_far looks for.
void start_box(Point3 *max, Point3 *min) {
  *max = {-kFar, -kFar, -kFar};
  *min = {kFar, kFar, kFar};
}

// Exact comparison works here because an untouched side is still a plain copy of kFar, with no
// arithmetic done on it.
void zero_far(float *value) {
  if (std::fabs(*value) == kFar) *value = 0;
}

// In group mode every object under a selected top-level object counts as
// selected; its whole tree is inside that top-level object's bound already.
void grow_by_selected_objects(QBObject *o, Point3 *max, Point3 *min) {
  if (object_is_selected_flag(o)) {
    o->find_bound(max, min);
    return;
  }
  for (listitem *k = o->children; k; k = k->next)
    grow_by_selected_objects(static_cast<QBObject *>(k->data), max, min);
}

}  // namespace

// Rebuilds the box from the selected items themselves. With nothing selected only valid is
// cleared: the old corners, centre and size stay in the record, so readers have to check valid
// first.
void find_bounding_box(void) {
  QBSelection *sel = qb_get_selection();
  Point3 max, min;
  start_box(&max, &min);
  if (sel->numvert == 0 && sel->numsurface == 0 && sel->numobjects == 0) {
    sel->valid = 0;
    debugf("find_bounding_box - nothing selected - bb set to invalid\n");
    return;
  }
  QBObject *world = qb_get_world();
  // The three counts are tested independently and all grow the same box, so a mixed selection gets
  // one box round everything. A zero count saves a walk of the whole tree.
  if (sel->numvert > 0)
    walk_tree(world, [&](QBObject *o) {
      for (listitem *l = o->geom.vertexlist; l; l = l->next) {
        Vertex *v = static_cast<Vertex *>(l->data);
        if (vertex_is_selected(v)) grow(&max, &min, *v);
      }
    });
  if (sel->numsurface > 0)
    walk_tree(world, [&](QBObject *o) {
      for (listitem *l = o->geom.surfacelist; l; l = l->next) {
        Surface *s = static_cast<Surface *>(l->data);
        if (!surface_is_selected(s)) continue;
        for (listitem *c = s->svlist; c; c = c->next) grow(&max, &min, *static_cast<SVertex *>(c->data)->vertex);
      }
    });
  if (sel->numobjects > 0 && world) grow_by_selected_objects(world, &max, &min);
  set_selection_box(max, min);
}

void surface_box_start(Point3 *max, Point3 *min) { start_box(max, min); }

// The corners come in by value, so the clean-up below leaves the caller's box alone. It has to
// come before the size is worked out: kFar minus -kFar overflows a float to infinity.
void set_selection_box(Point3 max, Point3 min) {
  QBSelection *sel = qb_get_selection();
  for (float *f : {&max.x, &max.y, &max.z, &min.x, &min.y, &min.z}) zero_far(f);
  sel->max = max;
  sel->min = min;
  sel->valid = 1;
  find_box_centre(&sel->max, &sel->min, &sel->centre);
  find_box_size(&sel->max, &sel->min, &sel->size);
}

// Moving leaves the size as it is, so only the corners and the centre shift. Nothing is measured
// again from the geometry.
void move_bounding_box(Point3 *offset) {
  QBSelection *sel = qb_get_selection();
  for (Point3 *p : {&sel->max, &sel->min, &sel->centre}) {
    p->x += offset->x;
    p->y += offset->y;
    p->z += offset->z;
  }
}

void recalc_bb_info(void) {
  QBSelection *sel = qb_get_selection();
  find_box_centre(&sel->max, &sel->min, &sel->centre);
  find_box_size(&sel->max, &sel->min, &sel->size);
}

// Drags one handle of the box. Everything is worked out from the box at the press, not the current
// one, so repeated calls during a drag don't add up. Handle bits 4 and 8 pick a horizontal side, 1
// and 2 a vertical one. With x from 0 to 10, face 0, handle 8 and a 5 unit drag, the new width is
// 15, the factor 1.5 and the fixed side 0, giving 0 to 15.
void resize_bounding_box(Point3 *current, Point3 *press, Point3 *max_at_press, Point3 *min_at_press,
                         int face, int from_centre, int handle) {
  if (face < 0 || face > 5) return;
  Point3 c, s;
  find_box_centre(max_at_press, min_at_press, &c);
  find_box_size(max_at_press, min_at_press, &s);
  Point3 d = {current->x - press->x, current->y - press->y, current->z - press->z};
  float h, v;
  if (face == 0 || face == 3) {
    h = d.x;
    v = d.y;
  } else if (face == 1 || face == 4) {
    h = d.z;
    v = d.y;
  } else {
    h = d.x;
    v = d.z;
  }
  // Both sides move when scaling about the centre, so the size changes by twice the drag: 0 to 10
  // dragged by 5 becomes -5 to 15.
  if (from_centre) {
    h *= 2;
    v *= 2;
  }
  float factor[3] = {1, 1, 1};
  float *centre[3] = {&c.x, &c.y, &c.z};
  const float size[3] = {s.x, s.y, s.z};
  const float mx[3] = {max_at_press->x, max_at_press->y, max_at_press->z};
  const float mn[3] = {min_at_press->x, min_at_press->y, min_at_press->z};
  // One side of one axis: the fixed coordinate and the new size.
  auto apply = [&](int axis, bool fixed_at_max, float new_size) {
    // A flat axis keeps factor 1, which avoids dividing by zero. Dragging past the fixed side
    // stops at size 0, so the box never turns inside out.
    factor[axis] = size[axis] != 0 ? std::fmax(0.0f, new_size) / size[axis] : 1;
    if (!from_centre) *centre[axis] = fixed_at_max ? mx[axis] : mn[axis];
  };
  const int haxis = (face == 1 || face == 4) ? 2 : 0;
  const int vaxis = (face == 2 || face == 5) ? 2 : 1;
  const float hs = size[haxis], vs = size[vaxis];
  // Horizontal: faces 0, 1, 2, 5 have "left" at the low end; 3 and 4 at the high end.
  const bool mirrored = face == 3 || face == 4;
  if (handle & 4)
    apply(haxis, !mirrored, mirrored ? hs + h : hs - h);
  else if (handle & 8)
    apply(haxis, mirrored, mirrored ? hs - h : hs + h);
  // Face 2 runs its vertical axis the other way: bit 1 holds the max side here, but the min side
  // on the other faces.
  if (face == 2) {
    if (handle & 1)
      apply(vaxis, true, vs - v);
    else if (handle & 2)
      apply(vaxis, false, vs + v);
  } else if (face == 5) {
    if (handle & 1)
      apply(vaxis, false, vs + v);
    else if (handle & 2)
      apply(vaxis, true, vs - v);
  } else {
    if (handle & 1)
      apply(vaxis, false, vs + v);
    else if (handle & 2)
      apply(vaxis, true, vs - v);
  }
  const int code = handle & 15;
  // These codes are the corners, one horizontal bit plus one vertical bit (5 is 4 + 1). From the
  // centre they scale evenly, depth included: factors 1.5 and 1.1 give 1.3 on all three axes.
  if (from_centre && (code == 5 || code == 6 || code == 9 || code == 10)) {
    float mean = (factor[haxis] + factor[vaxis]) / 2;
    factor[0] = factor[1] = factor[2] = mean;
  }
  QBSelection *sel = qb_get_selection();
  float nmax[3], nmin[3];
  for (int i = 0; i < 3; i++) {
    nmax[i] = (mx[i] - *centre[i]) * factor[i] + *centre[i];
    nmin[i] = (mn[i] - *centre[i]) * factor[i] + *centre[i];
  }
  // Only the box in the selection record changes here; no vertex is moved.
  sel->max = {nmax[0], nmax[1], nmax[2]};
  sel->min = {nmin[0], nmin[1], nmin[2]};
  recalc_bb_info();
}

// One non-zero dimension among those the projection shows is enough, so a flat or line-like
// selection still passes. An unknown projection is reported but counts as valid.
int QBSelection::resize_handles_are_valid(int projection) {
  switch (projection) {
    case 0:
    case 3:
      return size.x != 0 || size.y != 0;
    case 1:
    case 4:
      return size.y != 0 || size.z != 0;
    case 2:
    case 5:
      return size.x != 0 || size.z != 0;
    case 6:
      return size.x != 0 || size.y != 0 || size.z != 0;
    default:
      selection_console("unknown proj %d in QBSelection::resize_handles_are_valid\n", projection);
      return 1;
  }
}

// Tests only the two axes the projection shows, and doesn't look at valid. The limits are
// exclusive: for 0 to 10 with tolerance 2, 11.9 is inside and 12 is not. Projection 6, accepted
// for resize handles, has no case here and returns 0.
int is_in_box(Point3 *p, int projection, float tolerance) {
  QBSelection *sel = qb_get_selection();
  auto inside = [&](float value, float lo, float hi) {
    return value > lo - tolerance && value < hi + tolerance;
  };
  switch (projection) {
    case 0:
    case 3:
      return inside(p->x, sel->min.x, sel->max.x) && inside(p->y, sel->min.y, sel->max.y);
    case 1:
    case 4:
      return inside(p->z, sel->min.z, sel->max.z) && inside(p->y, sel->min.y, sel->max.y);
    case 2:
    case 5:
      return inside(p->x, sel->min.x, sel->max.x) && inside(p->z, sel->min.z, sel->max.z);
    default:
      selection_console("is_in_box - unknown proj %d\n", projection);
      return 0;
  }
}

// Either pointer may be null. The corners are copied even when the returned valid flag is 0, and
// then they are left over from an earlier selection.
int qb_selection_get_bounding_box(Point3 *min, Point3 *max) {
  QBSelection *sel = qb_get_selection();
  if (min) *min = sel->min;
  if (max) *max = sel->max;
  return sel->valid;
}

int qb_selection_get_bounding_box_centre(Point3 *out) {
  if (out) *out = qb_get_selection()->centre;
  return qb_get_selection()->valid;
}

int qb_selection_get_bounding_box_size(Point3 *out) {
  if (out) *out = qb_get_selection()->size;
  return qb_get_selection()->valid;
}

int find_object_bound(QBObject *object, Point3 *max, Point3 *min) {
  return object ? object->find_bound(max, min) : 0;
}

// Leaves out the object's own bound and adds up what the children return. The box isn't started
// here, so the caller has to do that first, for example with surface_box_start.
int find_children_bound(QBObject *object, Point3 *max, Point3 *min) {
  int n = 0;
  if (!object) return 0;
  for (listitem *k = object->children; k; k = k->next) n += static_cast<QBObject *>(k->data)->find_bound(max, min);
  return n;
}

// Looks at the object's own vertices only, not at its children. A null or empty object gives the
// origin.
void find_object_min(QBObject *object, Point3 *out) {
  if (!object || !object->geom.vertexlist) {
    *out = {0, 0, 0};
    return;
  }
  Point3 max, min;
  start_box(&max, &min);
  for (listitem *l = object->geom.vertexlist; l; l = l->next) grow(&max, &min, *static_cast<Vertex *>(l->data));
  *out = min;
}

int find_object_size(QBObject *object, Point3 *out) {
  Point3 max, min;
  start_box(&max, &min);
  int n = object ? object->find_bound(&max, &min) : 0;
  find_box_size(&max, &min, out);
  return n;
}

// Takes any two opposite corners and sorts them axis by axis, so the order of a and b doesn't
// matter.
void find_box(Point3 *a, Point3 *b, Point3 *max, Point3 *min) {
  *max = {std::fmax(a->x, b->x), std::fmax(a->y, b->y), std::fmax(a->z, b->z)};
  *min = {std::fmin(a->x, b->x), std::fmin(a->y, b->y), std::fmin(a->z, b->z)};
}

// Half the extent is added to min, so 4 and 10 give 4 + 3 = 7.
void find_box_centre(Point3 *max, Point3 *min, Point3 *out) {
  *out = {min->x + (max->x - min->x) * 0.5f, min->y + (max->y - min->y) * 0.5f,
          min->z + (max->z - min->z) * 0.5f};
}

void find_box_size(Point3 *max, Point3 *min, Point3 *out) {
  *out = {std::fabs(max->x - min->x), std::fabs(max->y - min->y), std::fabs(max->z - min->z)};
}

// The rect holds x, y, width and height, and both ends count as inside: with x 10 and width 5, 10
// and 15 both hit. On a miss dx and dy are left untouched.
int in_irect(int x, int y, const int *rect, int *dx, int *dy) {
  if (x < rect[0] || x > rect[0] + rect[2] || y < rect[1] || y > rect[1] + rect[3]) return 0;
  if (dx) *dx = x - rect[0];
  if (dy) *dy = y - rect[1];
  return 1;
}
