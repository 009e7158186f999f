// Indexed triangle meshes: conversion from and to objects, and the edges
// between triangles.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "model/counting_groups.h"
#include "model/edges/pair_map.h"
#include "model/geometry_store.h"
#include "model/quad_split.h"
#include "quib/mesh.h"
#include "quib/object.h"
#include "quib/triangulate.h"
#include "quib/vertex.h"

QBMesh_t *qb_new_mesh(void) {
  QBMesh_t *mesh = (QBMesh_t *)myalloc((int)sizeof(QBMesh_t));
  std::memset(mesh, 0, sizeof *mesh);
  return mesh;
}

void qb_mesh_free(QBMesh_t *mesh) {
  if (!mesh) return;
  if (mesh->num_vertices) myfree(mesh->vertices);
  if (mesh->num_triangles) myfree(mesh->triangles);
  if (mesh->num_edges) myfree(mesh->edges);
  myfree(mesh);
}

// A new array of the old items followed by n new ones; the old one is freed.
template <typename T>
static void append_items(T **array, int *count, const T *items, int n) {
  if (n <= 0) return;
  T *grown = (T *)myalloc((*count + n) * (int)sizeof(T));
  if (*count) {
    std::memcpy(grown, *array, (size_t)*count * sizeof(T));
    myfree(*array);
  }
  std::memcpy(grown + *count, items, (size_t)n * sizeof(T));
  *array = grown;
  *count += n;
}

void qb_mesh_add_vertices(QBMesh_t *mesh, const Point3 *positions, int n) {
  append_items(&mesh->vertices, &mesh->num_vertices, positions, n);
}

void qb_mesh_add_triangles(QBMesh_t *mesh, const QBMeshTriangle_t *triangles, int n) {
  append_items(&mesh->triangles, &mesh->num_triangles, triangles, n);
}

void qb_mesh_delete_all_triangles(QBMesh_t *mesh) {
  if (mesh->num_triangles) myfree(mesh->triangles);
  mesh->triangles = nullptr;
  mesh->num_triangles = 0;
}

int qb_mesh_get_object_vertices(QBObject *object, QBMesh_t *mesh) {
  // The old array is released first: a count left beside a null array would
  // send the next reader through a null pointer.
  if (mesh->num_vertices) myfree(mesh->vertices);
  mesh->vertices = nullptr;
  mesh->num_vertices = 0;
  int n = object->geom.numvert;
  if (n <= 0 || !object->geom.vertexlist) return 0;
  mesh->vertices = (Point3 *)myalloc(n * (int)sizeof(Point3));
  int i = 0;
  for (listitem *l = object->geom.vertexlist; l && i < n; l = l->next, i++) {
    const Vertex *v = (const Vertex *)l->data;
    mesh->vertices[i] = Point3{v->x, v->y, v->z};
  }
  mesh->num_vertices = i;
  return i;
}

namespace {

// A triangle from three corners of a polygon; false when its vertex indexes
// are not all different.
bool make_triangle(QBMeshTriangle_t *t, SVertex *const c[3], const Surface *piece, int flags) {
  for (int k = 0; k < 3; k++) {
    t->v[k] = c[k]->vertex->index;
    t->u[k] = c[k]->u;
    t->tv[k] = c[k]->v;
  }
  t->material = piece->col;
  t->flags = flags;
  t->normal = piece->normal;
  return t->v[0] != t->v[1] && t->v[1] != t->v[2] && t->v[0] != t->v[2];
}

bool first_three(const Surface *s, SVertex *c[3]) {
  listitem *l = s->svlist;
  for (int k = 0; k < 3; k++, l = l->next) {
    if (!l) return false;
    c[k] = (SVertex *)l->data;
  }
  return true;
}

// A convex quad's two triangles in the order the tessellator's list would
// give them (last delivered first); false when the quad needs the
// tessellator.
bool push_convex_quad(Surface *s, int flags, std::vector<QBMeshTriangle_t> &out) {
  SVertex *c[4];
  double q[4][3];
  listitem *l = s->svlist;
  for (int k = 0; k < 4; k++, l = l->next) {
    if (!l) return false;
    c[k] = (SVertex *)l->data;
    q[k][0] = c[k]->vertex->x, q[k][1] = c[k]->vertex->y, q[k][2] = c[k]->vertex->z;
  }
  int order[6];
  if (l || !quad_split_corners(q, order)) return false;
  for (int t = 1; t >= 0; t--) {
    SVertex *const tri[3] = {c[order[3 * t]], c[order[3 * t + 1]], c[order[3 * t + 2]]};
    QBMeshTriangle_t m;
    if (make_triangle(&m, tri, s, flags))
      out.push_back(m);
    else
      debugf("bad mesh triangle indexes %d %d %d (same vertices in triangle)\n", m.v[0], m.v[1], m.v[2]);
  }
  return true;
}

// The triangles of the object in the order the list builder meets them (it
// puts each at the front, so the list runs the other way).
std::vector<QBMeshTriangle_t> triangles_in_scan_order(QBObject *object) {
  vertexlist_set_index(object->geom.vertexlist);
  std::vector<QBMeshTriangle_t> out;
  out.reserve((size_t)object->geom.numsurface * 2);
  for (listitem *sl = object->geom.surfacelist; sl; sl = sl->next) {
    Surface *s = (Surface *)sl->data;
    if ((s->type & SURFACE_FILE_TYPE_MASK) != SURFACE_POLYGON || s->numvert < 3) continue;
    int flags = qb_surface_get_flags(s);
    SVertex *c[3];
    QBMeshTriangle_t t;
    if (s->numvert == 3) {
      if (!first_three(s, c)) continue;
      if (make_triangle(&t, c, s, flags))
        out.push_back(t);
      else
        debugf("bad mesh triangle indexes %d %d %d (save vertices in triangle)\n", t.v[0], t.v[1], t.v[2]);
      continue;
    }
    if (s->numvert == 4 && push_convex_quad(s, flags, out)) continue;
    listitem *pieces = surface_get_triangulations(s);
    for (listitem *p = pieces; p; p = p->next) {
      Surface *piece = (Surface *)p->data;
      if (!first_three(piece, c)) continue;
      if (make_triangle(&t, c, piece, flags))
        out.push_back(t);
      else
        debugf("bad mesh triangle indexes %d %d %d (same vertices in triangle)\n", t.v[0], t.v[1], t.v[2]);
    }
    qb_surfacelist_free(&pieces);
  }
  return out;
}

}  // namespace

listitem *qb_object_get_meshtriangle_list(QBObject *object) {
  std::vector<QBMeshTriangle_t> tris = triangles_in_scan_order(object);
  listitem *list = nullptr;
  for (const QBMeshTriangle_t &t : tris) {
    QBMeshTriangle_t *copy = (QBMeshTriangle_t *)myalloc((int)sizeof t);
    *copy = t;
    list_add_item_head(&list, copy);
  }
  return list;
}

int qb_object_get_meshtriangle_array(QBObject *object, QBMeshTriangle_t **out) {
  std::vector<QBMeshTriangle_t> tris = triangles_in_scan_order(object);
  *out = nullptr;
  if (tris.empty()) return 0;
  int n = (int)tris.size();
  *out = (QBMeshTriangle_t *)myalloc(n * (int)sizeof(QBMeshTriangle_t));
  std::reverse_copy(tris.begin(), tris.end(), *out);
  return n;
}

QBMesh_t *qb_object_to_mesh(QBObject *object) {
  QBMesh_t *mesh = qb_new_mesh();
  mesh->num_triangles = qb_object_get_meshtriangle_array(object, &mesh->triangles);
  if (mesh->num_triangles == 0) {
    qb_mesh_free(mesh);
    return nullptr;
  }
  qb_mesh_get_object_vertices(object, mesh);
  qb_mesh_find_edges(mesh);
  return mesh;
}

QBObject *qb_mesh_to_object(QBMesh_t *mesh) {
  QBObject *object = qb_new_object();
  GeomScope scope(object, 2 * (size_t)mesh->num_vertices + 8 * (size_t)mesh->num_triangles);
  std::vector<Vertex *> vertices((size_t)mesh->num_vertices);
  listitem *tail = nullptr;
  for (int i = 0; i < mesh->num_vertices; i++) {
    const Point3 &p = mesh->vertices[i];
    vertices[(size_t)i] = new_vertex_set(p.x, p.y, p.z);
    tail = qb_object_add_vertex_fast(object, vertices[(size_t)i], tail);
  }
  for (int i = 0; i < mesh->num_triangles; i++) {
    const QBMeshTriangle_t &t = mesh->triangles[i];
    Surface *s = new_surface();
    for (int k = 0; k < 3; k++) surface_add_vertex(s, vertices[(size_t)t.v[k]], t.u[k], t.tv[k]);
    surface_set_col(s, t.material);
    qb_surface_set_flags(s, t.flags);
    object_add_surface_head(object, s);
  }
  return object;
}

namespace {

// The same through a hash map of vertex pairs, for meshes whose indexes
// are not all positions (negative).
std::vector<QBMeshEdge_t> mesh_edges_by_map(const QBMesh_t *mesh) {
  std::vector<QBMeshEdge_t> edges;
  edges.reserve((size_t)mesh->num_triangles * 3 / 2 + 8);
  PairMap seen((size_t)mesh->num_triangles * 3 / 2 + 8);
  for (int t = 0; t < mesh->num_triangles; t++) {
    const int *v = mesh->triangles[t].v;
    for (int k = 0; k < 3; k++) {
      int a = v[k], b = v[(k + 1) % 3];
      int found = seen.insert(a, b, (int)edges.size());
      if (found == (int)edges.size())
        edges.push_back(QBMeshEdge_t{{a, b}, {t, t}});
      else
        edges[(size_t)found].t[1] = t;
    }
  }
  return edges;
}

// The mesh's edges in the order they are first met, each with its first
// triangle and the last triangle that met it after that. The triangles'
// sides are grouped by their lower vertex (a counting sort that keeps their
// order), and each group is small: a side finds its edge by a scan of the
// group's earlier sides.
std::vector<QBMeshEdge_t> mesh_edges_in_creation_order(const QBMesh_t *mesh) {
  const size_t sides = 3 * (size_t)(mesh->num_triangles > 0 ? mesh->num_triangles : 0);
  std::vector<QBMeshEdge_t> edges;
  int top = -1;
  for (size_t h = 0; h < sides; h++) {
    const int v = mesh->triangles[h / 3].v[h % 3];
    if (v < 0) return mesh_edges_by_map(mesh);
    if (v > top) top = v;
  }
  auto ends = [mesh](size_t h, int *a, int *b) {
    const int *v = mesh->triangles[h / 3].v;
    *a = v[h % 3], *b = v[(h % 3 + 1) % 3];
  };
  struct Side {
    int high, side;
  };
  CountingGroups<Side> by_low = group_by_key<Side>(
      sides, (size_t)top + 1,
      [&](size_t h) {
        int a, b;
        ends(h, &a, &b);
        return a < b ? a : b;
      },
      [&](size_t h) {
        int a, b;
        ends(h, &a, &b);
        return Side{a < b ? b : a, (int)h};
      });
  const std::vector<int> &start = by_low.start;
  const std::vector<Side> &grouped = by_low.items;
  // For each side: the first side of its edge, and for a first side the
  // last side of its edge.
  std::vector<int> first(sides), last(sides);
  for (size_t v = 0; v + 1 < start.size(); v++)
    for (int i = start[v]; i < start[v + 1]; i++) {
      const Side &s = grouped[(size_t)i];
      int j = start[v];
      while (j < i && grouped[(size_t)j].high != s.high) j++;
      const int lead = j < i ? first[(size_t)grouped[(size_t)j].side] : s.side;
      first[(size_t)s.side] = lead;
      last[(size_t)lead] = s.side;
    }
  edges.reserve(sides / 2 + 8);
  for (size_t h = 0; h < sides; h++) {
    if (first[h] != (int)h) continue;
    int a, b;
    ends(h, &a, &b);
    edges.push_back(QBMeshEdge_t{{a, b}, {(int)(h / 3), last[h] / 3}});
  }
  return edges;
}

}  // namespace

listitem *qb_mesh_get_edge_list(QBMesh_t *mesh) {
  listitem *list = nullptr;
  for (const QBMeshEdge_t &e : mesh_edges_in_creation_order(mesh))
    list_add_item_head(&list, qb_new_edge(e.v[0], e.v[1], e.t[0], e.t[1]));
  return list;
}

int qb_mesh_find_edges(QBMesh_t *mesh) {
  std::vector<QBMeshEdge_t> edges = mesh_edges_in_creation_order(mesh);
  if (mesh->num_edges) myfree(mesh->edges);
  mesh->edges = nullptr;
  mesh->num_edges = (int)edges.size();
  if (!edges.empty()) {
    mesh->edges = (QBMeshEdge_t *)myalloc(mesh->num_edges * (int)sizeof(QBMeshEdge_t));
    std::reverse_copy(edges.begin(), edges.end(), mesh->edges);
  }
  return mesh->num_edges;
}

int find_edge_in_meshedges(QBMesh_t *mesh, int a, int b, int *direction) {
  for (int i = 0; i < mesh->num_edges; i++) {
    const QBMeshEdge_t &e = mesh->edges[i];
    if (e.v[0] == a && e.v[1] == b) {
      *direction = 1;
      return i;
    }
    if (e.v[0] == b && e.v[1] == a) {
      *direction = -1;
      return i;
    }
  }
  *direction = 0;
  return -1;
}

int qb_object_find_edges(QBObject *object, QBMeshEdge_t **out) {
  // Positions of the vertices in the object's list (-1 for a stranger), and
  // for each vertex the positions of the surfaces that have a corner at it,
  // ascending and each once.
  std::unordered_map<const Vertex *, int> position;
  position.reserve((size_t)object->geom.numvert * 2);
  int i = 0;
  for (listitem *l = object->geom.vertexlist; l; l = l->next, i++) position.emplace((Vertex *)l->data, i);
  auto pos = [&](const Vertex *v) {
    auto it = position.find(v);
    return it == position.end() ? -1 : it->second;
  };
  std::unordered_map<const Vertex *, std::vector<int>> around;
  around.reserve((size_t)object->geom.numvert * 2);
  int s = 0;
  for (listitem *sl = object->geom.surfacelist; sl; sl = sl->next, s++)
    for (listitem *l = ((Surface *)sl->data)->svlist; l; l = l->next) {
      std::vector<int> &list = around[((SVertex *)l->data)->vertex];
      if (list.empty() || list.back() != s) list.push_back(s);
    }

  std::vector<QBMeshEdge_t> edges;
  PairMap held((size_t)object->geom.numsurface * 2 + 8);
  s = 0;
  for (listitem *sl = object->geom.surfacelist; sl; sl = sl->next, s++) {
    Surface *surface = (Surface *)sl->data;
    bool open_line = (surface->type & SURFACE_FILE_TYPE_MASK) == SURFACE_LINE;
    for (listitem *l = surface->svlist; l; l = l->next) {
      listitem *next = l->next;
      if (!next) {
        if (open_line) break;
        next = surface->svlist;
      }
      Vertex *a = ((SVertex *)l->data)->vertex, *b = ((SVertex *)next->data)->vertex;
      int pa = pos(a), pb = pos(b);
      // The first other surface with corners at both vertices, in list order.
      const std::vector<int> &sa = around[a], &sb = around[b];
      int other = -1;
      for (size_t x = 0, y = 0; x < sa.size() && y < sb.size();) {
        if (sa[x] < sb[y]) {
          x++;
        } else if (sb[y] < sa[x]) {
          y++;
        } else {
          if (sa[x] != s) {
            other = sa[x];
            break;
          }
          x++, y++;
        }
      }
      if (other >= 0) {
        if (held.find(pa, pb) >= 0) continue;
        edges.push_back(QBMeshEdge_t{{pa, pb}, {s, other}});
      } else {
        edges.push_back(QBMeshEdge_t{{pa, pb}, {s, s}});
      }
      held.insert(pa, pb, 1);
    }
  }
  *out = nullptr;
  if (edges.empty()) return 0;
  *out = (QBMeshEdge_t *)myalloc((int)edges.size() * (int)sizeof(QBMeshEdge_t));
  std::reverse_copy(edges.begin(), edges.end(), *out);
  return (int)edges.size();
}

QBMeshEdge_t *qb_new_edge(int v1, int v2, int t1, int t2) {
  QBMeshEdge_t *e = (QBMeshEdge_t *)myalloc((int)sizeof(QBMeshEdge_t));
  *e = QBMeshEdge_t{{v1, v2}, {t1, t2}};
  return e;
}

void qb_edge_print(QBMeshEdge_t *edge) {
  printf("QBMeshEdge %p %d %d  %d %d\n", (void *)edge, edge->v[0], edge->v[1], edge->t[0], edge->t[1]);
}
