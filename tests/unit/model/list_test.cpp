/*
 * Exercises the linked list functions and the string and path helpers declared with them. The list
 * tests build a list with make, change it, and read it back with items as a vector of data
 * pointers, so contents and order are compared by address, not by value. Each test frees its own
 * nodes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "quib/list.h"

namespace {

// Items are the addresses of these letters.
char A = 'a', B = 'b', C = 'c', X = 'x', N = 'n';

// Appends one by one, so the list has the order of the vector. The nodes belong to the caller; the
// data are addresses of globals or locals, which is why these lists end in list_free and not
// list_free_all.
listitem *make(std::vector<void *> items) {
  listitem *l = nullptr;
  for (void *i : items) list_add_item(&l, i);
  return l;
}

std::vector<void *> items(listitem *l) {
  std::vector<void *> v;
  for (; l; l = l->next) v.push_back(l->data);
  return v;
}

// Despite its name, list_union gives the intersection: from A B C B and B X C, A and X drop out
// and the repeated B is kept once, leaving B C.
TEST(List, UnionKeepsCommonItemsOnceInFirstOrder) {
  listitem *a = make({&A, &B, &C, &B}), *b = make({&B, &X, &C});
  listitem *u = list_union(a, b);
  EXPECT_EQ(items(u), (std::vector<void *>{&B, &C}));
  list_free(&a), list_free(&b), list_free(&u);
}

// The index is the place the new item ends up at. Anything past the end or negative, such as 7 or
// -1 here, appends and still returns 1.
TEST(List, InsertAtPositions) {
  struct Case {
    int index;
    std::vector<void *> want;
  } cases[] = {
      {0, {&N, &A, &B, &C}}, {2, {&A, &B, &N, &C}}, {3, {&A, &B, &C, &N}},
      {7, {&A, &B, &C, &N}}, {-1, {&A, &B, &C, &N}},
  };
  for (const Case &c : cases) {
    listitem *l = make({&A, &B, &C});
    EXPECT_EQ(list_insert_item_at(&l, c.index, &N), 1);
    EXPECT_EQ(items(l), c.want) << "index " << c.index;
    list_free(&l);
  }
}

// Unlike insertion, removal refuses an index out of range: it returns 0 and leaves the list as it
// was.
TEST(List, RemoveAndInsertRefusals) {
  listitem *l = make({&A, &B, &C});
  EXPECT_EQ(list_remove_item_at(&l, 3), 0);
  EXPECT_EQ(list_remove_item_at(&l, -1), 0);
  EXPECT_EQ(list_count(l), 3);
  EXPECT_EQ(list_remove_item_at(&l, 1), 1);
  EXPECT_EQ(items(l), (std::vector<void *>{&A, &C}));
  listitem *empty = nullptr;
  EXPECT_EQ(list_insert_item(&empty, &A, &B), 0);
  // The second argument is an item already in the list and the third goes in front of it: A C
  // becomes A B C. In the empty list above there is no such item, hence 0.
  EXPECT_EQ(list_insert_item(&l, &C, &B), 1);
  EXPECT_EQ(items(l), (std::vector<void *>{&A, &B, &C}));
  EXPECT_EQ(list_add_item_unique(&l, &B), nullptr);
  list_free(&l);
  EXPECT_EQ(l, nullptr);
}

TEST(List, FastAccessMatchesPlainAccessAndIsStaleAfterChange) {
  std::vector<int> values(101);
  listitem *l = nullptr, *tail = nullptr;
  // Each call returns the new last node, which is passed to the next call as the place to append.
  for (int i = 0; i < 100; i++) tail = list_add_item_fast(&l, tail, &values[i]);
  list_prepare_fast(l, 100);
  for (int i = 0; i < 100; i++) ASSERT_EQ(list_get_item_fast(l, i), list_get_item(l, i)) << i;
  list_free(&l);

  // Prepared for 16 items, then an item is prepended: the head changed, so
  // the cache no longer applies to the new head...
  tail = nullptr;
  for (int i = 0; i < 16; i++) tail = list_add_item_fast(&l, tail, &values[i]);
  list_prepare_fast(l, 16);
  listitem *old_head = l;
  list_add_item_head(&l, &values[100]);
  // The prepended item took index 0 and moved the others up by one, so index 8 now holds
  // values[7].
  EXPECT_EQ(list_get_item_fast(l, 8), &values[7]);
  // ...but the old head still counts from its stale cached nodes.
  EXPECT_EQ(list_get_item_fast(old_head, 8), &values[8]);
  list_prepare_fast(l, 15);  // off
  EXPECT_EQ(list_get_item_fast(l, 8), &values[7]);
  list_free(&l);
}

TEST(List, ReverseSortAppendAndFreeAll) {
  int v[] = {3, 1, 2};
  listitem *l = make({&v[0], &v[1], &v[2]});
  // list_sort is given l and not &l, yet l must still be the head afterwards. Subtraction is fine
  // as a comparison for these small numbers but could overflow for large ones of opposite sign.
  list_sort(l, [](void *a, void *b) { return *(int *)a - *(int *)b; });
  EXPECT_EQ(items(l), (std::vector<void *>{&v[1], &v[2], &v[0]}));
  list_reverse(&l);
  EXPECT_EQ(items(l), (std::vector<void *>{&v[0], &v[2], &v[1]}));
  listitem *more = make({&v[1], &A});
  // v[1] is already present, so only A is added and the count goes from 3 to 4. more keeps its two
  // nodes and is freed separately.
  list_append_list_unique(&l, more);
  EXPECT_EQ(list_count(l), 4);
  EXPECT_EQ(list_count(more), 2);
  EXPECT_EQ(list_check_for_duplicates(l), 0);
  list_add_item(&l, &A);
  EXPECT_EQ(list_check_for_duplicates(l), 1);
  list_free(&l), list_free(&more);

  listitem *owned = nullptr;
  // list_free_all releases the data along with the nodes, so the items must come from myalloc.
  for (int i = 0; i < 5; i++) list_add_item(&owned, myalloc(16));
  list_free_all(&owned);  // the sanitizer build checks nothing leaks
  EXPECT_EQ(owned, nullptr);
}

TEST(Strings, UniqueNamesSuffixesAndPaths) {
  char box[] = "box", box1[] = "box1";
  listitem *names = nullptr;
  list_add_item(&names, box);
  list_add_item(&names, box1);
  // box and box1 are both taken, so the next number is 2. With no names to clash with, the name
  // comes back without a number.
  EXPECT_STREQ(qb_list_get_unique_object_name("box", 1, names), "box2");
  EXPECT_STREQ(qb_list_get_unique_object_name("box", 1, nullptr), "box");
  list_free(&names);

  EXPECT_EQ(string_get_suffix("x"), nullptr);
  EXPECT_STREQ(string_get_suffix("x.tar.gz"), ".gz");

  char out[256];
  struct {
    const char *folder, *file, *want;
  } joins[] = {
      {"models", "./a.qb", "models/a.qb"},
      {"models\\", "a.qb", "models\\a.qb"},
      {"", "a.qb", ""},
      {"d", "../x", "d//x"},
  };
  for (auto &j : joins)
    EXPECT_STREQ(qb_filename_concat_path_file(j.folder, j.file, out), j.want) << j.folder << j.file;

  // Both kinds of slash separate folders, and the path is cut before the last one, whichever kind
  // it is.
  EXPECT_STREQ(qb_filename_get_file("a/b\\c.qb", out), "c.qb");
  EXPECT_STREQ(qb_filename_get_path("a/b\\c.qb", out), "a/b");
  EXPECT_STREQ(qb_filename_get_path("/c.qb", out), "");
  EXPECT_EQ(qb_filename_has_abs_path("C:\\x"), 1);
  EXPECT_EQ(qb_filename_has_abs_path("x/y"), 0);
  EXPECT_EQ(qb_filename_has_relative_path("x/y"), 1);
  EXPECT_EQ(qb_filename_has_relative_path("xy"), 0);
}

TEST(Strings, FilterArrayIsATclListOfPairs) {
  const char *pairs[] = {"Model files", "*.qb", nullptr};
  // The array ends at a null pointer. The returned string is the caller's to release with myfree,
  // and an array without pairs gives null, not an empty string.
  char *s = qb_filter_array_to_string(pairs);
  EXPECT_STREQ(s, "{ { Model files} { *.qb} } ");
  myfree(s);
  const char *none[] = {nullptr};
  EXPECT_EQ(qb_filter_array_to_string(none), nullptr);

  // Appending to a null string starts a new one, so t needs no first allocation.
  char *t = nullptr;
  string_append_string(&t, "ab");
  string_append_string(&t, "cd");
  EXPECT_STREQ(t, "abcd");
  string_set_value(&t, nullptr);
  EXPECT_EQ(t, nullptr);
}

}  // namespace
