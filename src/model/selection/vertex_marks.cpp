// The scratch mark on vertices over object trees: setting it, and finding
// surfaces and vertices through it.
#include "quib/vertex_marks.h"

#include <vector>

#include "model/selection/selection_walk.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/vertex.h"

namespace {

// One marked corner is enough and the scan stops there; a surface without corners gives false.
bool uses_marked_vertex(Surface *s) {
  for (listitem *c = s->svlist; c; c = c->next)
    if (vertex_is_marked(static_cast<SVertex *>(c->data)->vertex)) return true;
  return false;
}

bool uses_selected_vertex(Surface *s) {
  for (listitem *c = s->svlist; c; c = c->next)
    if (vertex_is_selected(static_cast<SVertex *>(c->data)->vertex)) return true;
  return false;
}

// Each object's own vertices are cleared before its surfaces set marks, so marks from an earlier
// use do not show through. A vertex shared by a selected and an unselected surface ends up marked
// whichever of the two kinds is asked for.
void mark_vertices_of_surfaces(QBObject *object, bool selected) {
  walk_tree(object, [&](QBObject *o) {
    for (listitem *l = o->geom.vertexlist; l; l = l->next) vertex_set_mark(static_cast<Vertex *>(l->data), 0);
    for (listitem *l = o->geom.surfacelist; l; l = l->next) {
      Surface *s = static_cast<Surface *>(l->data);
      if (surface_is_selected(s) != selected) continue;
      for (listitem *c = s->svlist; c; c = c->next) vertex_set_mark(static_cast<SVertex *>(c->data)->vertex, 1);
    }
  });
}

}  // namespace

// Only the low bit of value counts: 1 and 3 set the mark, 0 and 2 clear it.
void object_vertices_mark(QBObject *object, int value) {
  walk_tree(object, [&](QBObject *o) {
    for (listitem *l = o->geom.vertexlist; l; l = l->next) vertex_set_mark(static_cast<Vertex *>(l->data), value & 1);
  });
}

// Reaches the vertices through surface corners, so a vertex that no surface uses keeps the mark it
// had.
void object_mark_referenced_vertices(QBObject *object, int value) {
  walk_tree(object, [&](QBObject *o) {
    for (listitem *l = o->geom.surfacelist; l; l = l->next)
      for (listitem *c = static_cast<Surface *>(l->data)->svlist; c; c = c->next)
        vertex_set_mark(static_cast<SVertex *>(c->data)->vertex, value & 1);
  });
}

void object_mark_vertices_of_selected_surfaces(QBObject *object) { mark_vertices_of_surfaces(object, true); }
void object_mark_vertices_of_unselected_surfaces(QBObject *object) { mark_vertices_of_surfaces(object, false); }

// Surfaces go in front of whatever *list already holds, so the caller must initialise it, and they
// come out in reverse walk order.
void object_get_surfaces_part_marked(QBObject *object, listitem **list) {
  walk_tree(object, [&](QBObject *o) {
    for (listitem *l = o->geom.surfacelist; l; l = l->next)
      if (uses_marked_vertex(static_cast<Surface *>(l->data))) list_add_item_head(list, l->data);
  });
}

// Tests the selection flag directly and so leaves the scratch marks alone.
void find_surfaces_with_selected_vertex(QBObject *object, listitem **list) {
  walk_tree(object, [&](QBObject *o) {
    for (listitem *l = o->geom.surfacelist; l; l = l->next)
      if (uses_selected_vertex(static_cast<Surface *>(l->data))) list_add_item_head(list, l->data);
  });
}

// Overwrites the marks of the whole world and leaves them set on the vertices of the given
// corners. A surface that uses two of those vertices is still listed once, because the search goes
// surface by surface.
listitem *find_surfaces_of_svertexlist(listitem *corners) {
  QBObject *world = qb_get_world();
  object_vertices_mark(world, 0);
  for (listitem *c = corners; c; c = c->next) {
    SVertex *corner = static_cast<SVertex *>(c->data);
    if (corner && corner->vertex) vertex_set_mark(corner->vertex, 1);
  }
  listitem *result = nullptr;
  object_get_surfaces_part_marked(world, &result);
  return result;
}

listitem *find_vertices_of_selected_surfaces(void) {
  if (qb_get_select_mode() != SELECT_MODE_SURFACE) {
    selection_console("find_vertices_of_selected_surfaces not called in surface mode\n");
    return nullptr;
  }
  QBObject *world = qb_get_world();
  object_mark_vertices_of_selected_surfaces(world);
  listitem *result = nullptr;
  // Going through the vertex lists instead of the corners lists a vertex shared by several
  // selected surfaces only once.
  walk_tree(world, [&](QBObject *o) {
    for (listitem *l = o->geom.vertexlist; l; l = l->next)
      if (vertex_is_marked(static_cast<Vertex *>(l->data))) list_add_item_head(&result, l->data);
  });
  return result;
}
