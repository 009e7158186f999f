/* Deleting the selection as one undo step "delete": whole groups in group
 * select mode; in the other modes every top-level object with a selected
 * part is replaced in the world by a copy that leaves the selected part out
 * (an object left empty goes). Undo puts the objects back where they were
 * and restores the selection; redo removes them again. */
#ifndef QUIB_DELETE_H
#define QUIB_DELETE_H

#include <vector>

#include "quib/list.h"
#include "quib/selection.h"
#include "quib/undo.h"

class QBObject;

/* One child of the world the deletion took out, with the copy (or null)
 * that took its place, and the positions among the world's children. */
struct DeleteReplacement {
  QBObject *original;
  QBObject *copy;
  int position;      /* where the original stood when it was taken out */
  int copy_position; /* where the copy was put; -1 when appended */
};

class UndoableDelete : public Undoable {
 public:
  listitem *groups;  /* deleted groups (group mode) */
  listitem *copies;  /* replacement copies */
  listitem *removed; /* top-level objects replaced (other modes) */
  QBSelection *snapshot;
  int undone;
  int deleted;
  std::vector<DeleteReplacement> replacements; /* in the order made */

  UndoableDelete();
  /* Frees what is out of the scene: the removed objects and groups while
   * the deletion is applied, the copies while it is undone. */
  ~UndoableDelete() override;
  void execute() override;
  void undo() override;
  void redo() override;
};

/* Deletes the selection as the step "delete" and shows "<text> done";
 * nothing selected: "delete: select something first" and 0. Returns 1 when
 * recorded. */
int delete_selection_with_undo(const char *text);
/* Handler of `delete`. */
int delete_all_selected(void);

#endif
