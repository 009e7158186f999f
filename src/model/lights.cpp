// The registry of light objects that the views light the scene with.
#include <cstring>

#include "quib/hierarchy.h"

// Keeps the registry of lights, changed one object at a time by registering, or rebuilt by
// scan_lights from a walk of the world's object tree.
static listitem *lights = nullptr;  // of QBLightObject, in registration order

int object_is_light(QBObject *object) {
  const char *name = object->get_class_name();
  return name && std::strcmp(name, "light") == 0 ? 1 : 0;
}

int objectlist_contains_light(listitem *list) {
  for (listitem *l = list; l; l = l->next)
    if (object_is_light((QBObject *)l->data)) return 1;
  return 0;
}

void register_light(QBObject *light) { list_add_item(&lights, light); }
void unregister_light(QBObject *light) { list_remove_item(&lights, light); }

// Goes depth first, a parent before its children; the tail is handed along so that each append
// skips the walk to the list's end.
static listitem *collect_lights(QBObject *object, listitem **list, listitem *tail) {
  if (object_is_light(object)) tail = list_add_item_fast(list, tail, object);
  for (listitem *k = object->children; k; k = k->next)
    tail = collect_lights((QBObject *)k->data, list, tail);
  return tail;
}

listitem *find_lights(void) {
  listitem *found = nullptr;
  if (qb_get_world()) collect_lights(qb_get_world(), &found, nullptr);
  return found;
}

listitem *scan_lights(void) {
  // Frees the nodes only; the light objects themselves stay.
  list_free(&lights);
  lights = find_lights();
  return lights;
}

listitem *qb_get_lights_list(void) { return lights; }
