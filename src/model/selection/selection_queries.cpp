// What is selected: the query functions that hand out new lists of selected
// or covered items, and the collectors they share.
#include <algorithm>
#include <vector>

#include "model/selection/selection_walk.h"
#include "quib/hierarchy.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/vertex.h"
#include "quib/vertex_marks.h"

// Answers what is selected by walking the object tree, gathering matching items into a vector and
// turning that into a new linked list. The unordered queries mostly return the reverse of walk
// order, while the ordered ones sort by the selection order number kept on each item. Several
// queries branch on the current select mode, since the same question means different items in each
// mode. The lists point at the model's own items, so a caller frees the list nodes and not what
// they hold.
listitem *list_from_array(const std::vector<void *> &items) {
  listitem *list = nullptr, *tail = nullptr;
  for (void *item : items) tail = list_add_item_fast(&list, tail, item);
  return list;
}

// Gives the order that prepending each item in turn would give, without touching the source
// vector.
listitem *list_from_array_reversed(const std::vector<void *> &items) {
  listitem *list = nullptr, *tail = nullptr;
  for (auto it = items.rbegin(); it != items.rend(); ++it) tail = list_add_item_fast(&list, tail, *it);
  return list;
}

// Appends to out without clearing it, so the caller decides whether to start empty. Items come in
// walk order, and within an object in the order of its vertex list.
void collect_selected_vertices(std::vector<void *> &out) {
  walk_tree(qb_get_world(), [&](QBObject *o) {
    for (listitem *l = o->geom.vertexlist; l; l = l->next)
      if (vertex_is_selected(static_cast<Vertex *>(l->data))) out.push_back(l->data);
  });
}

void collect_selected_surfaces(std::vector<void *> &out) {
  walk_tree(qb_get_world(), [&](QBObject *o) {
    for (listitem *l = o->geom.surfacelist; l; l = l->next)
      if (surface_is_selected(static_cast<Surface *>(l->data))) out.push_back(l->data);
  });
}

void collect_selected_objects(std::vector<void *> &out) {
  walk_tree(qb_get_world(), [&](QBObject *o) {
    if (object_is_selected_flag(o)) out.push_back(o);
  });
}

// Every item must be a QBObject, as the comparison casts without checking. The sort is stable, so
// objects with equal order numbers keep the order the caller passed in. The vector is a copy,
// which leaves the caller's own order alone.
static listitem *sorted_by_order(std::vector<void *> items) {
  std::stable_sort(items.begin(), items.end(), [](void *a, void *b) {
    return static_cast<QBObject *>(a)->selection_order < static_cast<QBObject *>(b)->selection_order;
  });
  return list_from_array(items);
}

listitem *qb_selection_get_vertices(void) {
  std::vector<void *> found;
  collect_selected_vertices(found);
  return list_from_array_reversed(found);
}

listitem *qb_selection_get_vertices_ordered(void) {
  std::vector<void *> found;
  collect_selected_vertices(found);
  // Prepended order, then a stable sort by the 16-bit order number.
  std::reverse(found.begin(), found.end());
  // Ties keep the reversed order: walked as A, B, C with order numbers 3, 1, 3, the vertices come
  // out as B, C, A.
  std::stable_sort(found.begin(), found.end(), [](void *a, void *b) {
    return static_cast<Vertex *>(a)->selection_order < static_cast<Vertex *>(b)->selection_order;
  });
  return list_from_array(found);
}

listitem *qb_selection_get_surfaces(void) {
  std::vector<void *> found;
  collect_selected_surfaces(found);
  return list_from_array_reversed(found);
}

listitem *qb_selection_get_objects(void) {
  std::vector<void *> found;
  collect_selected_objects(found);
  return list_from_array_reversed(found);
}

listitem *qb_selection_get_objects_ordered(void) {
  std::vector<void *> found;
  collect_selected_objects(found);
  // Reversed before the stable sort, so that objects sharing an order number come out last found
  // first, as in the unordered query.
  std::reverse(found.begin(), found.end());
  debugf("selected objects to be merged %d\n", (int)found.size());
  return sorted_by_order(found);
}

// Looks only at the world's direct children. An object selected deeper in the tree is not a group
// and is left out.
static void collect_groups(std::vector<void *> &out) {
  QBObject *world = qb_get_world();
  if (!world) return;
  for (listitem *k = world->children; k; k = k->next)
    if (object_is_selected_flag(static_cast<QBObject *>(k->data))) out.push_back(k->data);
}

// Groups keep the order of the world's child list; unlike the object query, this one doesn't
// reverse.
listitem *qb_selection_get_groups(void) {
  std::vector<void *> found;
  collect_groups(found);
  return list_from_array(found);
}

listitem *qb_selection_get_groups_ordered(void) {
  std::vector<void *> found;
  collect_groups(found);
  return sorted_by_order(found);
}

// Selection is handed down: once an object is flagged, everything below it is covered, flagged or
// not. The type test applies to each object by itself, so a covered parent of another type is
// skipped while its children are still visited.
static void collect_poly_under(QBObject *o, bool under_selected, std::vector<void *> &out) {
  bool covered = under_selected || object_is_selected_flag(o);
  if (covered && o->type == OBJECT_TYPE_POLY) out.push_back(o);
  for (listitem *k = o->children; k; k = k->next)
    collect_poly_under(static_cast<QBObject *>(k->data), covered, out);
}

listitem *qb_selection_get_poly_objects(void) {
  std::vector<void *> found;
  if (qb_get_world()) collect_poly_under(qb_get_world(), false, found);
  return list_from_array_reversed(found);
}

// Stricter than the unordered version about selection: the object itself must be flagged, and a
// selected parent doesn't bring in its children. It asks for at least one vertex instead of
// testing the type.
listitem *qb_selection_get_poly_objects_ordered(void) {
  std::vector<void *> found;
  walk_tree(qb_get_world(), [&](QBObject *o) {
    if (object_is_selected_flag(o) && o->geom.numvert > 0) found.push_back(o);
  });
  std::reverse(found.begin(), found.end());
  debugf("selected poly objects to be merged %d\n", (int)found.size());
  return sorted_by_order(found);
}

// Group and object mode hand over to the plain queries, as an object there is either selected or
// not. In the other two modes one selected surface or vertex is enough to include its owner. An
// unknown mode gives an empty list.
listitem *qb_selection_get_part_selected_objects(void) {
  std::vector<void *> found;
  switch (qb_get_select_mode()) {
    case SELECT_MODE_GROUP:
      return qb_selection_get_groups();
    case SELECT_MODE_OBJECT:
      return qb_selection_get_objects();
    case SELECT_MODE_SURFACE:
      walk_tree(qb_get_world(), [&](QBObject *o) {
        for (listitem *l = o->geom.surfacelist; l; l = l->next)
          if (surface_is_selected(static_cast<Surface *>(l->data))) {
            // Stopping at the first hit adds the object once, however many of its surfaces are
            // selected, and saves scanning the rest.
            found.push_back(o);
            break;
          }
      });
      return list_from_array_reversed(found);
    case SELECT_MODE_VERTEX:
      walk_tree(qb_get_world(), [&](QBObject *o) {
        for (listitem *l = o->geom.vertexlist; l; l = l->next)
          if (vertex_is_selected(static_cast<Vertex *>(l->data))) {
            found.push_back(o);
            break;
          }
      });
      return list_from_array_reversed(found);
    default:
      return nullptr;
  }
}

// Several parts can share one top-level object, so each is added only the first time it turns up.
// The check is a linear search, which gets slow when there are very many different top-level
// objects.
listitem *qb_selection_get_part_selected_toplevel_objects(void) {
  listitem *parts = qb_selection_get_part_selected_objects();
  std::vector<void *> tops;
  for (listitem *l = parts; l; l = l->next) {
    QBObject *top = object_top_ancestor(static_cast<QBObject *>(l->data));
    if (top && std::find(tops.begin(), tops.end(), top) == tops.end()) tops.push_back(top);
  }
  // Only the intermediate list goes; the objects found through it are still in the tree.
  list_free(&parts);
  return list_from_array(tops);
}

listitem *qb_selection_get_part_selected_surfaces(void) {
  QBObject *world = qb_get_world();
  listitem *result = nullptr;
  switch (qb_get_select_mode()) {
    case SELECT_MODE_SURFACE:
      // The marking has to come before the gathering, which works from those marks. Surfaces that
      // merely share a vertex with a selected one can therefore be returned too.
      object_mark_vertices_of_selected_surfaces(world);
      object_get_surfaces_part_marked(world, &result);
      return result;
    case SELECT_MODE_VERTEX:
      find_surfaces_with_selected_vertex(world, &result);
      return result;
    default:
      selection_console("qb_selection_get_part_selected_surfaces doesn't work in this selection mode\n");
      return nullptr;
  }
}

// Every vertex (surface) of the object's tree.
static void collect_tree_vertices(QBObject *top, std::vector<void *> &out) {
  walk_tree(top, [&](QBObject *o) {
    for (listitem *l = o->geom.vertexlist; l; l = l->next) out.push_back(l->data);
  });
}

static void collect_tree_surfaces(QBObject *top, std::vector<void *> &out) {
  walk_tree(top, [&](QBObject *o) {
    for (listitem *l = o->geom.surfacelist; l; l = l->next) out.push_back(l->data);
  });
}

// Returns the vertices the selection covers in any of the four modes, even where no vertex is
// selected itself.
listitem *qb_selection_get_vertices_all(void) {
  std::vector<void *> found;
  switch (qb_get_select_mode()) {
    case SELECT_MODE_GROUP: {
      std::vector<void *> groups;
      collect_groups(groups);
      // A group stands for its whole tree, so descendants give their vertices without being
      // flagged themselves.
      for (void *g : groups) collect_tree_vertices(static_cast<QBObject *>(g), found);
      return list_from_array_reversed(found);
    }
    case SELECT_MODE_OBJECT:
      // In object mode each object answers for itself: an unflagged child of a flagged parent adds
      // nothing.
      walk_tree(qb_get_world(), [&](QBObject *o) {
        if (!object_is_selected_flag(o)) return;
        for (listitem *l = o->geom.vertexlist; l; l = l->next) found.push_back(l->data);
      });
      return list_from_array_reversed(found);
    case SELECT_MODE_SURFACE:
      return find_vertices_of_selected_surfaces();
    case SELECT_MODE_VERTEX:
      return qb_selection_get_vertices();
    default:
      return nullptr;
  }
}

// A surface without corners passes, as there is nothing to fail the test. Callers that don't want
// those have to check svlist first.
static bool all_corners_selected(Surface *s) {
  for (listitem *c = s->svlist; c; c = c->next)
    if (!vertex_is_selected(static_cast<SVertex *>(c->data)->vertex)) return false;
  return true;
}

listitem *find_selected_whole_surfaces(void) {
  std::vector<void *> found;
  switch (qb_get_select_mode()) {
    case SELECT_MODE_SURFACE:
      collect_selected_surfaces(found);
      break;
    case SELECT_MODE_VERTEX:
      walk_tree(qb_get_world(), [&](QBObject *o) {
        for (listitem *l = o->geom.surfacelist; l; l = l->next) {
          Surface *s = static_cast<Surface *>(l->data);
          // The svlist test keeps out surfaces with no corners, which would otherwise count as
          // wholly selected.
          if (s->svlist && all_corners_selected(s)) found.push_back(s);
        }
      });
      break;
    default:
      selection_console("find_selected_whole_surfaces only valid in surface or vertex select mode\n");
      return nullptr;
  }
  return list_from_array_reversed(found);
}

// The surface counterpart of the covered vertices query: whole trees in group mode, flagged
// objects alone in object mode. In vertex mode a surface counts only when all its corners are
// selected.
listitem *qb_selection_get_whole_surfaces_all(void) {
  std::vector<void *> found;
  switch (qb_get_select_mode()) {
    case SELECT_MODE_GROUP: {
      std::vector<void *> groups;
      collect_groups(groups);
      for (void *g : groups) collect_tree_surfaces(static_cast<QBObject *>(g), found);
      return list_from_array_reversed(found);
    }
    case SELECT_MODE_OBJECT:
      walk_tree(qb_get_world(), [&](QBObject *o) {
        if (!object_is_selected_flag(o)) return;
        for (listitem *l = o->geom.surfacelist; l; l = l->next) found.push_back(l->data);
      });
      return list_from_array_reversed(found);
    case SELECT_MODE_SURFACE:
    case SELECT_MODE_VERTEX:
      return find_selected_whole_surfaces();
    default:
      return nullptr;
  }
}

// Adds up the normals of the covered surfaces as they are stored, with no weighting by area, and
// normalizes the sum. Normals (1, 0, 0) and (0, 1, 0) give about (0.71, 0.71, 0). The result 1
// means that surfaces were found; without any, out is zeroed and 0 comes back.
int qb_selection_get_direction(Point3 *out) {
  listitem *surfaces = qb_selection_get_whole_surfaces_all();
  Point3 sum = {0, 0, 0};
  for (listitem *l = surfaces; l; l = l->next) {
    Surface *s = static_cast<Surface *>(l->data);
    sum.x += s->normal.x;
    sum.y += s->normal.y;
    sum.z += s->normal.z;
  }
  // Noted before the list is freed, because list_free is given the address of the head pointer.
  int any = surfaces != nullptr;
  list_free(&surfaces);
  if (!any) {
    *out = {0, 0, 0};
    return 0;
  }
  normalize_point(&sum);
  *out = sum;
  return 1;
}
