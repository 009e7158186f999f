/*
 * Extrudes the selected surfaces along their summed normals as one step. The outline edges and
 * selected surfaces are measured first, for a direction, a distance and a mean texture position.
 * Each outline edge with a matching surface then gets a wall, and each surface a moved copy as its
 * top; walls and tops take their moved vertices from one shared map, so they meet at the same
 * vertices. Last, the old surfaces leave their objects and the tops become the selection. What was
 * added or removed is kept in the step's lists.
 */
#include "sculpt_extrude.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "quib.h"

namespace {

double distance(const Point3 &a, const Point3 &b) {
  double dx = (double)a.x - b.x, dy = (double)a.y - b.y, dz = (double)a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Triangle area from the side lengths alone: sides 3, 4 and 5 give s = 6, 6 * 3 * 2 * 1 = 36 and
// area 6. For a flat triangle rounding can push the product slightly below zero, where sqrt would
// give NaN, so tiny and negative products count as 0.
double heron(const Point3 &p, const Point3 &q, const Point3 &r) {
  double a = distance(p, q), b = distance(q, r), c = distance(r, p);
  double s = (a + b + c) / 2;
  double squared = s * (s - a) * (s - b) * (s - c);
  return squared < 0.00000000000000001 ? 0 : std::sqrt(squared);
}

// A position as an exact key: the float bits, with -0 taken as 0 so that
// keys are equal exactly when the positions compare equal.
struct PositionKey {
  uint32_t x, y, z;
  bool operator==(const PositionKey &o) const { return x == o.x && y == o.y && z == o.z; }
};
struct PositionHash {
  size_t operator()(const PositionKey &k) const {
    return (size_t)k.x * 0x9E3779B97F4A7C15ull ^ (size_t)k.y * 0xC2B2AE3D27D4EB4Full ^ k.z;
  }
};
PositionKey key_of(const Point3 &p) {
  auto bits = [](float f) {
    if (f == 0) f = 0;
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
  };
  return {bits(p.x), bits(p.y), bits(p.z)};
}

// The moved copies of the vertices: per object, the first vertex exactly at
// a position (as a search of the vertex list from its head finds it), kept
// up to date as moved vertices go in at the head.
class MovedVertices {
 public:
  MovedVertices(Point3 offset, listitem **added) : offset(offset), added(added) {}
  // Gives the same moved vertex each time it is asked about v. A vertex of the object already
  // standing exactly at the target is reused; only a fresh clone goes onto the added list.
  Vertex *of(Vertex *v) {
    auto found = moved.find(v);
    if (found != moved.end()) return found->second;
    QBObject *object = v->owner;
    auto &at = positions_of(object);
    Point3 target{v->x + offset.x, v->y + offset.y, v->z + offset.z};
    Vertex *m;
    auto there = at.find(key_of(target));
    if (there != at.end()) {
      m = there->second;
    } else {
      m = vertex_clone(v);
      m->x = target.x, m->y = target.y, m->z = target.z;
      object_add_vertex_head(object, m);
      list_add_item_head(added, m);
      // The index was filled before this clone existed, so it is entered by hand for later
      // vertices that land on the same spot.
      at[key_of(target)] = m;
    }
    moved[v] = m;
    return m;
  }

 private:
  std::unordered_map<PositionKey, Vertex *, PositionHash> &positions_of(QBObject *object) {
    auto found = index.find(object);
    if (found != index.end()) return found->second;
    // The object's vertex list is walked once, on the first request for that object.
    auto &at = index[object];
    for (listitem *l = object->geom.vertexlist; l; l = l->next) {
      Vertex *v = (Vertex *)l->data;
      at.emplace(key_of(*v), v);  // the first in list order stays
    }
    return at;
  }
  Point3 offset;
  listitem **added;
  std::unordered_map<Vertex *, Vertex *> moved;
  std::unordered_map<QBObject *, std::unordered_map<PositionKey, Vertex *, PositionHash>> index;
};

}  // namespace

// A triangle is measured directly; a surface with more corners is the sum of its triangulation,
// whose pieces come back through this function. The pieces are temporary and freed here.
double zalsculpties_surface_size(Surface *surface) {
  if (surface->numvert < 3) return 0;
  if (surface->numvert == 3) {
    listitem *c = surface->svlist;
    return heron(*((SVertex *)c->data)->vertex, *((SVertex *)c->next->data)->vertex,
                 *((SVertex *)c->next->next->data)->vertex);
  }
  double area = 0;
  listitem *pieces = surface_get_triangulations(surface);
  for (listitem *p = pieces; p; p = p->next) area += zalsculpties_surface_size((Surface *)p->data);
  qb_surfacelist_free(&pieces);
  return area;
}

// Both early returns come before the selection is recorded and before any vertex or surface is
// added or removed.
void UndoableSculptiesExtrude::execute() {
  listitem *edges = qb_selection_get_edges_external();
  listitem *surfaces = edges ? find_selected_whole_surfaces() : nullptr;
  if (!surfaces) {
    qb_edgelist_free(&edges);
    display_message("Must select one or more surfaces to extrude.");
    return;
  }
  listitem *objects = qb_surfacelist_get_objects(surfaces);
  qb_objectlist_refresh(objects);  // the surface normals give the direction
  list_free(&objects);

  double su = 0, sv = 0, corners = 0, nx = 0, ny = 0, nz = 0, size = 0;
  for (listitem *l = surfaces; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    for (listitem *c = s->svlist; c; c = c->next, corners++) {
      su += ((SVertex *)c->data)->u;
      sv += ((SVertex *)c->data)->v;
    }
    nx += s->normal.x, ny += s->normal.y, nz += s->normal.z;
    size += zalsculpties_surface_size(s);
  }
  double length = std::sqrt(nx * nx + ny * ny + nz * nz);
  // Opposite normals such as (0, 0, 1) and (0, 0, -1) sum to zero and leave nothing to divide by.
  // Written as a negation, the test also catches NaN.
  if (!(length > 0) || !std::isfinite(length)) {
    qb_edgelist_free(&edges);
    list_free(&surfaces);
    display_message("The selected surfaces face opposite ways: there is no direction to extrude them in.");
    return;
  }
  record_selection();
  const double mu = corners ? su / corners : 0, mv = corners ? sv / corners : 0;
  // Half the side of a square with the total selected area: an area of 16 moves the surfaces by 2.
  const double d = std::sqrt(size) / 2;
  MovedVertices moved(Point3{(float)(nx / length * d), (float)(ny / length * d), (float)(nz / length * d)},
                      &added_vertices);
  // Texture coordinates of moved corners shrink to three quarters of their distance from the mean:
  // with a mean of 0.5, 0.9 becomes 0.8.
  auto moved_u = [mu](float u) { return (float)(mu + 0.75 * (u - mu)); };
  auto moved_v = [mv](float v) { return (float)(mv + 0.75 * (v - mv)); };

  // Walls: each outline edge with the first selected surface that uses both
  // its vertices (vertex to surfaces in list order, so the search is short).
  std::vector<Surface *> order;
  std::unordered_map<Vertex *, std::vector<int>> users;
  for (listitem *l = surfaces; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    int at = (int)order.size();
    order.push_back(s);
    for (listitem *c = s->svlist; c; c = c->next) {
      std::vector<int> &u = users[((SVertex *)c->data)->vertex];
      // Surfaces are entered in rising index order, so comparing with the last entry is enough to
      // keep out repeats.
      if (u.empty() || u.back() != at) u.push_back(at);
    }
  }
  for (listitem *l = edges; l; l = l->next) {
    QBEdge_t *e = (QBEdge_t *)l->data;
    Surface *s = nullptr;
    auto found = users.find(e->v1);
    if (found != users.end())
      for (int i : found->second)
        if (surface_contains_vertex(order[i], e->v2)) {
          s = order[i];
          break;
        }
    // An edge whose ends share no selected surface gets no wall.
    if (!s) continue;
    SVertex *c0 = surface_get_svertex(s, e->v1), *c1 = surface_get_svertex(s, e->v2);
    Surface *wall = new_surface();
    surface_set_col(wall, s->col);
    surface_set_shading(wall, 1);
    // The corners run along the edge and back along its moved copy, which closes the quad without
    // crossing.
    surface_add_vertex(wall, e->v1, c0->u, c0->v);
    surface_add_vertex(wall, e->v2, c1->u, c1->v);
    surface_add_vertex(wall, moved.of(e->v2), moved_u(c1->u), moved_v(c1->v));
    surface_add_vertex(wall, moved.of(e->v1), moved_u(c0->u), moved_v(c0->v));
    object_add_surface_head(s->owner, wall);
    list_add_item_head(&added_surfaces, wall);
  }
  qb_edgelist_free(&edges);

  listitem *tops = nullptr;
  for (Surface *s : order) {
    Surface *top = new_surface();
    for (listitem *c = s->svlist; c; c = c->next) {
      SVertex *corner = (SVertex *)c->data;
      surface_add_vertex(top, moved.of(corner->vertex), moved_u(corner->u), moved_v(corner->v));
    }
    surface_copy_properties(s, top);
    object_add_surface_head(s->owner, top);
    list_add_item_head(&added_surfaces, top);
    list_add_item_head(&tops, top);
  }

  // The selection still refers to the surfaces about to leave their objects, so it is emptied
  // first.
  clear_selection();
  QBObject *run = nullptr;
  for (Surface *s : order) {
    QBObject *owner = s->owner;
    // Normals are recalculated once per run of surfaces with the same owner, not per surface:
    // owners A, A, B cost one pass for A and one for B. The last run has no successor to trigger
    // it and is handled after the loop.
    if (run && owner != run) object_calc_normals_force(run);
    run = owner;
    object_remove_surface(owner, s);
    // The surface is not freed; the step holds on to it in this list.
    list_add_item_head(&removed_surfaces, s);
  }
  if (run) object_calc_normals_force(run);
  list_free(&surfaces);

  // With the tops selected, running the command again extrudes further from them.
  qb_selection_select_surfacelist(tops);
  list_free(&tops);
  redraw_all();
}

void zalsculpties_extrudesurface(void) { add_undoable("Extrude", new UndoableSculptiesExtrude()); }
