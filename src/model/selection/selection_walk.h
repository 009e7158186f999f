// Walks over the scene used by the selection code: objects in walk order
// (the world first, then its descendants depth first in children order), and
// collectors that gather selected items into flat arrays before they become
// lists, so that big selections cost one pass and no per-item search.
#ifndef QUIB_MODEL_SELECTION_WALK_H
#define QUIB_MODEL_SELECTION_WALK_H

#include <vector>

#include "quib/list.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/vertex.h"

// Calls f(object) for the object and every descendant, depth first.
template <typename F>
void walk_tree(QBObject *object, F &&f) {
  if (!object) return;
  f(object);
  for (listitem *k = object->children; k; k = k->next) walk_tree(static_cast<QBObject *>(k->data), f);
}

inline bool object_is_selected_flag(const QBObject *o) { return (o->flags & OBJECT_SELECTED) != 0; }
inline bool vertex_is_selected(const Vertex *v) { return (v->flags & VERTEX_SELECTED) != 0; }
inline bool surface_is_selected(const Surface *s) { return (s->flags & SURFACE_SELECTED) != 0; }
inline bool vertex_is_marked(const Vertex *v) { return (v->flags & VERTEX_MARKED) != 0; }
inline void vertex_set_mark(Vertex *v, int on) {
  if (on)
    v->flags |= VERTEX_MARKED;
  else
    v->flags &= ~VERTEX_MARKED;
}
// Vertex and surface mode: calls vertex(v) once for every vertex of the
// object the selection covers (its selected vertices; the vertices of its
// selected surfaces, a vertex shared by several of them once, through the
// vertex marks, which are left on the vertices not covered); returns how
// many. Other modes: nothing, 0.
template <typename V>
int each_covered_vertex(QBObject *object, int mode, V vertex) {
  int covered = 0;
  if (mode == SELECT_MODE_VERTEX) {
    for (listitem *l = object->geom.vertexlist; l; l = l->next) {
      Vertex *v = static_cast<Vertex *>(l->data);
      if (v->flags & VERTEX_SELECTED) {
        vertex(v);
        covered++;
      }
    }
  } else if (mode == SELECT_MODE_SURFACE) {
    for (listitem *l = object->geom.vertexlist; l; l = l->next) static_cast<Vertex *>(l->data)->flags |= VERTEX_MARKED;
    for (listitem *l = object->geom.surfacelist; l; l = l->next) {
      Surface *s = static_cast<Surface *>(l->data);
      if (!(s->flags & SURFACE_SELECTED)) continue;
      for (listitem *c = s->svlist; c; c = c->next) {
        Vertex *v = static_cast<SVertex *>(c->data)->vertex;
        if (!(v->flags & VERTEX_MARKED)) continue;
        v->flags &= ~VERTEX_MARKED;
        vertex(v);
        covered++;
      }
    }
  }
  return covered;
}

// Visible and not locked: what the object-level selection functions accept.
inline bool object_is_pickable(const QBObject *o) {
  return (o->flags & OBJECT_VISIBLE) && !(o->flags & OBJECT_LOCKED);
}

// A new list of the items, in the array's order (appended) ...
listitem *list_from_array(const std::vector<void *> &items);
// ... or in the reverse of it (as if each had been prepended).
listitem *list_from_array_reversed(const std::vector<void *> &items);

// Selected items of the world's tree, in walk order.
void collect_selected_vertices(std::vector<void *> &out);
void collect_selected_surfaces(std::vector<void *> &out);
void collect_selected_objects(std::vector<void *> &out);

// Sets or clears the selection record's count fields directly (for the
// snapshot restore, which knows the exact marks to put back).
struct QBSelection;
QBSelection *selection_record(void);
// Sets the select mode without a step, a conversion or the interface call.
void selection_set_mode_raw(int mode);

// The console diagnostics of the selection (always printed, as the
// program's console lines are).
void selection_console(const char *format, ...) __attribute__((format(printf, 1, 2)));

#endif
