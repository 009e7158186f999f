// The world (root of the scene), membership tests, lookup by name and unique
// object names.
#include "model/world.h"

#include <cstdio>
#include <cstring>

#include "model/scene_state.h"
#include "quib/hierarchy.h"
#include "quib/object.h"

// Holds the root of the scene and answers questions by walking the tree below it or climbing
// towards it. Exchanging the root does not count as a scene change here, while world_add_object
// does record one. The name search serves the unique-name search, which tries numbers until no
// object in the world matches.
static QBWorld *current_world = nullptr;

QBWorld *qb_set_new_world(void) {
  current_world = new_world();
  return current_world;
}

QBWorld *qb_get_world(void) { return current_world; }

void world_add_object(QBObject *object) {
  object_add_child(current_world, object);
  scene_changed();
}

QBWorld *world_swap(QBWorld *world) {
  QBWorld *previous = current_world;
  current_world = world;
  return previous;
}

static int tree_contains(QBObject *top, QBObject *object) {
  // Compares addresses and never reads through the object sought, so a stale pointer may be asked
  // about.
  if (top == object) return 1;
  for (listitem *k = top->children; k; k = k->next)
    if (tree_contains((QBObject *)k->data, object)) return 1;
  return 0;
}

int object_exists(QBObject *object) {
  if (!object || !current_world) return 0;
  return tree_contains(current_world, object);
}

QBObject *object_top_ancestor(QBObject *object) {
  if (!object || object == current_world) return nullptr;
  for (QBObject *o = object; o; o = o->parent)
    if (o->parent == current_world) return o;
  // The climb ran out of parents without meeting the world: the object is in a detached tree.
  return nullptr;
}

QBObject *find_named_object(const char *name, QBObject *top) {
  if (!top) top = current_world;
  if (!top || !name) return nullptr;
  // The top itself is tested before its children, depth first, so the first of several equal names
  // wins.
  if (top->name && std::strcmp(top->name, name) == 0) return top;
  for (listitem *k = top->children; k; k = k->next) {
    QBObject *found = find_named_object(name, (QBObject *)k->data);
    if (found) return found;
  }
  return nullptr;
}

char *qb_world_get_unique_object_name(const char *base, int start) {
  // The next call overwrites this buffer, so a caller keeping the name must copy it.
  static char buffer[256];
  // The base is cut so that the number always fits: every candidate differs.
  const int room = (int)sizeof buffer - 16;
  for (int n = start;; n++) {
    // Numbers have at least two digits: "Box" from 1 tries Box01, then Box02, and later Box100.
    std::snprintf(buffer, sizeof buffer, "%.*s%02d", room, base ? base : "", n);
    if (!find_named_object(buffer, nullptr)) return buffer;
  }
}
