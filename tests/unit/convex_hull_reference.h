// The incremental 3D hull written the plain way, for the tests to compare
// the builder with: circular doubly linked lists of vertices, edges and
// faces (a new record goes right after the head), every face tested against
// every point being added, on-hull flags set from every edge after each
// point. Slow (every point against every face) but with nothing to get out
// of step: the builder must give the same faces in the same order.
#ifndef QUIB_TESTS_CONVEX_HULL_REFERENCE_H
#define QUIB_TESTS_CONVEX_HULL_REFERENCE_H

#include <deque>
#include <vector>

#include "shapes/convex_hull.h"

namespace hull_reference {

// Grows a convex hull from a first tetrahedron, one point at a time. For each point, add marks the
// faces it sees and the edges between two such faces, cone raises a new face on each border edge,
// and clean_up swaps the new faces in and unlinks what was marked. These steps communicate through
// fields of the records, so clean_up has to follow each add before the next point. Records live in
// deques and stay allocated after unlinking. List order decides the order of the result.
struct Edge;
struct Face;

struct Vertex {
  int index = 0;
  // The edge from this vertex to the point being added, shared by the two cone faces that meet
  // there; null between points.
  Edge *duplicate = nullptr;
  bool onhull = false, processed = false;
  Vertex *next = nullptr, *prev = nullptr;
};

struct Edge {
  Face *adjface[2] = {nullptr, nullptr};
  Vertex *endpts[2] = {nullptr, nullptr};
  Face *newface = nullptr;
  bool remove = false;
  Edge *next = nullptr, *prev = nullptr;
};

struct Face {
  Edge *edge[3] = {nullptr, nullptr, nullptr};
  Vertex *vertex[3] = {nullptr, nullptr, nullptr};
  bool visible = false;
  Face *next = nullptr, *prev = nullptr;
};

// A new record goes right after the head, or becomes the head.
template <typename T>
void insert(T *&head, T *r) {
  // Inserting 0, 1, 2, 3 into an empty list gives the order 0, 3, 2, 1 from the head.
  if (head) {
    r->next = head->next;
    r->prev = head;
    head->next->prev = r;
    head->next = r;
  } else {
    head = r;
    r->next = r->prev = r;
  }
}

// Unlinks a record; the head passes to the next one.
template <typename T>
void unlink(T *&head, T *r) {
  if (head == head->next) {
    head = nullptr;
    return;
  }
  if (r == head) head = head->next;
  r->next->prev = r->prev;
  r->prev->next = r->next;
}

// Good for one run: the lists are not reset, and the points are held by reference, so they must
// outlive the object.
class Hull {
 public:
  explicit Hull(const std::vector<HullPoint> &points) : p(points) {}

  // 1 and the faces from the head of the face list, or 0.
  int run(std::vector<HullTriangle> *out) {
    out->clear();
    for (int i = 0; i < (int)p.size(); i++) {
      Vertex *v = &vertex_store.emplace_back();
      v->index = i;
      insert(vertices, v);
    }
    if (!tetrahedron()) return 0;
    Vertex *v = vertices;
    do {
      Vertex *next = v->next;
      if (!v->processed) {
        v->processed = true;
        add(v);
        // Takes next by address: the vertex it names may be a tetrahedron corner that this point
        // buries, and clean_up then moves it to the following one.
        clean_up(&next);
      }
      v = next;
    } while (v != vertices);
    Face *f = faces;
    do {
      out->push_back({f->vertex[0]->index, f->vertex[1]->index, f->vertex[2]->index});
      f = f->next;
    } while (f != faces);
    return 1;
  }

 private:
  const std::vector<HullPoint> &p;
  std::deque<Vertex> vertex_store;
  std::deque<Edge> edge_store;
  std::deque<Face> face_store;
  Vertex *vertices = nullptr;
  Edge *edges = nullptr;
  Face *faces = nullptr;

  int sign(const Face *f, const Vertex *v) const {
    return convex_hull_volume_sign(p[(size_t)f->vertex[0]->index], p[(size_t)f->vertex[1]->index],
                                   p[(size_t)f->vertex[2]->index], p[(size_t)v->index]);
  }

  bool collinear(const Vertex *a, const Vertex *b, const Vertex *c) const {
    const HullPoint &A = p[(size_t)a->index], &B = p[(size_t)b->index], &C = p[(size_t)c->index];
    using W = __int128;
    // All three components of the cross product must vanish, which also holds for repeated points.
    // The products are widened against overflow.
    return (W)(B[1] - A[1]) * (C[2] - A[2]) == (W)(B[2] - A[2]) * (C[1] - A[1]) &&
           (W)(B[2] - A[2]) * (C[0] - A[0]) == (W)(C[2] - A[2]) * (B[0] - A[0]) &&
           (W)(B[1] - A[1]) * (C[0] - A[0]) == (W)(C[1] - A[1]) * (B[0] - A[0]);
  }

  Edge *make_edge() {
    Edge *e = &edge_store.emplace_back();
    insert(edges, e);
    return e;
  }

  Face *make_face() {
    Face *f = &face_store.emplace_back();
    insert(faces, f);
    return f;
  }

  // Finds three neighbours in the list that are not collinear, then the first later point off
  // their plane; false with fewer than three points or when either search finds nothing.
  bool tetrahedron() {
    if (p.size() < 3) return false;
    Vertex *a0 = vertices;
    while (collinear(a0, a0->next, a0->next->next)) {
      a0 = a0->next;
      if (a0->next == vertices) return false;
    }
    Vertex *a1 = a0->next, *a2 = a1->next;
    a0->processed = a1->processed = a2->processed = true;
    Edge *e0 = make_edge(), *e1 = make_edge(), *e2 = make_edge();
    e0->endpts[0] = a0, e0->endpts[1] = a1;
    e1->endpts[0] = a1, e1->endpts[1] = a2;
    e2->endpts[0] = a2, e2->endpts[1] = a0;
    Face *f = make_face();
    f->edge[0] = e0, f->edge[1] = e1, f->edge[2] = e2;
    f->vertex[0] = a0, f->vertex[1] = a1, f->vertex[2] = a2;
    e0->adjface[0] = e1->adjface[0] = e2->adjface[0] = f;
    Vertex *apex = a2->next;
    int s;
    for (;; apex = apex->next) {
      if (apex == a0) return false;
      if ((s = sign(f, apex)) != 0) break;
    }
    apex->processed = true;
    // A positive sign means the apex sees the base. Reversing a0, a1, a2 to a0, a2, a1 turns the
    // base away from it, and the cones take their winding from the base.
    if (s > 0) {
      std::swap(f->vertex[1], f->vertex[2]);
      std::swap(f->edge[1], f->edge[2]);
    }
    // The cones share their sides through duplicate: the first makes two edges, the second one,
    // the third none, giving six edges and four faces in all.
    e0->adjface[1] = cone(e0, apex);
    e1->adjface[1] = cone(e1, apex);
    e2->adjface[1] = cone(e2, apex);
    Vertex *unused = nullptr;
    clean_up(&unused);
    return true;
  }

  void add(Vertex *q) {
    bool seen = false;
    Face *f = faces;
    do {
      // A point in the plane of a face has sign 0 and does not see it.
      if (sign(f, q) > 0) f->visible = seen = true;
      f = f->next;
    } while (f != faces);
    if (!seen) {
      q->onhull = false;
      return;
    }
    Edge *e = edges;
    do {
      // Read before cone runs, which inserts new edges right after the head; from the head itself,
      // e->next would then lead into them.
      Edge *next = e->next;
      const bool v0 = e->adjface[0]->visible, v1 = e->adjface[1] && e->adjface[1]->visible;
      if (v0 && v1)
        e->remove = true;
      else if (v0 || v1)
        e->newface = cone(e, q);
      e = next;
    } while (e != edges);
  }

  Face *cone(Edge *e, Vertex *q) {
    Edge *new_edge[2];
    for (int k = 0; k < 2; k++) {
      new_edge[k] = e->endpts[k]->duplicate;
      if (!new_edge[k]) {
        new_edge[k] = make_edge();
        new_edge[k]->endpts[0] = e->endpts[k];
        new_edge[k]->endpts[1] = q;
        e->endpts[k]->duplicate = new_edge[k];
      }
    }
    Face *f = make_face();
    // The face that stays beside e. Two faces sharing an edge run along it in opposite directions,
    // so if g goes from endpts[1] to endpts[0], f goes from endpts[0] to endpts[1].
    Face *g = !e->adjface[1] ? e->adjface[0] : e->adjface[0]->visible ? e->adjface[1] : e->adjface[0];
    int k = 0;
    while (g->vertex[k] != e->endpts[1]) k++;
    if (g->vertex[(k + 1) % 3] == e->endpts[0]) {
      f->vertex[0] = e->endpts[0], f->vertex[1] = e->endpts[1];
      f->edge[0] = e, f->edge[1] = new_edge[1], f->edge[2] = new_edge[0];
    } else {
      f->vertex[0] = e->endpts[1], f->vertex[1] = e->endpts[0];
      f->edge[0] = e, f->edge[1] = new_edge[0], f->edge[2] = new_edge[1];
    }
    f->vertex[2] = q;
    for (Edge *x : new_edge) {
      if (!x->adjface[0])
        x->adjface[0] = f;
      else if (!x->adjface[1])
        x->adjface[1] = f;
    }
    return f;
  }

  // Edges go first, since they read the visible flags of their old faces; vertices go last, since
  // onhull is set from the edges that remain.
  void clean_up(Vertex **next) {
    Edge *e = edges;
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
    while (edges && edges->remove) unlink(edges, edges);
    for (e = edges->next; e != edges;) {
      Edge *after = e->next;
      if (e->remove) unlink(edges, e);
      e = after;
    }
    while (faces && faces->visible) unlink(faces, faces);
    for (Face *f = faces->next; f != faces;) {
      Face *after = f->next;
      if (f->visible) unlink(faces, f);
      f = after;
    }
    e = edges;
    do {
      e->endpts[0]->onhull = e->endpts[1]->onhull = true;
      e = e->next;
    } while (e != edges);
    // The processed test spares points still waiting their turn, which have no edges yet.
    while (vertices && vertices->processed && !vertices->onhull) {
      if (vertices == *next) *next = vertices->next;
      unlink(vertices, vertices);
    }
    for (Vertex *v = vertices->next; v != vertices;) {
      Vertex *after = v->next;
      if (v->processed && !v->onhull) {
        if (v == *next) *next = after;
        unlink(vertices, v);
      }
      v = after;
    }
    Vertex *v = vertices;
    do {
      // A leftover duplicate would make cone reuse an edge leading to the previous point.
      v->duplicate = nullptr;
      v->onhull = false;
      v = v->next;
    } while (v != vertices);
  }
};

}  // namespace hull_reference

#endif
