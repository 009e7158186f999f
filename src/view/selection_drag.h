// The drags of the selection box as the mouse handling reaches them: moving
// (state 100), resizing by a handle (101), rotating (102) and extruding
// (103) the selection, live while the pointer moves and recorded as one
// undoable step at the release.
#ifndef QUIB_VIEW_SELECTION_DRAG_H
#define QUIB_VIEW_SELECTION_DRAG_H

#include "quib/vector.h"

class QBViewWin;
struct listitem;

// At every press: clears the drag flags and the move offset of the
// interaction record.
void selection_drag_reset(void);
// A press on a handle or cone of the box (handle >= 0) or on a face of it
// (face 0..5, handle -1) with the tool of the interaction record's mode at
// press: starts the drag that fits, setting draw_mode to its state, and
// returns 1; returns 0 when no drag starts.
int selection_drag_start(QBViewWin *view, int handle, int face);
// Pointer motion while draw_mode holds a drag state (100 to 103).
void selection_drag_motion(QBViewWin *view, int x, int y);
// The release of a drag (state 100 to 103): the change becomes one undoable
// step.
void selection_drag_release(QBViewWin *view, int x, int y);

// The commit at the release of a vertex-level drag over `objects` (the
// drag's record): records the step (a move by `offset`, or a turn by
// `angle` degrees about the face's axis through `centre`) for vertices
// already moved, then folds the pending offsets of the objects' vertices
// into their positions. When the step is refused (called while another
// step runs) the offsets are dropped instead and nothing moves. Returns
// whether the step was recorded.
int selection_drag_commit_vertex_move(listitem *objects, Point3 offset);
int selection_drag_commit_vertex_rotation(listitem *objects, float angle, int face, Point3 centre);

#endif
