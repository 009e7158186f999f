/* Grouping and ungrouping objects as undoable steps, and the `group` and
 * `ungroup` commands that apply them to the selection. */
#ifndef QUIB_GROUP_H
#define QUIB_GROUP_H

#include <vector>

#include "quib/list.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/undo.h"

/* Where an object was taken from: its parent and its place there. */
struct TreePlace {
  QBObject *object;
  QBObject *parent;
  int position;
};

/* Puts the listed objects into a new group "group" at the first one's place.
 * A former parent left empty (not the world, not the group's parent) is
 * taken out of the scene into the step rather than deleted. Undo puts every
 * object and emptied parent back where it was and takes the group out;
 * redo reuses the group. The step frees what it holds out of the scene. */
class UndoableGroup : public Undoable {
 public:
  listitem *objects; /* copy of the given list */
  QBObject *group;   /* made by the first execute */
  int owns_group;    /* the group is out of the scene and the step's */
  std::vector<TreePlace> taken; /* listed objects and emptied parents, in the order taken out */
  QBSelection *before;          /* the selection execute found, which undo restores */

  explicit UndoableGroup(listitem *objects);
  ~UndoableGroup() override;
  void execute() override;
  void undo() override;
};

/* Moves the children of each listed group to the world and takes the groups
 * out; undo puts the children back and each group at its former place. The
 * step frees the groups it holds out of the scene. */
class UndoableUngroup : public Undoable {
 public:
  listitem *groups;   /* copy of the given list */
  listitem *taken;    /* groups taken out by the last execute */
  listitem *children; /* per taken group (same order), the list of its former children */
  std::vector<TreePlace> places; /* per taken group (same order), where it was */
  QBSelection *before;           /* the selection execute found, which undo restores */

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
