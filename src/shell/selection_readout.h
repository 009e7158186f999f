// The status line's read-outs of the selection: after every change of the
// selection, `coors` shows the centre of its box and `size` its extent
// (both empty when nothing is selected), and a "nothing selected" left in
// the message field by an operation that selected afresh (a load, a
// duplicate) gives way to what is selected now.
#ifndef QUIB_SHELL_SELECTION_READOUT_H
#define QUIB_SHELL_SELECTION_READOUT_H

// Shows the selection's box in the read-outs now (after an undo or redo the
// box may have moved while the selection stayed).
void show_selection_readout(void);

// Registers the selection-changed callback (start-up).
void install_selection_readout(void);

#endif
