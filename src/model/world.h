// The current world: the root of the scene.
#ifndef QUIB_MODEL_WORLD_H
#define QUIB_MODEL_WORLD_H

class QBObject;
class QBWorld;

// Makes a new empty world and makes it the scene root (start-up, clear_all).
// The previous world is not freed here. Returns it.
QBWorld *qb_set_new_world(void);

// Makes the given world the scene root and returns the one it replaces, which
// stays alive for the caller (whole-world undo steps). Whoever swaps worlds
// must also call world_was_replaced (quib/world_replaced.h).
QBWorld *world_swap(QBWorld *world);

// Adds the object as the world's last child: the scene changed.
void world_add_object(QBObject *object);

#endif
