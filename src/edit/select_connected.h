// The working arrays select connected keeps from one walk to the next (a
// walk over a big object would otherwise fault in fresh pages for each of
// them every time).
#ifndef QUIB_EDIT_SELECT_CONNECTED_H
#define QUIB_EDIT_SELECT_CONNECTED_H

#include <cstddef>

// Gives the arrays back (an emptied scene keeps nothing of the last walk).
void select_connected_release(void);
// What the arrays hold now, in bytes.
size_t select_connected_kept_bytes(void);

#endif
