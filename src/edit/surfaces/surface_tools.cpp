// The small surface operations: the corner order turned, surfaces flattened
// onto their mean plane, shared vertices unwelded, surfaces hidden and
// shown, the total area, and the object integrity check.
#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "edit/operation.h"
#include "model/feedback.h"
#include "quib/normals.h"
#include "quib/surface_tools.h"
#include "quib/undo_steps.h"
#include "quib/vertex.h"

// ---- Corner order ----

static void corner_order_changed(Surface *surface) {
  // The stored normal is only marked stale here. Code that reads it tests the flag first, as
  // selected_flatten_surfaces does, and recalculates it then.
  surface->flags |= SURFACE_NORMAL_DIRTY;
  if (surface->owner) {
    surface->owner->flags |= OBJECT_CHANGED;
    qb_object_touch(surface->owner);
  }
}

// Moves the first corner to the end, so A B C D becomes B C D A. The order round the surface stays
// the same and only the starting corner changes. A surface with no corner or one corner is left
// alone and not marked changed.
void surface_change_vertex_order(Surface *surface) {
  listitem *first = surface->svlist;
  if (!first || !first->next) return;
  surface->svlist = first->next;
  // The old first node must be cut off before it is appended, or the list would close into a ring
  // and later walks would not end.
  first->next = nullptr;
  list_end(surface->svlist)->next = first;
  corner_order_changed(surface);
}

// The exact inverse of surface_change_vertex_order: it moves the last corner to the front, so B C
// D A becomes A B C D again. Undo depends on the two staying inverses.
void surface_change_vertex_order2(Surface *surface) {
  listitem *first = surface->svlist;
  if (!first || !first->next) return;
  // The guard above ensures at least two corners, so reading next->next is valid from the start.
  // With exactly two the loop does not run and the first corner is itself the one before the last.
  listitem *before_last = first;
  while (before_last->next->next) before_last = before_last->next;
  listitem *last = before_last->next;
  before_last->next = nullptr;
  last->next = first;
  surface->svlist = last;
  corner_order_changed(surface);
}

UndoableChangeVertexOrder::UndoableChangeVertexOrder() : surfaces(nullptr), filled(0) {}

// Frees the list only; the surfaces still belong to their objects.
UndoableChangeVertexOrder::~UndoableChangeVertexOrder() { list_free(&surfaces); }

// Shared by execute and undo, which differ only in the turn function they pass. The owners are
// refreshed once, after the whole list has been turned.
static void turn_all(listitem *surfaces, void (*turn)(Surface *)) {
  model_message("changing vertex order...");
  for (listitem *l = surfaces; l; l = l->next) turn(static_cast<Surface *>(l->data));
  edit_refresh_surface_owners(surfaces);
  model_feedback.redraw_all();
  model_feedback.status();
  model_message("vertex order changed in surfaces: %d", list_count(surfaces));
}

void UndoableChangeVertexOrder::execute() {
  // The selection is read on the first run only. A later run turns the same surfaces again, which
  // keeps it matched with undo.
  if (!filled) {
    surfaces = qb_selection_get_whole_surfaces_all();
    filled = 1;
  }
  if (!surfaces) {
    model_message("change vertex order: no whole surfaces selected");
    abort();
    return;
  }
  turn_all(surfaces, surface_change_vertex_order);
}

// Exactly the surfaces execute turned, whatever is selected now.
void UndoableChangeVertexOrder::undo() { turn_all(surfaces, surface_change_vertex_order2); }

int selected_surface_change_vertex_order(void) {
  return add_undoable("change vertex order", new UndoableChangeVertexOrder());
}

// ---- Flatten ----

float distance_from_plane(Point3 *point, Point3 *normal, Point3 *plane_point) {
  // The signed distance, positive on the side the normal points to. It is a true length only for a
  // unit normal. With normal (0, 0, 1) and a plane point at z = 2, a point at z = 5 gives 3 and
  // one at z = 0 gives -2.
  return normal->x * point->x + normal->y * point->y + normal->z * point->z -
         (normal->x * plane_point->x + normal->y * plane_point->y + normal->z * plane_point->z);
}

void selected_flatten_surfaces(void) {
  listitem *whole = qb_selection_get_whole_surfaces_all();
  if (!whole) {
    model_message("Flatten: select one or more surfaces");
    return;
  }
  // The common plane passes through the average of the surface centres and faces along the sum of
  // their normals, so each surface adds one centre and one normal whatever its area.
  Point3 normal = {0, 0, 0}, centre = {0, 0, 0};
  int count = 0;
  for (listitem *l = whole; l; l = l->next, count++) {
    Surface *s = static_cast<Surface *>(l->data);
    if (s->flags & SURFACE_NORMAL_DIRTY) surface_calc_normal(s);
    normal.x += s->normal.x, normal.y += s->normal.y, normal.z += s->normal.z;
    centre.x += s->centre.x, centre.y += s->centre.y, centre.z += s->centre.z;
  }
  // The sum has to be scaled to unit length because the loop below uses it both to measure the
  // distance and as the direction to move along.
  normalize_point(&normal);
  centre.x /= count, centre.y /= count, centre.z /= count;
  listitem *covered = qb_selection_get_vertices_all();
  // The positions are recorded before any vertex moves, since undo needs the old ones. If the step
  // is not recorded, the vertices stay where they are.
  const int recorded = add_undoable_vertex_positions("flatten", covered);
  list_free(&covered);
  if (recorded) {
    for (listitem *l = whole; l; l = l->next)
      for (listitem *c = static_cast<Surface *>(l->data)->svlist; c; c = c->next) {
        Vertex *v = static_cast<SVertex *>(c->data)->vertex;
        const float d = distance_from_plane(v, &normal, &centre);
        // A vertex shared by several surfaces comes up once for each. After its first move it lies
        // on the plane, so later visits find a distance of zero or a rounding remainder.
        if (d == 0) continue;
        // Steps back along the normal by the signed distance: with normal (0, 0, 1) and d = 3, z =
        // 5 becomes 2 while x and y stay.
        v->x -= d * normal.x, v->y -= d * normal.y, v->z -= d * normal.z;
        v->flags |= VERTEX_NORMALS_DIRTY;
        qb_object_touch(v->owner);
      }
    selected_calc_normals();
    edit_refresh_views();
  }
  list_free(&whole);
}

// ---- Unweld ----

void selected_unshare_vertices(void) {
  listitem *covered = qb_selection_get_vertices_all();
  if (!covered) {
    model_message("unweld vertices: no vertices selected");
    return;
  }
  // Must come before the first vertex is cloned, so that the step holds the object as it was. When
  // it fails, nothing has been changed yet.
  if (!add_undoable_all("unweld vertices")) {
    list_free(&covered);
    return;
  }
  // The surfaces at each covered vertex, found in one pass per object.
  std::unordered_map<Vertex *, std::vector<Surface *>> users;
  std::vector<QBObject *> objects;
  std::unordered_set<QBObject *> seen;
  // Indexing creates an empty entry for each covered vertex. The find below can then tell covered
  // vertices from the others in the same object.
  for (listitem *l = covered; l; l = l->next) users[static_cast<Vertex *>(l->data)];
  for (listitem *l = covered; l; l = l->next) {
    QBObject *o = static_cast<Vertex *>(l->data)->owner;
    // Each object is scanned once, however many of its vertices are covered. A vertex without an
    // owner gets no surfaces and so no copies.
    if (!o || !seen.insert(o).second) continue;
    objects.push_back(o);
    // Surfaces in reverse list order, as surfaces_of_vertex gives them.
    std::vector<Surface *> order;
    for (listitem *s = o->geom.surfacelist; s; s = s->next) order.push_back(static_cast<Surface *>(s->data));
    for (auto it = order.rbegin(); it != order.rend(); ++it)
      for (listitem *c = (*it)->svlist; c; c = c->next) {
        auto found = users.find(static_cast<SVertex *>(c->data)->vertex);
        // A surface that uses the vertex at two corners is entered once. Surfaces are handled one
        // after another, so comparing with the last entry is enough.
        if (found != users.end() && (found->second.empty() || found->second.back() != *it))
          found->second.push_back(*it);
      }
  }
  listitem *copies = nullptr;
  int made = 0;
  for (listitem *l = covered; l; l = l->next) {
    Vertex *v = static_cast<Vertex *>(l->data);
    const std::vector<Surface *> &at = users[v];
    // Starts at 1 because the first surface found keeps the original vertex. A vertex used by
    // three surfaces gets two copies; one used by a single surface, or by none, gets no copy.
    for (size_t i = 1; i < at.size(); i++) {
      Vertex *copy = vertex_clone(v);
      surface_replace_vertex_all(at[i], v, copy);
      object_add_vertex_head(v->owner, copy);
      list_add_item_head(&copies, copy);
      made++;
    }
  }
  model_message("calculating normals");
  for (QBObject *o : objects) {
    o->flags |= OBJECT_CHANGED | OBJECT_EDGES_DIRTY;
    object_calc_normals_force(o);
  }
  const int mode = qb_get_select_mode();
  clear_selection();
  if (mode == SELECT_MODE_VERTEX) {
    list_append_list(&covered, copies);
    // The covered list has taken over these nodes, so the pointer is cleared to keep them from
    // being freed twice below.
    copies = nullptr;
    qb_selection_select_vertexlist(covered);
  }
  list_free(&copies);
  list_free(&covered);
  model_feedback.status();
  model_message("new vertices created: %d", made);
  model_feedback.redraw_all();
}

// ---- Hiding surfaces ----

int qb_command_hide_selected_surfaces(void) {
  // Returns the count given by qb_surfacelist_set_hidden, or 0 without a redraw when no whole
  // surface is selected.
  listitem *whole = find_selected_whole_surfaces();
  if (!whole) return 0;
  const int count = qb_surfacelist_set_hidden(whole, 1);
  for (listitem *l = whole; l; l = l->next) qb_object_touch(static_cast<Surface *>(l->data)->owner);
  list_free(&whole);
  model_feedback.redraw_all();
  model_feedback.status();
  return count;
}

void qb_command_unhide_hidden_surfaces(void) {
  qb_unhide_all_surfaces(qb_get_world());
  model_feedback.redraw_all();
  model_feedback.status();
}

// ---- Area ----

void selected_calc_area(void) {
  listitem *whole = qb_selection_get_whole_surfaces_all();
  if (!whole) {
    model_dialog("calculate area: no whole surfaces selected");
    return;
  }
  float total = 0;
  int count = 0;
  for (listitem *l = whole; l; l = l->next, count++) total += qb_surface_calculate_area(static_cast<Surface *>(l->data));
  list_free(&whole);
  model_dialog("Surfaces: %d\n\nTotal polygon area = %f", count, (double)total);
}

// ---- Integrity check ----

void qb_object_check_integrity(QBObject *object) {
  std::printf("CHECKING OBJECT %p\n", (void *)object);
  // The object's vertices go into a map first, so each corner needs one lookup and not a walk
  // through the vertex list.
  std::unordered_map<Vertex *, bool> own;
  for (listitem *l = object->geom.vertexlist; l; l = l->next) own[static_cast<Vertex *>(l->data)] = true;
  for (listitem *l = object->geom.surfacelist; l; l = l->next) {
    Surface *s = static_cast<Surface *>(l->data);
    std::printf("  SURFACE %p numvert %d\n", (void *)s, s->numvert);
    for (listitem *c = s->svlist; c; c = c->next) {
      Vertex *v = static_cast<SVertex *>(c->data)->vertex;
      if (own.count(v)) continue;
      std::printf("SVertex references vertex not in object (%p)\n", (void *)v);
      // The check does more than print: a surface with a foreign vertex has its col overwritten.
      s->col = 11;
    }
  }
  std::printf("check finished.\n\n");
}
