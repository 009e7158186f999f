// Optimizing objects: vertices at the same place joined, repeated corners,
// duplicate surfaces and degenerate surfaces removed, and the two commands.
//
// Both searches use hashes instead of comparing every pair: vertices by
// their exact position (the first in list order stays, as the pairwise
// search would keep it), surfaces by their sorted set of vertices.
#include "quib/optimize.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "edit/operation.h"
#include "edit/position_index.h"
#include "model/feedback.h"
#include "quib/hierarchy.h"
#include "quib/messages.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/undo_steps.h"

namespace {

int objects_removed = 0;  // by the current surface optimization

const char *name_of(QBObject *o) { return o->name ? o->name : ""; }

void mark_changed(QBObject *o) {
  o->flags |= OBJECT_CHANGED | OBJECT_EDGES_DIRTY | OBJECT_SUBDIV_DIRTY;
  qb_object_dirty_all_normals(o);
  qb_object_touch(o);
}

int optimize_vertices_of(QBObject *object) {
  if (qb_debug_mode())
    std::printf("Optimizing object '%s' %p  vertices %d, surfaces %d\n", name_of(object), (void *)object,
                object->geom.numvert, object->geom.numsurface);
  model_message("looking for duplicates in %d vertices of object %s...", object->geom.numvert, name_of(object));
  // Each duplicate's scratch link points at the vertex it joins (the first
  // at its place); the scratch links are idle again before returning.
  PositionIndex index(object);
  int removed = 0;
  for (listitem *l = object->geom.vertexlist; l; l = l->next) {
    Vertex *v = static_cast<Vertex *>(l->data);
    Vertex *first = index.find(*v);
    if (first && first != v) {
      v->scratch = first;
      removed++;
    }
  }
  if (removed) {
    for (listitem *l = object->geom.surfacelist; l; l = l->next) {
      Surface *s = static_cast<Surface *>(l->data);
      for (listitem *c = s->svlist; c; c = c->next) {
        SVertex *corner = static_cast<SVertex *>(c->data);
        if (!corner->vertex->scratch) continue;
        corner->vertex = static_cast<Vertex *>(corner->vertex->scratch);
        s->flags |= SURFACE_NORMAL_DIRTY;
      }
    }
    model_message("removing duplicates");
    // One walk unlinks and frees the duplicates.
    listitem **link = &object->geom.vertexlist;
    while (listitem *node = *link) {
      Vertex *v = static_cast<Vertex *>(node->data);
      if (!v->scratch) {
        link = &node->next;
        continue;
      }
      *link = node->next;
      myfree(node);
      v->scratch = nullptr;
      edit_forget_selected(v);
      vertex_free(v);
    }
    object->geom.numvert -= removed;
    std::printf("%d duplicate vertices removed from object %s\n", removed, name_of(object));
    mark_changed(object);
  }
  int repeats = object_optimize_surface_vertices(object);
  if (repeats) {
    std::printf("%d duplicate vertex references removed from surfaces\n", repeats);
    mark_changed(object);
  }
  for (listitem *k = object->children; k; k = k->next) removed += optimize_vertices_of(static_cast<QBObject *>(k->data));
  return removed;
}

// The distinct vertices of a surface, sorted by address.
std::vector<Vertex *> vertex_set(Surface *s) {
  std::vector<Vertex *> set;
  set.reserve(s->numvert);
  for (listitem *c = s->svlist; c; c = c->next) set.push_back(static_cast<SVertex *>(c->data)->vertex);
  std::sort(set.begin(), set.end());
  set.erase(std::unique(set.begin(), set.end()), set.end());
  return set;
}

struct SetHash {
  size_t operator()(const std::vector<Vertex *> &set) const {
    size_t h = set.size();
    for (Vertex *v : set) h = h * 0x9E3779B97F4A7C15ull + (size_t)v + (h >> 29);
    return h;
  }
};

bool is_subset(const std::vector<Vertex *> &a, const std::vector<Vertex *> &b) {
  return std::includes(b.begin(), b.end(), a.begin(), a.end());
}

// Surfaces that repeat an earlier one: same corner count and every vertex
// of the earlier one used by the later one. With distinct corners that is
// the same vertex set (a hash finds it); an earlier surface that repeats a
// vertex can match a larger set, so those few are compared one by one.
listitem *find_duplicates(QBObject *object) {
  std::unordered_set<std::vector<Vertex *>, SetHash> seen;  // of surfaces with distinct corners
  std::unordered_map<int, std::vector<std::vector<Vertex *>>> repeating;  // by corner count
  listitem *dups = nullptr;
  for (listitem *l = object->geom.surfacelist; l; l = l->next) {
    Surface *t = static_cast<Surface *>(l->data);
    std::vector<Vertex *> set = vertex_set(t);
    bool distinct = (int)set.size() == t->numvert;
    bool dup = distinct && seen.count(set);
    if (!dup) {
      auto it = repeating.find(t->numvert);
      if (it != repeating.end())
        for (const auto &earlier : it->second)
          if (is_subset(earlier, set)) {
            dup = true;
            break;
          }
    }
    if (dup) list_add_item_head(&dups, t);
    if (distinct)
      seen.insert(std::move(set));
    else
      repeating[t->numvert].push_back(std::move(set));
  }
  return dups;
}

bool is_bad(const Surface *s) { return s->numvert == 1 || (s->type == SURFACE_POLYGON && s->numvert == 2); }

void free_surfaces_of(QBObject *object, listitem **surfaces) {
  for (listitem *l = *surfaces; l; l = l->next) edit_forget_selected(static_cast<Surface *>(l->data));
  object_remove_surfaces(object, *surfaces);
  qb_surfacelist_free(surfaces);
}

int optimize_surfaces_of(QBObject *object, int *deleted) {
  *deleted = 0;
  int removed = 0;
  model_message("checking for duplicate surfaces from %d in object %s", object->geom.numsurface, name_of(object));
  listitem *dups = find_duplicates(object);
  int ndups = list_count(dups);
  model_message("removing %d duplicates", ndups);
  free_surfaces_of(object, &dups);
  removed += ndups;

  model_message("checking for bad polygons and single vertex surfaces in %d from %s", object->geom.numsurface,
                name_of(object));
  listitem *bad = nullptr;
  std::unordered_map<Vertex *, int> good_uses;
  std::vector<Vertex *> bad_vertices;
  for (listitem *l = object->geom.surfacelist; l; l = l->next) {
    Surface *s = static_cast<Surface *>(l->data);
    bool b = is_bad(s);
    if (b) list_add_item_head(&bad, s);
    for (listitem *c = s->svlist; c; c = c->next) {
      Vertex *v = static_cast<SVertex *>(c->data)->vertex;
      if (b)
        bad_vertices.push_back(v);
      else
        good_uses[v]++;
    }
  }
  int nbad = list_count(bad);
  if (nbad) {
    std::printf("(%d surfaces with 1 or 2 vertices deleted from object %s)\n", nbad, name_of(object));
    model_message("removing surfaces and vertices from object %s", name_of(object));
    free_surfaces_of(object, &bad);
    // Each vertex once, in the order the surfaces use them (the undo step
    // puts them back in this order).
    std::unordered_set<Vertex *> listed;
    listitem *lonely = nullptr;
    for (Vertex *v : bad_vertices)
      if (!good_uses.count(v) && listed.insert(v).second) {
        edit_forget_selected(v);
        list_add_item_head(&lonely, v);
      }
    qb_object_remove_vertexlist(object, lonely);
    qb_vertexlist_free(&lonely);
    removed += nbad;
  }
  if (removed) mark_changed(object);

  for (listitem *k = object->children; k;) {
    listitem *next = k->next;  // the child may go
    int gone = 0;
    removed += optimize_surfaces_of(static_cast<QBObject *>(k->data), &gone);
    k = next;
  }
  if (object != qb_get_world() && object->type != OBJECT_TYPE_WORLD && !object->children &&
      object->geom.numvert == 0 && !object_is_light(object)) {
    if (object->flags & OBJECT_SELECTED) {
      object->flags &= ~OBJECT_SELECTED;
      qb_get_selection()->numobjects--;
    }
    object_delete_nocleanup(object);
    objects_removed++;
    *deleted = 1;
  }
  return removed;
}

}  // namespace

int object_optimize(QBObject *object) {
  if (!object) return 0;
  set_progress_bar(1);
  int removed = optimize_vertices_of(object);
  set_progress_bar(0);
  return removed;
}

int object_optimize_surface_vertices(QBObject *object) {
  if (!object) return 0;
  int total = 0;
  for (listitem *l = object->geom.surfacelist; l; l = l->next) total += surface_optimize(static_cast<Surface *>(l->data));
  return total;
}

int surface_compare(Surface *a, Surface *b) {
  if (!a || !b || a->numvert != b->numvert) return 0;
  for (listitem *c = a->svlist; c; c = c->next)
    if (!surface_contains_vertex(b, static_cast<SVertex *>(c->data)->vertex)) return 0;
  return 1;
}

int object_optimize_surfaces(QBObject *object, int *deleted) {
  int gone = 0;
  int removed = object ? optimize_surfaces_of(object, &gone) : 0;
  if (deleted) *deleted = gone;
  return removed;
}

int object_delete_marked_vertices(QBObject *) { return 0; }

void optimize_selected(void) {
  listitem *objects = qb_selection_get_objects();
  if (!objects) {
    model_message("optimize: not objects selected");
    return;
  }
  if (!add_undoable_all("optimize vertices")) {
    list_free(&objects);
    return;
  }
  // The world step rebuilt the selection over the same objects.
  list_free(&objects);
  objects = qb_selection_get_objects();
  model_message("optimizing vertices...");
  int total = 0;
  for (listitem *l = objects; l; l = l->next) total += object_optimize(static_cast<QBObject *>(l->data));
  list_free(&objects);
  selected_calc_normals_force();
  find_bounding_box();
  selection_changed("optimize");
  model_message("optimize vertices done");
  model_feedback.redraw_all();
  model_dialog("Vertex optimization finished - vertices removed = %d", total);
  model_feedback.status();
}

void selected_optimize_surfaces(void) {
  objects_removed = 0;
  model_message("optimizing surfaces...");
  listitem *objects = qb_selection_get_objects();
  if (!objects) {
    model_message("optimize: not objects selected");
    return;
  }
  list_free(&objects);
  if (!add_undoable_all("optimize surfaces")) return;
  objects = qb_selection_get_objects();
  // An object may be deleted on the way (emptied) together with selected
  // objects inside it: only those still in the world are visited.
  std::vector<QBObject *> list;
  for (listitem *l = objects; l; l = l->next) list.push_back(static_cast<QBObject *>(l->data));
  list_free(&objects);
  std::unordered_set<QBObject *> alive(list.begin(), list.end());
  int total = 0;
  std::vector<QBObject *> kept;
  for (QBObject *o : list) {
    if (!alive.count(o) || object_is_light(o)) continue;
    std::vector<QBObject *> tree;
    std::vector<QBObject *> stack{o};
    while (!stack.empty()) {
      QBObject *t = stack.back();
      stack.pop_back();
      tree.push_back(t);
      for (listitem *k = t->children; k; k = k->next) stack.push_back(static_cast<QBObject *>(k->data));
    }
    int deleted = 0;
    total += object_optimize_surfaces(o, &deleted);
    // What is left of the tree is found again below; the rest is gone.
    std::unordered_set<QBObject *> left;
    if (!deleted) {
      std::vector<QBObject *> walk{o};
      while (!walk.empty()) {
        QBObject *t = walk.back();
        walk.pop_back();
        left.insert(t);
        for (listitem *k = t->children; k; k = k->next) walk.push_back(static_cast<QBObject *>(k->data));
      }
      kept.push_back(o);
    }
    for (QBObject *t : tree)
      if (!left.count(t)) alive.erase(t);
  }
  clear_selection();
  listitem *still = nullptr;
  for (QBObject *o : kept) list_add_item(&still, o);
  if (still) {
    int mode = qb_get_select_mode();
    if (mode == SELECT_MODE_OBJECT || mode == SELECT_MODE_GROUP)
      qb_selection_select_objectlist(still);
    else
      for (listitem *l = still; l; l = l->next) qb_select_object(static_cast<QBObject *>(l->data));
  }
  list_free(&still);
  selected_objects_refresh();
  find_bounding_box();
  model_feedback.redraw_all();
  model_message("optimize surfaces done");
  model_dialog(
      "Surface optimization finished.\n\nSurfaces (duplicates or with one vertex or bad polygon) removed :%d\n"
      "Objects (with no geometry or children) removed: %d",
      total, objects_removed);
  model_feedback.status();
}
