// Internal view of the undo stacks.
#ifndef QUIB_MODEL_UNDO_STACK_H
#define QUIB_MODEL_UNDO_STACK_H

// True while a step's execute, undo or redo is running. Commands that pump
// events (a long step shows progress) can arrive then; whatever would change
// the stacks or the scene under the running step must wait.
int undo_step_running(void);

#endif
