// What must happen whenever the live world is exchanged for another.
#ifndef QUIB_MODEL_WORLD_REPLACED_H
#define QUIB_MODEL_WORLD_REPLACED_H

// Lets go of everything that pointed into the world that left, as after a
// load: the current object is forgotten, the light registry is rescanned,
// the hierarchy counts as changed and the world-replaced hook tells the views.
// The selection marks of the new world are the caller's to set (clear or
// restore a snapshot).
void world_was_replaced(void);

#endif
