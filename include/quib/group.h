/* Grouping and ungrouping objects as undoable steps, and the `group` and
 * `ungroup` commands that apply them to the selection. */
#ifndef QUIB_GROUP_H
#define QUIB_GROUP_H

#include "quib/list.h"
#include "quib/object.h"
#include "quib/undo.h"

/* Puts the listed objects into a new group "group" at the first one's place;
 * undo returns them to the end of the world's children. Redo reuses the
 * group. The step frees the group while it holds it out of the scene. */
class UndoableGroup : public Undoable {
 public:
  listitem *objects; /* copy of the given list */
  QBObject *group;   /* made by the first execute */
  int owns_group;    /* the group is out of the scene and the step's */

  explicit UndoableGroup(listitem *objects);
  ~UndoableGroup() override;
  void execute() override;
  void undo() override;
};

/* Moves the children of each listed group to the world and takes the groups
 * out; undo puts them back. The step frees the groups it holds out of the
 * scene. */
class UndoableUngroup : public Undoable {
 public:
  listitem *groups;   /* copy of the given list */
  listitem *taken;    /* groups taken out by the last execute */
  listitem *children; /* per taken group (same order), the list of its former children */

  explicit UndoableUngroup(listitem *groups);
  ~UndoableUngroup() override;
  void execute() override;
  void undo() override;
};

/* Record and run a "group" or "Ungroup" step over the list (copied). */
void add_undoable_group(listitem *objects);
void add_undoable_ungroup(listitem *groups);

/* Handlers of `group` and `ungroup`: the selected children of the world. */
void group_selected_objects(void);
void ungroup_selected_objects(void);

#endif
