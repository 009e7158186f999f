// Reversing the facing of surfaces: all whole selected surfaces, a random
// half of them, or every surface connected to one seed so that it faces the
// way the seed does (a breadth-first walk over the object's edges).
#include <cstdlib>
#include <vector>

#include "edit/operation.h"
#include "model/feedback.h"
#include "quib/edge.h"
#include "quib/messages.h"
#include "quib/normals.h"
#include "quib/subdivision.h"
#include "quib/surface_arrange.h"
#include "quib/vertex.h"

void surface_reverse_normal_and_edges(Surface *surface) {
  list_reverse(&surface->svlist);
  surface->flags |= SURFACE_NORMAL_DIRTY;
  surface_set_vertices_dirty(surface, 1);
  listitem *first = surface->svlist;
  if (!first) return;
  QBEdge_t *first_edge = static_cast<SVertex *>(first->data)->edge;
  for (listitem *c = first; c; c = c->next) {
    SVertex *corner = static_cast<SVertex *>(c->data);
    corner->edge = c->next ? static_cast<SVertex *>(c->next->data)->edge : first_edge;
  }
}

// Reverses each listed surface and refreshes what depends on the facing.
static void reverse_all(listitem *surfaces) {
  for (listitem *l = surfaces; l; l = l->next) surface_reverse_normal(static_cast<Surface *>(l->data));
  edit_refresh_surface_owners(surfaces);
  model_feedback.redraw_all();
}

// ---- Flip the whole selected surfaces ----

UndoableFlipNormals::UndoableFlipNormals() : surfaces(nullptr), filled(0) {}

UndoableFlipNormals::~UndoableFlipNormals() { list_free(&surfaces); }

void UndoableFlipNormals::execute() {
  if (!filled) {
    surfaces = qb_selection_get_whole_surfaces_all();
    filled = 1;
  }
  if (!surfaces) {
    model_message("flip normals: no whole surfaces selected");
    abort();
    return;
  }
  reverse_all(surfaces);
  model_message("flip normals done");
  model_feedback.status();
}

// The surfaces reversed by execute, whatever is selected now.
void UndoableFlipNormals::undo() {
  reverse_all(surfaces);
  model_message("flip normals done");
  model_feedback.status();
}

int selected_flip_surface_normals(void) {
  model_message("flip normals...");
  return add_undoable("flip normals", new UndoableFlipNormals());
}

// ---- Flip a listed set (the random half) ----

UndoableFlipNormals2::UndoableFlipNormals2(listitem *list) : surfaces(list_clone(list)) {}

UndoableFlipNormals2::~UndoableFlipNormals2() { list_free(&surfaces); }

void UndoableFlipNormals2::execute() {
  if (!surfaces) {
    model_message("flip normals: no whole surfaces selected");
    abort();
    return;
  }
  reverse_all(surfaces);
  model_message("normals flipped");
  model_feedback.status();
}

void UndoableFlipNormals2::undo() { execute(); }

void selected_randomize_surface_normals(void) {
  model_message("randomize normals...");
  listitem *whole = qb_selection_get_whole_surfaces_all();
  listitem *chosen = nullptr;
  for (listitem *l = whole; l; l = l->next)
    if (std::rand() % 100 < 50) list_add_item_head(&chosen, l->data);
  list_free(&whole);
  add_undoable("randomize normals", new UndoableFlipNormals2(chosen));
  list_free(&chosen);
}

// ---- Orient the surfaces connected to a seed ----

UndoableUnifyNormals::UndoableUnifyNormals(Surface *s) : reversed(nullptr), seed(s) {}

UndoableUnifyNormals::~UndoableUnifyNormals() { list_free(&reversed); }

// True when the surface has a corner at s immediately followed by one at t
// (the last corner followed by the first included).
static bool runs_from_to(Surface *surface, Vertex *s, Vertex *t) {
  for (listitem *c = surface->svlist; c; c = c->next) {
    if (static_cast<SVertex *>(c->data)->vertex != s) continue;
    listitem *next = c->next ? c->next : surface->svlist;
    if (static_cast<SVertex *>(next->data)->vertex == t) return true;
  }
  return false;
}

// A surface is oriented when the walk first reaches it (and marked then):
// it is reversed when it runs the shared edge the same way as the surface
// it was reached from, and never turned again. On a surface that cannot be
// oriented (a Moebius strip) the last edge met stays inconsistent.
void UndoableUnifyNormals::execute() {
  QBObject *object = seed->owner;
  const int total = object->geom.numsurface;
  EditProgress progress(this, total, nullptr);
  model_message("Unifying normals on %d surfaces...", total);
  for (listitem *l = object->geom.surfacelist; l; l = l->next) static_cast<Surface *>(l->data)->flags &= ~SURFACE_MARKED;
  QBArray *edges = qb_object_get_edge_array(object);
  std::vector<Surface *> frontier{seed}, next;
  seed->flags |= SURFACE_MARKED;
  int visited = 0;
  bool cancelled = false;
  while (!frontier.empty() && !cancelled) {
    next.clear();
    for (Surface *s : frontier) {
      for (listitem *c = s->svlist; c; c = c->next) {
        SVertex *corner = static_cast<SVertex *>(c->data);
        QBEdge_t *edge = corner->edge;
        if (!edge || edge->num_surfaces < 2) continue;
        Vertex *from = corner->vertex;
        listitem *after = c->next ? c->next : s->svlist;
        Vertex *to = static_cast<SVertex *>(after->data)->vertex;
        for (listitem *o = edge->surfaces; o; o = o->next) {
          Surface *other = static_cast<Surface *>(o->data);
          if (other == s || (other->flags & SURFACE_MARKED)) continue;
          other->flags |= SURFACE_MARKED;
          if (runs_from_to(other, from, to)) {
            surface_reverse_normal_and_edges(other);
            list_add_item_head(&reversed, other);
          }
          next.push_back(other);
        }
      }
      if (progress.cancelled(++visited)) {
        cancelled = true;
        break;
      }
    }
    frontier.swap(next);
  }
  for (listitem *l = object->geom.surfacelist; l; l = l->next) static_cast<Surface *>(l->data)->flags &= ~SURFACE_MARKED;
  qb_edgearray_free(edges);
  if (cancelled) {
    for (listitem *l = reversed; l; l = l->next) surface_reverse_normal(static_cast<Surface *>(l->data));
    list_free(&reversed);
  }
  if (4 * list_count(reversed) > total) qb_object_dirty_all_normals(object);
  qb_object_dirty_subdivisions(object);
  qb_object_refresh(object);
  model_feedback.redraw_all();
  if (cancelled) {
    model_message("orient normals: cancelled");
    abort();
    return;
  }
  model_message("surfaces flipped: %d", list_count(reversed));
}

void UndoableUnifyNormals::undo() {
  if (!reversed) {
    model_message("no whole surfaces selected");
    return;
  }
  reverse_all(reversed);
  model_message("normals flipped");
  model_feedback.status();
}

void UndoableUnifyNormals::redo() { undo(); }

void selected_surface_orient_adjacent(void) {
  listitem *selected = qb_selection_get_surfaces();
  Surface *seed = list_count(selected) == 1 ? static_cast<Surface *>(selected->data) : nullptr;
  list_free(&selected);
  if (!seed) {
    model_dialog(
        "orient normals: select only one surface.  All connected surfaces will be oriented (if needed) to match "
        "the facing direction of that surface");
    return;
  }
  add_undoable("Unify Normals", new UndoableUnifyNormals(seed));
}
