/* Copies of the selection: the base of the clipboard, of duplication and of
 * the commands that save or export only what is selected. */
#ifndef QUIB_CLIPBOARD_H
#define QUIB_CLIPBOARD_H

#include "quib/list.h"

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

#endif
