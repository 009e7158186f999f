// Items grouped by a small whole-number key (vertex numbers, mostly) with a
// counting sort: linear in items plus keys, and items of one key keep the
// order they came in.
#ifndef QUIB_MODEL_COUNTING_GROUPS_H
#define QUIB_MODEL_COUNTING_GROUPS_H

#include <cstddef>
#include <vector>

template <typename Item>
struct CountingGroups {
  // The items of key k are items[start[k]] up to before items[start[k + 1]].
  std::vector<int> start;
  std::vector<Item> items;
};

// Groups `count` items, numbered 0 to count - 1, by key_of(i), a key from 0
// to keys - 1; the grouped entry of item i is entry_of(i).
template <typename Item, typename KeyOf, typename EntryOf>
CountingGroups<Item> group_by_key(size_t count, size_t keys, KeyOf key_of, EntryOf entry_of) {
  CountingGroups<Item> g;
  g.start.assign(keys + 1, 0);
  for (size_t i = 0; i < count; i++) g.start[(size_t)key_of(i) + 1]++;
  for (size_t k = 1; k < g.start.size(); k++) g.start[k] += g.start[k - 1];
  g.items.resize(count);
  std::vector<int> at(g.start.begin(), g.start.end() - 1);
  for (size_t i = 0; i < count; i++) g.items[(size_t)at[(size_t)key_of(i)]++] = entry_of(i);
  return g;
}

#endif
