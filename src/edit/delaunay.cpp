// Delaunay triangulation of the selected vertices through the lower convex
// hull of the points lifted onto a paraboloid, and the step that records the
// triangles added to an object.
//
// The hull is built one point at a time: the faces a new point sees are
// removed and a cone of new faces joins the point to the horizon. Vertices,
// edges and faces live in circular doubly linked lists that exist only
// during one run; every record is owned by the run's pools and released at
// its end, so an early stop (no hull, Escape, memory) leaks nothing.
#include "quib/delaunay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <new>

#include "model/feedback.h"
#include "quib/extrude.h"
#include "quib/messages.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/vertex.h"

namespace {

struct HEdge;
struct HFace;

struct HVertex {
  double v[3];
  int index;
  bool processed = false, onhull = false;
  HEdge *duplicate = nullptr;
  HVertex *next = nullptr, *prev = nullptr;
};

struct HEdge {
  HFace *adjface[2] = {nullptr, nullptr};
  HVertex *endpts[2] = {nullptr, nullptr};
  HFace *newface = nullptr;
  bool remove = false;
  HEdge *next = nullptr, *prev = nullptr;
};

struct HFace {
  HEdge *edge[3] = {nullptr, nullptr, nullptr};
  HVertex *vertex[3] = {nullptr, nullptr, nullptr};
  bool visible = false, lower = false;
  HFace *next = nullptr, *prev = nullptr;
};

// Appends the record before the head (at the end of the circle).
template <typename T>
void link(T **head, T *p) {
  if (*head) {
    p->next = *head;
    p->prev = (*head)->prev;
    (*head)->prev = p;
    p->prev->next = p;
  } else {
    *head = p;
    p->next = p->prev = p;
  }
}

template <typename T>
void unlink(T **head, T *p) {
  if (*head == p) *head = (p->next == p) ? nullptr : p->next;
  p->next->prev = p->prev;
  p->prev->next = p->next;
}

// Points very close together can give rounding that leaves the hull's
// links inconsistent (an edge with one face): the run stops with kNoHull
// instead of following a missing link.
struct BrokenHull {};

const char *const kNoHull = "Unable to perform this function\nbecause one or more points are in the same position or plane";

class Hull {
 public:
  HVertex *vertices = nullptr;
  HEdge *edges = nullptr;
  HFace *faces = nullptr;

  HVertex *add_vertex(double x, double y, double z, int index) {
    vertex_pool.emplace_back();
    HVertex *v = &vertex_pool.back();
    v->v[0] = x, v->v[1] = y, v->v[2] = z;
    v->index = index;
    link(&vertices, v);
    return v;
  }

  // The first tetrahedron's two back-to-back faces and the first point off
  // their plane (made the head so it is added first). False: no hull.
  bool double_triangle() {
    HVertex *k = vertices;
    while (collinear(k, k->next, k->next->next)) {
      k = k->next;
      if (k->next == vertices) return false;
    }
    HVertex *l = k->next, *m = l->next;
    k->processed = l->processed = m->processed = true;
    HFace *f0 = make_face(k, l, m, nullptr);
    HFace *f1 = make_face(m, l, k, f0);
    // The faces share their edges: each edge ends with f1 and f0 beside it.
    for (HEdge *e : f0->edge) e->adjface[1] = f1;
    for (HEdge *e : f1->edge) e->adjface[1] = f0;
    HVertex *v = m->next;
    while (volume_sign(f0, v) == 0) {
      v = v->next;
      if (v == k) {
        std::printf("false at VolumeSign\n");
        return false;
      }
    }
    vertices = v;
    return true;
  }

  // Adds every point not yet in; false when `stop` asked to stop.
  template <typename Stop>
  bool construct(Stop stop) {
    HVertex *v = vertices;
    int done = 0;
    do {
      HVertex *vnext = v->next;
      if (!v->processed) {
        v->processed = true;
        add_one(v);
        clean_up(&vnext);
        if (stop(++done)) return false;
      }
      v = vnext;
    } while (v != vertices);
    return true;
  }

  // A face is lower when its projection turns clockwise, by the truncated
  // test below (the first difference truncated, then the whole value).
  static bool is_lower(const HFace *f) {
    const double *p0 = f->vertex[0]->v, *p1 = f->vertex[1]->v, *p2 = f->vertex[2]->v;
    double value = std::trunc(p1[0] - p0[0]) * (p2[1] - p0[1]) - (p1[1] - p0[1]) * (p2[0] - p0[0]);
    return std::trunc(value) < 0;
  }

 private:
  std::deque<HVertex> vertex_pool;
  std::deque<HEdge> edge_pool;
  std::deque<HFace> face_pool;

  HEdge *make_edge() {
    edge_pool.emplace_back();
    HEdge *e = &edge_pool.back();
    link(&edges, e);
    return e;
  }

  HFace *make_null_face() {
    face_pool.emplace_back();
    HFace *f = &face_pool.back();
    link(&faces, f);
    return f;
  }

  static bool collinear(const HVertex *a, const HVertex *b, const HVertex *c) {
    const double *p = a->v, *q = b->v, *r = c->v;
    return (r[2] - p[2]) * (q[1] - p[1]) - (q[2] - p[2]) * (r[1] - p[1]) == 0 &&
           (q[2] - p[2]) * (r[0] - p[0]) - (q[0] - p[0]) * (r[2] - p[2]) == 0 &&
           (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0]) == 0;
  }

  // Sign of the determinant of (p0 - q, p1 - q, p2 - q), zero within 0.1.
  static int volume_sign(const HFace *f, const HVertex *q) {
    const double ax = f->vertex[0]->v[0] - q->v[0], ay = f->vertex[0]->v[1] - q->v[1],
                 az = f->vertex[0]->v[2] - q->v[2];
    const double bx = f->vertex[1]->v[0] - q->v[0], by = f->vertex[1]->v[1] - q->v[1],
                 bz = f->vertex[1]->v[2] - q->v[2];
    const double cx = f->vertex[2]->v[0] - q->v[0], cy = f->vertex[2]->v[1] - q->v[1],
                 cz = f->vertex[2]->v[2] - q->v[2];
    const double vol = ax * (by * cz - bz * cy) + ay * (bz * cx - bx * cz) + az * (bx * cy - by * cx);
    if (qb_debug_mode()) std::fprintf(stderr, "faddr: %p   paddr: %p   Vol = %d\n", (const void *)f, (const void *)q,
                                      vol > 0.1 ? 1 : vol < -0.1 ? -1 : 0);
    return vol > 0.1 ? 1 : vol < -0.1 ? -1 : 0;
  }

  // A face on three vertices; with `fold`, it shares fold's edges reversed.
  HFace *make_face(HVertex *v0, HVertex *v1, HVertex *v2, HFace *fold) {
    HEdge *e0, *e1, *e2;
    if (!fold) {
      e0 = make_edge(), e1 = make_edge(), e2 = make_edge();
    } else {
      e0 = fold->edge[2], e1 = fold->edge[1], e2 = fold->edge[0];
    }
    e0->endpts[0] = v0, e0->endpts[1] = v1;
    e1->endpts[0] = v1, e1->endpts[1] = v2;
    e2->endpts[0] = v2, e2->endpts[1] = v0;
    HFace *f = make_null_face();
    f->edge[0] = e0, f->edge[1] = e1, f->edge[2] = e2;
    f->vertex[0] = v0, f->vertex[1] = v1, f->vertex[2] = v2;
    e0->adjface[0] = e1->adjface[0] = e2->adjface[0] = f;
    return f;
  }

  void add_one(HVertex *p) {
    bool visible = false;
    HFace *f = faces;
    do {
      if (volume_sign(f, p) < 0) {
        f->visible = true;
        visible = true;
      }
      f = f->next;
    } while (f != faces);
    if (!visible) {
      p->onhull = false;
      return;
    }
    HEdge *e = edges;
    do {
      HEdge *next = e->next;
      if (!e->adjface[0] || !e->adjface[1]) throw BrokenHull();
      if (e->adjface[0]->visible && e->adjface[1]->visible)
        e->remove = true;
      else if (e->adjface[0]->visible || e->adjface[1]->visible)
        e->newface = make_cone_face(e, p);
      e = next;
    } while (e != edges);
  }

  HFace *make_cone_face(HEdge *e, HVertex *p) {
    HEdge *cone[2];
    for (int i = 0; i < 2; i++) {
      cone[i] = e->endpts[i]->duplicate;
      if (!cone[i]) {
        cone[i] = make_edge();
        cone[i]->endpts[0] = e->endpts[i];
        cone[i]->endpts[1] = p;
        e->endpts[i]->duplicate = cone[i];
      }
    }
    HFace *f = make_null_face();
    f->edge[0] = e, f->edge[1] = cone[0], f->edge[2] = cone[1];
    // The order of the visible face the cone face replaces.
    HFace *fv = e->adjface[0]->visible ? e->adjface[0] : e->adjface[1];
    int i = 0;
    while (i < 3 && fv->vertex[i] != e->endpts[0]) i++;
    if (i == 3) throw BrokenHull();
    if (fv->vertex[(i + 1) % 3] != e->endpts[1]) {
      f->vertex[0] = e->endpts[1], f->vertex[1] = e->endpts[0];
    } else {
      f->vertex[0] = e->endpts[0], f->vertex[1] = e->endpts[1];
      std::swap(f->edge[1], f->edge[2]);
    }
    f->vertex[2] = p;
    for (HEdge *c : cone)
      for (int j = 0; j < 2; j++)
        if (!c->adjface[j]) {
          c->adjface[j] = f;
          break;
        }
    return f;
  }

  void clean_up(HVertex **vnext) {
    // Edges.
    HEdge *e = edges;
    do {
      if (e->newface) {
        if (e->adjface[0]->visible)
          e->adjface[0] = e->newface;
        else
          e->adjface[1] = e->newface;
        e->newface = nullptr;
      }
      e = e->next;
    } while (e != edges);
    while (edges && edges->remove) unlink(&edges, edges);
    e = edges->next;
    do {
      if (e->remove) {
        HEdge *t = e;
        e = e->next;
        unlink(&edges, t);
      } else {
        e = e->next;
      }
    } while (e != edges);
    // Faces.
    while (faces && faces->visible) unlink(&faces, faces);
    HFace *f = faces->next;
    do {
      if (f->visible) {
        HFace *t = f;
        f = f->next;
        unlink(&faces, t);
      } else {
        f = f->next;
      }
    } while (f != faces);
    // Vertices.
    e = edges;
    do {
      e->endpts[0]->onhull = e->endpts[1]->onhull = true;
      e = e->next;
    } while (e != edges);
    while (vertices && vertices->processed && !vertices->onhull) {
      HVertex *v = vertices;
      if (v == *vnext) *vnext = v->next;
      unlink(&vertices, v);
    }
    HVertex *v = vertices->next;
    do {
      if (v->processed && !v->onhull) {
        HVertex *t = v;
        v = v->next;
        if (t == *vnext) *vnext = t->next;
        unlink(&vertices, t);
      } else {
        v = v->next;
      }
    } while (v != vertices);
    v = vertices;
    do {
      v->duplicate = nullptr;
      v->onhull = false;
      v = v->next;
    } while (v != vertices);
  }
};

// The plane coordinates of a vertex for the axis word.
void plane_coordinates(const Vertex *v, int axis, double *a, double *b) {
  switch (axis) {
    case 0:
      *a = v->x, *b = v->y;
      break;
    case 1:
      *a = v->z, *b = v->y;
      break;
    default:
      *a = v->x, *b = v->z;
      break;
  }
}

// The hull run shared by the command and its callers; `stop` is asked after
// every point added.
template <typename Stop>
int triangulate(const std::vector<double> &a, const std::vector<double> &b, std::vector<int> *triangles,
                const char **message, Stop stop) {
  *message = kNoHull;
  try {
    Hull hull;
    for (size_t n = 0; n < a.size(); n++) {
      const double x = 1000 * a[n], y = 1000 * b[n];
      hull.add_vertex(x, y, x * x + y * y, (int)n);
    }
    if (a.size() < 3 || !hull.double_triangle()) return 0;
    if (!hull.construct(stop)) {
      *message = nullptr;
      return 0;
    }
    triangles->clear();
    HFace *f = hull.faces;
    do {
      if (Hull::is_lower(f)) {
        f->lower = true;
        triangles->push_back(f->vertex[0]->index);
        triangles->push_back(f->vertex[2]->index);
        triangles->push_back(f->vertex[1]->index);
      }
      f = f->next;
    } while (f != hull.faces);
    *message = nullptr;
    return 1;
  } catch (const std::bad_alloc &) {
    *message = nullptr;
    return -1;
  } catch (const BrokenHull &) {
    *message = kNoHull;
    return 0;
  }
}

}  // namespace

int delaunay_triangles(const std::vector<double> &a, const std::vector<double> &b, std::vector<int> *triangles,
                       const char **message) {
  return triangulate(a, b, triangles, message, [](int) { return false; });
}

// ---- The step ----

UndoableAddSurfaces::UndoableAddSurfaces(listitem *list, int out) : detached(out) {
  for (listitem *l = list; l; l = l->next) surfaces.push_back(static_cast<Surface *>(l->data));
  // The list has the newest first: keep the order they were added in.
  std::reverse(surfaces.begin(), surfaces.end());
}

UndoableAddSurfaces::~UndoableAddSurfaces() {
  if (detached)
    for (Surface *s : surfaces) surface_free(s);
}

void UndoableAddSurfaces::execute() {
  UndoableSelection::execute();
  clear_selection();
  listitem *list = nullptr;
  for (Surface *s : surfaces) list_add_item_head(&list, s);
  qb_selection_select_surfacelist(list);
  list_free(&list);
  model_feedback.status();
}

namespace {

// The distinct owners of the surfaces, in first-seen order.
std::vector<QBObject *> owners_of(const std::vector<Surface *> &surfaces) {
  std::vector<QBObject *> owners;
  for (Surface *s : surfaces)
    if (std::find(owners.begin(), owners.end(), s->owner) == owners.end()) owners.push_back(s->owner);
  return owners;
}

}  // namespace

void UndoableAddSurfaces::undo() {
  // The selection the step left, while its surfaces are still in place.
  qb_selection_free(after);
  after = qb_selection_get_snapshot();
  std::vector<QBObject *> owners = owners_of(surfaces);
  for (QBObject *o : owners) {
    listitem *mine = nullptr;
    for (Surface *s : surfaces)
      if (s->owner == o) list_add_item_head(&mine, s);
    object_remove_surfaces(o, mine);
    list_free(&mine);
    object_calc_normals_force(o);
  }
  detached = 1;
  if (before) qb_selection_restore_from_snapshot(before);
  model_feedback.status();
  model_feedback.redraw_all();
  selection_changed("undo");
}

void UndoableAddSurfaces::redo() {
  for (Surface *s : surfaces) object_add_surface_head(s->owner, s);
  for (QBObject *o : owners_of(surfaces)) object_calc_normals_force(o);
  detached = 0;
  UndoableSelection::redo();
}

void selected_delaunay(int axis) {
  if (axis < 0 || axis > 2) {
    model_dialog("delaunay: the axis must be 0 (XY), 1 (ZY) or 2 (XZ).");
    return;
  }
  listitem *selected = qb_selection_get_vertices();
  std::vector<Vertex *> vertices;
  for (listitem *l = selected; l; l = l->next) vertices.push_back(static_cast<Vertex *>(l->data));
  if (vertices.size() <= 3) {
    list_free(&selected);
    model_dialog("Please select 4 or more vertices.");
    return;
  }
  const bool one_object = vertices_owned_by_same_object(selected);
  list_free(&selected);

  std::vector<double> a(vertices.size()), b(vertices.size());
  for (size_t n = 0; n < vertices.size(); n++) plane_coordinates(vertices[n], axis, &a[n], &b[n]);
  std::vector<int> triangles;
  const char *message = nullptr;
  const int total = (int)vertices.size();
  model_message("delaunay...");
  int made = triangulate(a, b, &triangles, &message, [total](int done) {
    if (total < 2000) return false;
    set_progress_bar_tick(total, done);
    return done % 256 == 0 && check_escape_pressed() != 0;
  });
  if (progress_bar_is_visible()) set_progress_bar(0);
  if (made < 0) {
    model_dialog("Delaunay: not enough memory for %d vertices; nothing was changed.", total);
    return;
  }
  if (made == 0) {
    if (message)
      model_dialog("%s", message);
    else
      model_message("delaunay cancelled");
    return;
  }

  QBObject *target = one_object ? vertices[0]->owner : qb_new_object();
  listitem *added = nullptr;
  for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
    Vertex *corner[3];
    for (int k = 0; k < 3; k++) {
      Vertex *v = vertices[(size_t)triangles[t + (size_t)k]];
      corner[k] = one_object ? v : object_add_new_vertex_reuse(target, v);
    }
    Surface *s = qb_object_add_triangle(target, corner[0], corner[1], corner[2]);
    if (one_object) list_add_item_head(&added, s);
  }
  object_calc_normals_force(target);
  if (!one_object) {
    if (!add_undoable_world_add_object("create mesh", target)) object_free(target);
  } else if (!add_undoable("create mesh", new UndoableAddSurfaces(added, 0))) {
    // Not recorded: the triangles go again, the object as it was.
    object_remove_surfaces(target, added);
    for (listitem *l = added; l; l = l->next) surface_free(static_cast<Surface *>(l->data));
    object_calc_normals_force(target);
  }
  list_free(&added);
  model_feedback.redraw_all();
  if (!one_object)
    model_dialog(
        "A new object containing copies of the selected vertices was created\nbecause all of the selected vertices "
        "were not owned by the same object");
}
