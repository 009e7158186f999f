// The entity manager's list of global entities and the live-entity test.
#include "model/entity_manager.h"

#include <unordered_set>

#include "quib/entity.h"

namespace {

listitem *&entities() {
  static listitem *list = nullptr;  // newest first
  return list;
}

std::unordered_set<const void *> &live() {
  static std::unordered_set<const void *> set;
  return set;
}

}  // namespace

void entity_manager_add(QBEntity *entity) {
  list_add_item_head(&entities(), entity);
  live().insert(entity);
}

void entity_manager_remove(QBEntity *entity) {
  list_remove_item(&entities(), entity);
  live().erase(entity);
}

listitem *entity_manager_list(void) { return entities(); }

int qb_entity_exists(void *entity) { return live().count(entity) ? 1 : 0; }
