// Grouping and ungrouping the selected objects, each one undoable step.
#include "quib/group.h"

#include <unordered_set>

#include "model/feedback.h"
#include "quib/hierarchy.h"
#include "quib/selection.h"

static void refresh_selection_and_views(void) {
  find_bounding_box();
  model_feedback.status();
  model_feedback.redraw_all();
}

// ---- Group ----

UndoableGroup::UndoableGroup(listitem *list)
    : objects(list_clone(list)), group(nullptr), owns_group(0), before(nullptr) {
  // execute() reads the first object without a test, so an empty list must not get past this
  // point. The list is cloned, and the caller frees its own.
  if (!objects) abort();
}

UndoableGroup::~UndoableGroup() {
  // owns_group is 1 only after undo(): the group is then out of the tree, while the objects noted
  // in taken are back in it and not the step's to free.
  if (owns_group && group) object_free(group);
  // While applied, the emptied parents are out of the scene and the step's.
  // The grouped objects themselves are not looked at: a later step may have
  // freed them with the group.
  if (!owns_group) {
    std::unordered_set<QBObject *> listed;
    for (listitem *l = objects; l; l = l->next) listed.insert((QBObject *)l->data);
    for (const TreePlace &t : taken)
      if (!listed.count(t.object) && t.object != group) object_free(t.object);
  }
  qb_selection_free(before);
  list_free(&objects);
}

// Takes the object out of its parent, noting where it was.
static void take_out(std::vector<TreePlace> &taken, QBObject *o) {
  QBObject *parent = o->parent ? o->parent : qb_get_world();
  // The position counts in the list as it stands now, with earlier objects already gone. Grouping
  // A and B out of A, B, C notes 0 for A and 0 again for B, so undo() has to go backwards: B at 0,
  // then A at 0, gives A, B, C.
  taken.push_back({o, parent, object_get_postion_in_parentlist(o)});
  object_remove_child_nocleanup(parent, o);
}

void UndoableGroup::execute() {
  // The group is made once and used again on a redo, so pointers to it held by later steps stay
  // valid.
  if (!group) {
    group = (QBObject *)qb_new_entity("group");
    if (!group) {
      abort();
      return;
    }
    object_set_name(group, "group");
  }
  owns_group = 0;
  taken.clear();
  qb_selection_free(before);
  before = qb_selection_get_snapshot();
  QBObject *world = qb_get_world();
  QBObject *first = (QBObject *)objects->data;
  QBObject *parent = first->parent ? first->parent : world;
  // Read before anything is taken out, because the group goes where the first listed object stood.
  int position = object_get_postion_in_parentlist(first);
  for (listitem *l = objects; l; l = l->next) {
    QBObject *o = (QBObject *)l->data;
    QBObject *from = o->parent ? o->parent : world;
    take_out(taken, o);
    // A parent left empty goes out of the scene too (and its parent when
    // that is emptied in turn), kept by the step for undo.
    while (from != world && from != parent && !from->children && !from->geom.vertexlist && from->parent) {
      // The next parent is read before take_out() cuts the link. If o was alone in P and P alone
      // in G, taken holds o, P, G. The loop stops at the parent that receives the group and at the
      // world, even if they are empty.
      QBObject *up = from->parent;
      take_out(taken, from);
      from = up;
    }
    object_add_child(group, o);
  }
  object_add_child_at(parent, group, position < 0 ? 0 : position);
  hier_set_changed();
  object_calculate_centre(group);
  clear_selection();
  qb_select_object(group);
  model_message("group created");
  refresh_selection_and_views();
}

void UndoableGroup::undo() {
  // The group leaves the scene: it must not stay counted as selected.
  qb_unselect_object(group);
  if (group->parent) object_remove_child_nocleanup(group->parent, group);
  for (auto t = taken.rbegin(); t != taken.rend(); ++t) {
    // The grouped objects are still children of the group here and have to leave it before they go
    // back; the test passes over an object that hangs nowhere.
    if (t->object->parent) object_remove_child_nocleanup(t->object->parent, t->object);
    object_add_child_at(t->parent, t->object, t->position < 0 ? 0 : t->position);
  }
  hier_set_changed();
  qb_selection_restore_from_snapshot(before);
  model_message("ungrouped");
  refresh_selection_and_views();
  owns_group = 1;
}

void add_undoable_group(listitem *objects) { add_undoable("group", new UndoableGroup(objects)); }

// ---- Ungroup ----

UndoableUngroup::UndoableUngroup(listitem *list)
    : groups(list_clone(list)), taken(nullptr), children(nullptr), before(nullptr) {}

UndoableUngroup::~UndoableUngroup() {
  for (listitem *l = taken; l; l = l->next) object_free((QBObject *)l->data);
  // Each entry of children is itself a list, so the inner lists go first. Groups are in taken only
  // while the step is applied: undo() empties it, so the loop above frees none that are back in
  // the scene.
  for (listitem *l = children; l; l = l->next) list_free((listitem **)&l->data);
  list_free(&taken);
  list_free(&children);
  list_free(&groups);
  qb_selection_free(before);
}

void UndoableUngroup::execute() {
  QBObject *world = qb_get_world();
  listitem *collected = nullptr;
  listitem *taken_tail = nullptr, *children_tail = nullptr;
  qb_selection_free(before);
  before = qb_selection_get_snapshot();
  for (listitem *l = groups; l; l = l->next) {
    QBObject *g = (QBObject *)l->data;
    if (!g->children) continue;
    // The clone is needed because the loop removes children from the very list it would otherwise
    // walk. The step keeps it, and undo() reads from it which children belong to the group.
    listitem *kids = list_clone(g->children);
    for (listitem *k = kids; k; k = k->next) {
      QBObject *kid = (QBObject *)k->data;
      object_remove_child_nocleanup(g, kid);
      object_add_child(world, kid);
      list_add_item(&collected, kid);
    }
    QBObject *parent = g->parent ? g->parent : world;
    places.push_back({g, parent, object_get_postion_in_parentlist(g)});
    object_remove_child_nocleanup(parent, g);
    // taken and children grow together, entry for entry, as undo() walks them side by side. A
    // group without children was skipped above and has an entry in neither.
    taken_tail = list_add_item_fast(&taken, taken_tail, g);
    children_tail = list_add_item_fast(&children, children_tail, kids);
  }
  hier_set_changed();
  clear_selection();
  qb_selection_select_objectlist(collected);
  model_message("Ungrouped %d objects", list_count(collected));
  list_free(&collected);
  refresh_selection_and_views();
}

void UndoableUngroup::undo() {
  debugf("undo ungroup\n");
  listitem *c = children;
  for (listitem *l = taken; l; l = l->next, c = c->next) {
    QBObject *g = (QBObject *)l->data;
    for (listitem *k = (listitem *)c->data; k; k = k->next) {
      QBObject *kid = (QBObject *)k->data;
      object_remove_child_nocleanup(kid->parent, kid);
      object_add_child(g, kid);
    }
  }
  // Each group back at its place, the last taken out first.
  for (auto p = places.rbegin(); p != places.rend(); ++p)
    object_add_child_at(p->parent, p->object, p->position < 0 ? 0 : p->position);
  qb_selection_restore_from_snapshot(before);
  // The lists are emptied because a redo would add to them, and because the destructor would
  // otherwise free groups that are back in the scene.
  for (listitem *l = children; l; l = l->next) list_free((listitem **)&l->data);
  list_free(&children);
  list_free(&taken);
  places.clear();
  hier_set_changed();
  refresh_selection_and_views();
}

void add_undoable_ungroup(listitem *groups) {
  add_undoable("Ungroup", new UndoableUngroup(groups));
}

// ---- Commands ----

void group_selected_objects(void) {
  int vertices = selection_get_num_vertices(), objects = selection_get_num_objects();
  if ((vertices == 0 && objects <= 1) || (vertices == 1 && objects == 0)) {
    model_message("Group: select two or more objects");
    return;
  }
  if (vertices >= 2 && objects == 0) {
    model_message("Group: no objects selected");
    return;
  }
  listitem *list = qb_selection_get_groups();
  add_undoable_group(list);
  hier_set_changed();
  list_free(&list);
}

void ungroup_selected_objects(void) {
  // The ungroup step, unlike the group step, accepts an empty list, so without this test a step
  // with nothing to ungroup could be recorded.
  if (selection_get_num_objects() == 0) {
    model_dialog("Ungroup - no objects selected");
    return;
  }
  listitem *list = qb_selection_get_groups();
  add_undoable_ungroup(list);
  list_free(&list);
  hier_set_changed();
}
