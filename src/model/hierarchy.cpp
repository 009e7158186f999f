// The object tree: attaching, detaching and moving children, and the
// hierarchy-changed flag the interface polls to rebuild its tree view.
#include <cstdio>

#include "model/scene_state.h"
#include "quib/hierarchy.h"

// Keeps three things in step for a parent and child: the parent's children list, its numchildren
// count and the child's parent pointer. The add functions write all three, unlink_child undoes
// them for both removal functions and for reparenting, and the move functions only reorder the
// list. The single flag below holds no count, so several changes between two polls show up as one
// until object_hier_reset's caller clears it.
static int hierarchy_changed = 0;

int hier_has_changed(void) { return hierarchy_changed; }
void hier_set_changed(void) { hierarchy_changed = 1; }
void hier_reset_changed_flag(void) { hierarchy_changed = 0; }

static const char *null_child_warning = "warning - attempt to add null child to object\n";

// The child is not taken out of an earlier parent's list, so it must be detached first;
// object_reparent does both steps.
void object_add_child(QBObject *parent, QBObject *child) {
  if (!parent) {
    std::printf("ERROR: object_add_child: attempting to add child object to NULL parent - ignored\n");
    return;
  }
  if (!child) {
    std::printf("ERROR: object_add_child: attempting to add NULL child object to parent object - ignored\n");
    return;
  }
  debugf("object_add_child adding kid %p (%s) to %p (%s)\n", (void *)child,
         child->name ? child->name : "", (void *)parent, parent->name ? parent->name : "");
  list_add_item(&parent->children, child);
  child->parent = parent;
  parent->numchildren++;
  hierarchy_changed = 1;
}

void object_add_child_head(QBObject *parent, QBObject *child) {
  if (!child) {
    std::printf("%s", null_child_warning);
    return;
  }
  debugf("object_add_child_head adding kid %p to %p\n", (void *)child, (void *)parent);
  list_add_item_head(&parent->children, child);
  child->parent = parent;
  parent->numchildren++;
  hierarchy_changed = 1;
}

void object_add_child_at(QBObject *parent, QBObject *child, int position) {
  if (!child) {
    std::printf("%s", null_child_warning);
    return;
  }
  debugf("object_add_child_at adding kid %p to %p at pos %d\n", (void *)child, (void *)parent,
         position);
  list_insert_item_at(&parent->children, position, child);
  child->parent = parent;
  parent->numchildren++;
}

// Pass the returned node as `tail` for the next child. A null child returns the old tail
// unchanged, so a loop of calls can carry on past it.
listitem *object_add_child_fast(QBObject *parent, QBObject *child, listitem *tail) {
  if (!child) {
    std::printf("%s", null_child_warning);
    return tail;
  }
  debugf("object_add_child adding kid %p to %p\n", (void *)child, (void *)parent);
  listitem *node = list_add_item_fast(&parent->children, tail, child);
  child->parent = parent;
  parent->numchildren++;
  hierarchy_changed = 1;
  return node;
}

void object_add_children(QBObject *parent, listitem *list) {
  for (listitem *l = list; l; l = l->next) object_add_child(parent, (QBObject *)l->data);
}

// Each item goes in front of the one before, so the order is reversed: adding A, B, C to a parent
// holding X gives C, B, A, X.
void object_add_children_head(QBObject *parent, listitem *list) {
  for (listitem *l = list; l; l = l->next) object_add_child_head(parent, (QBObject *)l->data);
}

// Takes the child out of the parent's list; false when it was not there.
static bool unlink_child(QBObject *parent, QBObject *child) {
  // The count and the parent pointer change only once the list has given the child up, so a failed
  // removal leaves both as they were.
  if (!list_remove_item(&parent->children, child)) return false;
  parent->numchildren--;
  child->parent = nullptr;
  return true;
}

// A null parent stands for the world. The call may delete the parent, so callers that still need
// it use object_remove_child_nocleanup.
void object_remove_child(QBObject *parent, QBObject *child) {
  if (!child) {
    std::printf("object_remove_child: attempt to remove null child of object %p\n", (void *)parent);
    return;
  }
  QBObject *world = qb_get_world();
  if (!parent) parent = world;
  hierarchy_changed = 1;
  if (!parent || !unlink_child(parent, child)) {
    std::printf("object_remove_child: attempt to remove non existant child %p from %p\n",
                (void *)child, (void *)parent);
    return;
  }
  // A parent left with no children and no vertex list is deleted, unless it is the world.
  if (parent != world && !parent->children && !parent->geom.vertexlist) object_delete(parent);
}

void object_remove_child_nocleanup(QBObject *parent, QBObject *child) {
  if (!child) {
    std::printf("object_remove_child_nocleanup: attempt to remove null child of object %p\n",
                (void *)parent);
    return;
  }
  if (!parent) parent = qb_get_world();
  hierarchy_changed = 1;
  if (!parent || !unlink_child(parent, child))
    std::printf("object_remove_child_nocleanup: attempt to remove non existant child %p from %p\n",
                (void *)child, (void *)parent);
}

// The list must be separate from the children lists being changed, because l->next is read after
// the removal.
void objectlist_remove_from_parent(listitem *list) {
  for (listitem *l = list; l; l = l->next) {
    QBObject *o = (QBObject *)l->data;
    object_remove_child_nocleanup(o->parent, o);
  }
}

// Uses unlink_child, so an old parent left empty is not deleted. Reparenting to the same parent
// moves the object to the end: A, B, C with A moved becomes B, C, A.
int object_reparent(QBObject *object, QBObject *new_parent) {
  if (object->parent) unlink_child(object->parent, object);
  object_add_child(new_parent, object);
  return 1;
}

// Moves the object to `index` in its parent's children list.
static void move_to_index(QBObject *object, int index) {
  // The index counts positions after the object has been taken out: moving C to 1 in A, B, C
  // leaves A, B, then gives A, C, B. numchildren stays right because the object returns to the
  // same list.
  QBObject *parent = object->parent;
  list_remove_item(&parent->children, object);
  list_insert_item_at(&parent->children, index, object);
}

int object_move_up(QBObject *object) {
  hierarchy_changed = 1;
  if (object->parent) {
    int i = list_index(object->parent->children, object);
    if (i > 0) move_to_index(object, i - 1);
  }
  scene_object_changed(object);
  return 1;
}

int object_move_down(QBObject *object) {
  hierarchy_changed = 1;
  if (object->parent) {
    int i = list_index(object->parent->children, object);
    // The test for i >= 0 comes first so that list_seekto never gets a negative index. With three
    // children, i = 2 fails 2 < 2 and the last child stays put.
    if (i >= 0 && i < object->parent->numchildren - 1 && list_seekto(object->parent->children, i)->next)
      move_to_index(object, i + 1);
  }
  scene_object_changed(object);
  return 1;
}

int object_move_to_head(QBObject *object) {
  hierarchy_changed = 1;
  if (object->parent) move_to_index(object, 0);
  scene_object_changed(object);
  return 1;
}

int object_move_to_tail(QBObject *object) {
  hierarchy_changed = 1;
  if (object->parent) {
    list_remove_item(&object->parent->children, object);
    list_add_item(&object->parent->children, object);
  }
  scene_object_changed(object);
  return 1;
}

int object_get_postion_in_parentlist(QBObject *object) {
  if (!object || !object->parent) return -1;
  return list_index(object->parent->children, object);
}

listitem *object_get_kids(QBObject *object) { return object->children; }
listitem *qb_object_get_childrenlist(QBObject *object) { return object->children; }

// The walk starts at the parent, so an object is not its own descendant. A null ancestor matches
// nothing on the way up and gives 1 at the end, for any object.
int qb_object_is_descentdent_of(QBObject *object, QBObject *ancestor) {
  for (QBObject *p = object->parent; p; p = p->parent)
    if (p == ancestor) return 1;
  return ancestor ? 0 : 1;
}
