// Items gathered by their owning object, owners in the order they were first
// met (a table keyed by object addresses would hand them out in an order of
// its own, which changes with where the objects happen to lie).
#ifndef QUIB_MODEL_OWNER_GROUPS_H
#define QUIB_MODEL_OWNER_GROUPS_H

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

#include "quib/list.h"

struct QBObject;

class OwnerGroups {
 public:
  // Puts the item in front of its owner's list.
  void add(QBObject *owner, void *item) {
    auto found = at_.find(owner);
    if (found == at_.end()) {
      found = at_.emplace(owner, groups_.size()).first;
      groups_.push_back({owner, nullptr});
    }
    list_add_item_head(&groups_[found->second].second, item);
  }
  // (owner, list of its items); the lists stay the caller's to free.
  std::vector<std::pair<QBObject *, listitem *>> &groups() { return groups_; }

 private:
  std::vector<std::pair<QBObject *, listitem *>> groups_;
  std::unordered_map<QBObject *, size_t> at_;
};

#endif
