// Lists of surfaces: freeing, numbering, hiding, and what they use.
#include <cstdint>
#include <cstdio>
#include <unordered_set>

#include "model/geometry_store.h"
#include "quib/edge.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/vertex.h"

void qb_surfacelist_free(listitem **list) { geom_free_lists(list, nullptr); }

// Frees the surfaces but not the array, whose entries are dangling afterwards.
int qb_surfacearray_free(QBArray *array) {
  int n = 0;
  for (void **s = array->begin; s != array->end; s++, n++) surface_free((Surface *)*s);
  return n;
}

// Numbers the surfaces from 0 in list order and returns how many there were.
int qb_surfacelist_set_indexes(listitem *list) {
  int i = 0;
  for (listitem *l = list; l; l = l->next) ((Surface *)l->data)->index = i++;
  return i;
}

int qb_surfacelist_set_hidden(listitem *list, int hidden) {
  int n = 0;
  for (listitem *l = list; l; l = l->next, n++) qb_surface_set_hidden((Surface *)l->data, hidden);
  return n;
}

void qb_unhide_all_surfaces(QBObject *object) {
  qb_surfacelist_set_hidden(object->geom.surfacelist, 0);
  for (listitem *k = object->children; k; k = k->next)
    qb_unhide_all_surfaces((QBObject *)k->data);
}

// Colours come in order of first use, each once. The number itself is stored in the data pointer,
// so the items must not be freed or dereferenced.
listitem *qb_surfacelist_get_cols_used(listitem *list) {
  listitem *cols = nullptr, *tail = nullptr;
  std::unordered_set<int> seen;
  for (listitem *l = list; l; l = l->next) {
    int col = ((Surface *)l->data)->col;
    if (seen.insert(col).second) tail = list_add_item_fast(&cols, tail, (void *)(intptr_t)col);
  }
  return cols;
}

// Adding at the head gives the matches in reverse order of the input.
listitem *qb_surfacelist_get_surfaces_with_col(listitem *list, int col) {
  listitem *out = nullptr;
  for (listitem *l = list; l; l = l->next)
    if (((Surface *)l->data)->col == col) list_add_item_head(&out, l->data);
  return out;
}

// Owners appear once each, in order of first use; surfaces without an owner add a single null
// item.
listitem *qb_surfacelist_get_objects(listitem *list) {
  listitem *out = nullptr, *tail = nullptr;
  std::unordered_set<QBObject *> seen;
  for (listitem *l = list; l; l = l->next) {
    QBObject *o = ((Surface *)l->data)->owner;
    if (seen.insert(o).second) tail = list_add_item_fast(&out, tail, o);
  }
  return out;
}

static void clear_vertex_marks(QBObject *object) {
  for (listitem *l = object->geom.vertexlist; l; l = l->next)
    ((Vertex *)l->data)->flags &= ~VERTEX_MARKED;
  for (listitem *k = object->children; k; k = k->next) clear_vertex_marks((QBObject *)k->data);
}

// Uses the vertex marks to list a shared vertex once. Old marks must be cleared over the whole
// world first, or vertices left marked by earlier work would be picked up. The new marks stay set
// on return.
listitem *qb_surfacelist_get_vertices(listitem *list) {
  QBObject *world = qb_get_world();
  if (world) clear_vertex_marks(world);
  for (listitem *l = list; l; l = l->next)
    for (listitem *c = ((Surface *)l->data)->svlist; c; c = c->next)
      ((SVertex *)c->data)->vertex->flags |= VERTEX_MARKED;
  listitem *out = nullptr;
  if (world) object_get_marked_vertices(world, &out);
  return out;
}

void selected_surfaces_delete_with_vertices(void) {
  listitem *list = find_selected_whole_surfaces();
  surfacelist_delete_with_vertices(list);
  // The surfaces are already freed, so only the list nodes may be released here.
  list_free(&list);
}

// Works in two passes, as a vertex can be judged only after all listed surfaces are gone. Two
// triangles sharing an edge gather 4 vertices; if a third, unlisted triangle uses 2 of them, those
// 2 stay. The caller's list keeps its nodes, but they point to freed surfaces. A surface without
// an owner is skipped and not freed.
void surfacelist_delete_with_vertices(listitem *list) {
  listitem *gathered = nullptr, *tail = nullptr;
  std::unordered_set<Vertex *> seen;
  for (listitem *l = list; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    if (!qb_surface_is_live(s)) continue;  // listed twice: already freed
    QBObject *owner = s->owner;
    if (!owner) continue;
    // The vertices must be gathered now, because freeing the surface takes its corner list along.
    // The set keeps each vertex to one entry, so none is deleted twice.
    for (listitem *c = s->svlist; c; c = c->next) {
      Vertex *v = ((SVertex *)c->data)->vertex;
      if (seen.insert(v).second) tail = list_add_item_fast(&gathered, tail, v);
    }
    object_remove_surface(owner, s);
    surface_free(s);
  }
  for (listitem *l = gathered; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    if (!v->owner) {
      std::printf("vertex %p not found in whole world!\n", (void *)v);
      continue;
    }
    if (!qb_vertex_is_used_by_surface(v)) object_delete_vertex(v->owner, v);
  }
  list_free(&gathered);
}
