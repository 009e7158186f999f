/* Hiding and locking objects as undoable steps, showing and unlocking all,
 * and the object lists they work on. A hidden object is not drawn; a locked
 * one is passed over by selection; both are object flags set on the whole
 * tree below the object. The Tcl variables objects_are_hidden and
 * objects_are_locked say whether anything may be hidden or locked. */
#ifndef QUIB_HIDE_LOCK_H
#define QUIB_HIDE_LOCK_H

#include <utility>
#include <vector>

#include "quib/list.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/undo.h"

/* The visible and locked bits of every object of the world's tree and the
 * two indicators, as they were before a step: undo puts back exactly these,
 * so objects hidden or locked on their own before stay so. */
struct HideLockState {
  std::vector<std::pair<QBObject *, unsigned int>> flags;
  int hidden = 0, locked = 0;
  void take(void);
  void restore(void) const;
};

/* What hiding and locking a list of objects share: the list, the selection
 * at construction, whether execute clears the selection, and the state
 * before, which undo puts back with the selection. */
class UndoableObjectFlags : public Undoable {
 public:
  listitem *objects;       /* own copy */
  QBSelection *snapshot;   /* the selection at construction */
  int clear_selection_flag;
  HideLockState before;

  UndoableObjectFlags(listitem *objects, int clear_selection);
  ~UndoableObjectFlags() override;
  void undo() override;
};

/* Hides the listed objects (and their trees); clears the selection when
 * asked. Undo shows them again and restores the selection. */
class UndoableHide : public UndoableObjectFlags {
 public:
  UndoableHide(listitem *objects, int clear_selection) : UndoableObjectFlags(objects, clear_selection) {}
  void execute() override;
};

/* Locks the listed objects; otherwise as UndoableHide. */
class UndoableLock : public UndoableObjectFlags {
 public:
  UndoableLock(listitem *objects, int clear_selection) : UndoableObjectFlags(objects, clear_selection) {}
  void execute() override;
};

/* What showing and unlocking all share: the objects hidden (or locked)
 * before the step and the state undo puts back. */
class UndoableWholeWorldFlags : public Undoable {
 public:
  listitem *objects; /* own copy */
  HideLockState before;

  explicit UndoableWholeWorldFlags(listitem *objects);
  ~UndoableWholeWorldFlags() override;
  void undo() override;
};

/* Shows the whole world; undo hides again what was hidden. */
class UndoableShowAll : public UndoableWholeWorldFlags {
 public:
  explicit UndoableShowAll(listitem *hidden) : UndoableWholeWorldFlags(hidden) {}
  void execute() override;
};

/* Unlocks the whole world; undo locks again what was locked. */
class UndoableUnlockAll : public UndoableWholeWorldFlags {
 public:
  explicit UndoableUnlockAll(listitem *locked) : UndoableWholeWorldFlags(locked) {}
  void execute() override;
};

/* Handler of `hide_selected`: the part-selected objects hidden, the
 * selection cleared ("hide selected"). */
void hide_selected(void);
/* Handler of `hide_unselected`: the unselected objects hidden, the
 * selection kept ("hide unselected"). */
void hide_unselected(void);
/* The one object deselected and hidden ("hide selected"). */
void hide_object_undoable(QBObject *object);
/* Handler of `unhide` ("unhide all"). */
void show_all(void);
/* Handler of `lock_selected` ("lock selected"). */
void lock_selected(void);
/* Handler of `lock_unselected` ("lock unselected"). */
void lock_unselected(void);
/* Handler of `unlock` ("unlock all"). */
void unlock_all(void);

/* Group mode: the visible, unlocked, unselected children of the world; other
 * modes: every visible, unlocked object below the world with vertices that
 * is not selected (object mode) or not part-selected (surface and vertex
 * mode). New list, newest first. */
listitem *get_unselected_objects(void);
/* The same list under its exported name. */
listitem *qb_selection_get_unselected_objects(void);
/* Group mode: the hidden children of the world; other modes: the world when
 * hidden and every hidden object of the tree. New list, newest first. */
listitem *get_hidden_objects(void);
/* The same for the locked flag. */
listitem *get_locked_objects(void);
/* 1 when the object has at least one child. */
int qb_object_has_children(QBObject *object);

#endif
