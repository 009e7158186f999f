// Grouping by a small key: each group holds exactly its key's items, in the
// order they came, whatever keys are empty or repeated.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "model/counting_groups.h"

namespace {

struct Case {
  const char *name;
  std::vector<int> keys;  // the key of each item; the item's entry is its number
  size_t key_count;
};

// What a stable sort by key gives, with the first position of every key.
void check(const Case &c) {
  SCOPED_TRACE(c.name);
  CountingGroups<int> g = group_by_key<int>(
      c.keys.size(), c.key_count, [&](size_t i) { return c.keys[i]; }, [](size_t i) { return (int)i; });
  std::vector<int> expected(c.keys.size());
  for (size_t i = 0; i < expected.size(); i++) expected[i] = (int)i;
  std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) { return c.keys[(size_t)a] < c.keys[(size_t)b]; });
  EXPECT_EQ(g.items, expected);
  ASSERT_EQ(g.start.size(), c.key_count + 1);
  EXPECT_EQ(g.start.front(), 0);
  EXPECT_EQ(g.start.back(), (int)c.keys.size());
  for (size_t k = 0; k < c.key_count; k++)
    for (int at = g.start[k]; at < g.start[k + 1]; at++) EXPECT_EQ(c.keys[(size_t)g.items[(size_t)at]], (int)k) << at;
}

TEST(CountingGroups, GroupsHoldTheirKeysItemsInTheOrderTheyCame) {
  const Case cases[] = {
      {"nothing", {}, 0},
      {"no items, some keys", {}, 4},
      {"one item", {0}, 1},
      {"last key only", {3, 3, 3}, 4},
      {"empty keys between", {4, 0, 4, 0, 2}, 6},
      {"reversed", {5, 4, 3, 2, 1, 0}, 6},
      {"repeats keep their order", {1, 0, 1, 0, 1, 0, 1}, 2},
  };
  for (const Case &c : cases) check(c);
  std::mt19937 rng(7);
  Case many{"random", std::vector<int>(5000), 97};
  for (int &k : many.keys) k = (int)(rng() % 97);
  check(many);
}

// Entries are built from the item number (here an edge's high end and its
// surface, as the edge counts use them).
TEST(CountingGroups, EntriesComeFromTheirItems) {
  const std::vector<std::pair<int, int>> edges = {{2, 5}, {0, 1}, {2, 3}, {0, 4}};  // (low, high)
  CountingGroups<std::pair<int, int>> g = group_by_key<std::pair<int, int>>(
      edges.size(), 3, [&](size_t i) { return edges[i].first; },
      [&](size_t i) { return std::make_pair(edges[i].second, (int)i); });
  const std::vector<std::pair<int, int>> expected = {{1, 1}, {4, 3}, {5, 0}, {3, 2}};
  EXPECT_EQ(g.items, expected);
  EXPECT_EQ(g.start, (std::vector<int>{0, 2, 2, 4}));
}

}  // namespace
