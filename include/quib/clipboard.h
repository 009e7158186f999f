/* Copies of the selection: the base of the clipboard, of duplication and of
 * the commands that save or export only what is selected.
 *
 * The clipboard is the program's own: a list of objects outside the scene.
 * Copy and cut replace its content; paste adds its objects to the world as
 * one undo step and fills it again with copies of them, so every paste
 * adds objects of its own. */
#ifndef QUIB_CLIPBOARD_H
#define QUIB_CLIPBOARD_H

#include "quib/list.h"
#include "quib/undo.h"

class QBObject;

/* New list of new objects copied from the selection by select mode: group
 * and object mode the selected objects whole (an unselected object keeps
 * only copies of its selected descendants); surface and vertex mode, per
 * touched top-level object, a copy of the selected vertices and of the
 * wholly selected surfaces. Copies left empty are dropped; normals are
 * computed. The argument is not read. The objects are not in the scene:
 * the caller owns them and the list (objectlist_free). */
listitem *clone_selected(int unused);

/* Handler of `clone_selection`: adds copies of the selection to the world as
 * the undo step "duplicate selection" (when there is anything to copy), then
 * redraws. */
void command_clone_selection(void);

/* Handler of `clipboard_copy`: the clipboard takes copies of the selection;
 * nothing is recorded for undo. */
void clipboard_copy(void);
/* Handler of `clipboard_cut`: copies, then deletes the selection as the
 * undo step "delete". */
void clipboard_cut(void);
/* Handler of `clipboard_paste`: the clipboard's objects join the world as
 * the step "paste" and become the selection. */
void clipboard_paste(void);
/* The clipboard's objects (the clipboard keeps them and the list). */
listitem *clipboard_get_objects(void);
/* Empties the clipboard, deleting its objects. */
void clipboard_clear(void);
/* How many objects the clipboard holds (the interface's linked variable
 * clipboard_objects, which greys Paste out while it is 0). */
extern int clipboard_objects;

/* Handler of `duplicate`: copies of the selection join the world as the
 * step "duplicate", shifted by 20 pixels of the current view in x and z
 * (on the grid when snapping) when the preference shift_duplicated is on. */
void selected_duplicate(void);

/* A copy of an object placed just after it among its parent's children. */
class UndoableObjectAddInPlace : public Undoable {
 public:
  QBObject *copy;
  QBObject *parent;
  int position;
  int detached; /* 1 while the copy is out of the scene: the step owns it */

  UndoableObjectAddInPlace(QBObject *copy, QBObject *parent, int position);
  ~UndoableObjectAddInPlace() override;
  void execute() override;
  void undo() override;
};

/* Copies the object with its whole tree, unselected, into its parent just
 * after it, as the step "duplicate object in place"; returns the copy, or
 * null for the world or an object outside the scene. */
QBObject *object_duplicate_in_place(QBObject *object);
/* Handler of `object_duplicate_in_place`: the same for an object handle;
 * anything that is not an object of the scene is refused with a message. */
QBObject *command_duplicate_object_in_place(QBObject *object);

#endif
