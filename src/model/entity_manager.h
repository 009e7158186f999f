// The entity manager: every live QBGlobalEntity, newest first, with a hash
// set beside the list so that handles coming back from Tcl are tested in
// constant time.
#ifndef QUIB_MODEL_ENTITY_MANAGER_H
#define QUIB_MODEL_ENTITY_MANAGER_H

#include "quib/list.h"

class QBEntity;

// Puts the entity at the head of the list.
void entity_manager_add(QBEntity *entity);
// Takes the entity out of the list (walks the list from the newest).
void entity_manager_remove(QBEntity *entity);
// The manager's own list, newest first; the caller must not change it.
listitem *entity_manager_list(void);

#endif
