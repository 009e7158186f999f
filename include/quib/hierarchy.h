/* The object tree: attaching and detaching children (an emptied parent other
 * than the world is deleted), moving a child within its parent, the
 * hierarchy-changed flag the interface polls, the light registry, object
 * frames, and finding objects by name. */
#ifndef QUIB_HIERARCHY_H
#define QUIB_HIERARCHY_H

#include "quib/list.h"
#include "quib/object.h"
#include "quib/undo.h"

struct QBSelection;

/* ---- Attaching children (none detaches the child from a previous parent) ---- */

/* Appends the child; sets its parent link and the hierarchy flag. */
void object_add_child(QBObject *parent, QBObject *child);
/* Puts the child first. */
void object_add_child_head(QBObject *parent, QBObject *child);
/* Inserts at a 0-based position; leaves the hierarchy flag alone. */
void object_add_child_at(QBObject *parent, QBObject *child, int position);
/* Appends after the remembered tail node; returns the new tail. */
listitem *object_add_child_fast(QBObject *parent, QBObject *child, listitem *tail);
/* Each object of the list at the tail, in list order. */
void object_add_children(QBObject *parent, listitem *list);
/* Each at the head (reverse order). */
void object_add_children_head(QBObject *parent, listitem *list);

/* ---- Detaching and moving ---- */

/* Takes the child out (null parent: the world); a parent other than the world
 * left without children and vertices is deleted. */
void object_remove_child(QBObject *parent, QBObject *child);
/* The same without deleting an emptied parent. */
void object_remove_child_nocleanup(QBObject *parent, QBObject *child);
/* object_remove_child_nocleanup on every listed object with its own parent. */
void objectlist_remove_from_parent(listitem *list);
/* Moves the object to the tail of the new parent's children; returns 1. */
int object_reparent(QBObject *object, QBObject *new_parent);
/* One place towards the head or the tail; to the head or the tail. All do
 * nothing without a parent, set the hierarchy flag and return 1. */
int object_move_up(QBObject *object);
int object_move_down(QBObject *object);
int object_move_to_head(QBObject *object);
int object_move_to_tail(QBObject *object);
/* Index in the parent's children; -1 without a parent (the world). */
int object_get_postion_in_parentlist(QBObject *object);
/* The children list itself. */
listitem *object_get_kids(QBObject *object);
listitem *qb_object_get_childrenlist(QBObject *object);
/* 1 when `ancestor` is a parent, grandparent ... of the object; a null
 * ancestor matches the end of the chain. */
int qb_object_is_descentdent_of(QBObject *object, QBObject *ancestor);

/* ---- Hierarchy-changed flag ---- */

int hier_has_changed(void);
void hier_set_changed(void);
void hier_reset_changed_flag(void);

/* ---- Moving an object in the tree as an undoable step ---- */

/* Moves an object into a parent at a position; execute notes where it was,
 * so undo puts it back there and redo works from the restored state. */
class UndoableReparent : public Undoable {
 public:
  QBObject *object;
  QBObject *old_parent;
  QBObject *new_parent;
  int new_position;
  int old_position;
  // In group mode only top-level objects are selected: a selected object
  // moved below the top level leaves the selection. A dragged group moved
  // into another group is unselected (unselect_group, set by the drag and
  // drop). The selection before either is given back on undo.
  bool unselect_group = false;
  QBSelection *selection_before = nullptr;

  UndoableReparent(QBObject *object, QBObject *new_parent, int new_position);
  ~UndoableReparent() override;
  void execute() override;
  void undo() override;
};

/* Handler of `object_reparent` (hierarchy drag and drop): moves the dragged
 * object next to the target (into the world's head when the target is the
 * world) as one undoable step; refuses to move an ancestor of the target. */
void command_object_reparent(QBObject *dragged, QBObject *target);

/* ---- Lights ---- */

/* 1 when the object's class name is "light". */
int object_is_light(QBObject *object);
int objectlist_contains_light(listitem *list);
void register_light(QBObject *light);
void unregister_light(QBObject *light);
/* Refills the registry with the lights of the world's tree in pre-order; returns it. */
listitem *scan_lights(void);
/* New list of the lights in the same order (caller frees); registry untouched. */
listitem *find_lights(void);
/* The registry itself (not a copy). */
listitem *qb_get_lights_list(void);

/* ---- Frames ---- */

/* The object's frame relative to its parent's frame; identity and zero
 * without a parent (result 0). */
int object_global_to_local(QBObject *object, float *matrix, Point3 *offset);
/* out = rotation of the object applied to (point - location). */
void object_point_global_to_local(QBObject *object, Point3 *point, Point3 *out);
/* out = local + parent's location (a copy without parent). */
void object_translation_local_to_global(QBObject *object, Point3 *local, Point3 *out);
/* Rotates location and vertices of the object and its descendants by the
 * global rotation matrix; the _only form leaves the descendants. */
void rotate_object(QBObject *object);
void rotate_object_only(QBObject *object);
/* Turns the object and its descendants about the centre by the 3x3 matrix:
 * location and every vertex p := matrix * (p - centre) + centre. Vertex
 * flags and normals are left as they are (the caller refreshes). */
void object_rotate_matrix(QBObject *object, const float *matrix, Point3 *centre);

/* ---- Lookup ---- */

/* Depth-first search (top itself first; null top = the world) for the first
 * object whose name equals the text exactly; null when none. */
QBObject *find_named_object(const char *name, QBObject *top);

#endif
