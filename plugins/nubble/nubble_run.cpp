// Freeing what a run made when it does not reach the scene.
#include "nubble_run.h"

#include "quib/object.h"
#include "quib/vertex.h"

NubbleRun::~NubbleRun() { discard(); }

void NubbleRun::discard() {
  if (settings->separate_objects) {
    // The objects own every vertex and face.
    for (listitem *l = objects; l; l = l->next) object_delete((QBObject *)l->data);
    list_free(&objects);
    list_free(&surfaces);
    list_free(&vertices);
    return;
  }
  qb_surfacelist_free(&surfaces);
  qb_vertexlist_free(&vertices);
}

void NubbleRun::release() {
  list_free(&objects);
  list_free(&surfaces);
  list_free(&vertices);
}
