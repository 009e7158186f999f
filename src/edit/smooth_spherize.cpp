// Smoothing vertices towards the centres of their surfaces, and pushing
// vertices onto a sphere.
#include <cmath>
#include <unordered_set>
#include <vector>

#include "model/feedback.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/surface_centre.h"
#include "quib/undo_steps.h"
#include "quib/vertex_moves.h"

// Moves vertices by two rules: towards the mean of their surroundings, or out onto a sphere around
// the selection. smooth_vertices() totals everything before it moves anything, so the result does
// not depend on list order; it needs null scratch links on entry and surface centres that are
// already up to date. Both selected_ commands record the old positions as an undo step first and
// move nothing if that step is not added. Afterwards they refresh the bounding box, normals and
// view.
void smooth_vertices(listitem *vertices) {
  // The sums of each vertex: its own position and the centres of the
  // surfaces that use it, found in one pass over each owner's surfaces.
  // A listed vertex's scratch link holds its slot (plus one) meanwhile.
  struct Sum {
    double x, y, z;
    int n;
  };
  std::vector<Vertex *> listed;
  std::vector<Sum> sums;
  std::vector<QBObject *> owners;
  std::unordered_set<QBObject *> seen;
  for (listitem *l = vertices; l; l = l->next) {
    Vertex *v = static_cast<Vertex *>(l->data);
    if (v->scratch) continue;  // listed twice
    listed.push_back(v);
    sums.push_back(Sum{v->x, v->y, v->z, 1});
    // The size after push_back is the slot plus one, so slot 0 is stored as 1 and null still means
    // "not listed".
    v->scratch = reinterpret_cast<void *>(listed.size());
    // Comparing with the last owner spares a set lookup for runs of vertices from one object; the
    // set catches an owner that returns later.
    if (v->owner && (owners.empty() || owners.back() != v->owner) && seen.insert(v->owner).second)
      owners.push_back(v->owner);
  }
  for (QBObject *o : owners) {
    for (listitem *l = o->geom.surfacelist; l; l = l->next) {
      Surface *s = static_cast<Surface *>(l->data);
      for (listitem *c = s->svlist; c; c = c->next) {
        void *slot = static_cast<SVertex *>(c->data)->vertex->scratch;
        if (!slot) continue;
        // This runs per corner, so a surface naming the vertex twice counts twice.
        Sum &sum = sums[reinterpret_cast<size_t>(slot) - 1];
        sum.x += s->centre.x;
        sum.y += s->centre.y;
        sum.z += s->centre.z;
        sum.n++;
      }
    }
  }
  for (size_t i = 0; i < listed.size(); i++) {
    const Sum &s = sums[i];
    // n starts at 1 for the vertex itself, so it is never zero here. A vertex at x = 0 with
    // centres at 3 and 6 goes to 9 / 3 = 3.
    Point3 p{(float)(s.x / s.n), (float)(s.y / s.n), (float)(s.z / s.n)};
    // A link left set would make the next call skip this vertex as a repeat.
    listed[i]->scratch = nullptr;
    vertex_set_point(listed[i], &p);
  }
}

void selected_smooth_vertices(void) {
  listitem *whole = qb_selection_get_whole_surfaces_all();
  // smooth_vertices() reads the stored centres and does not work them out itself.
  for (listitem *l = whole; l; l = l->next) qb_surface_calc_centre(static_cast<Surface *>(l->data));
  list_free(&whole);
  listitem *covered = qb_selection_get_vertices_all();
  if (!covered) {
    model_message("nothing selected");
    return;
  }
  if (add_undoable_vertex_positions("smooth vertices", covered)) {
    smooth_vertices(covered);
    selected_calc_normals();
    find_bounding_box();
    selection_changed("smooth");
    model_feedback.redraw_all();
    model_feedback.status();
  }
  list_free(&covered);
}

void selected_vertices_spherize(void) {
  listitem *covered = qb_selection_get_vertices_all();
  if (list_count(covered) < 3) {
    list_free(&covered);
    model_dialog("select 3 or more vertices");
    return;
  }
  if (!add_undoable_vertex_positions("spherize", covered)) {
    list_free(&covered);
    return;
  }
  find_bounding_box();
  Point3 c;
  qb_selection_get_bounding_box_centre(&c);
  float r = 0;
  int count = 0;
  for (listitem *l = covered; l; l = l->next, count++) {
    Vertex *v = static_cast<Vertex *>(l->data);
    float dx = v->x - c.x, dy = v->y - c.y, dz = v->z - c.z;
    float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    // The radius is the largest distance, so vertices move outwards and the farthest one stays
    // where it is, rounding aside.
    if (d > r) r = d;
  }
  for (listitem *l = covered; l; l = l->next) {
    Vertex *v = static_cast<Vertex *>(l->data);
    Point3 u{v->x - c.x, v->y - c.y, v->z - c.z};
    float d = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    if (!std::isfinite(d)) continue;  // beyond float range: no direction to go
    if (d > 0) {
      u = Point3{u.x / d, u.y / d, u.z / d};
    } else {
      // Dividing by a zero distance would give NaN; such a vertex moves by r along +x instead.
      u = Point3{1, 0, 0};  // at the centre: any direction will do
    }
    // With the centre at 0, r = 5 and a vertex at x = 3, this gives 3 - 1 * (3 - 5) = 5.
    Point3 p{v->x - u.x * (d - r), v->y - u.y * (d - r), v->z - u.z * (d - r)};
    vertex_set_point(v, &p);
  }
  list_free(&covered);
  find_bounding_box();
  selection_changed("spherize");
  selected_calc_normals();
  model_feedback.redraw_all();
  model_feedback.status();
  model_message("%d vertices spherized", count);
}
