// The selection drags' side of the mouse handling. Moving, resizing,
// rotating and extruding the selection with the mouse are not built yet: a
// press on the selection box starts no drag.
#include "view/selection_drag.h"

void selection_drag_reset(void) {}

int selection_drag_start(QBViewWin *, int, int) { return 0; }

void selection_drag_motion(QBViewWin *, int, int) {}

void selection_drag_release(QBViewWin *, int, int) {}
