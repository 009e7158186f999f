// The singly linked list of item pointers that the whole program uses.
#include "quib/list.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/geometry_store.h"

// Stores item pointers in nodes taken from the geometry store and given back through myfree.
// Functions that can change the first node take the address of the caller's head pointer, and null
// is the empty list. Items stay with the caller: removing an entry or freeing a list drops nodes,
// and list_free_all is the one that frees the items too. Appending walks to the end unless the
// caller hands in the last tail. Indexed reads can start from a cache that list_prepare_fast fills
// for one list at a time.
void *myalloc(int size) {
  if (size < 0) return nullptr;
  // A zero size still asks for one byte, so that null means failure and not an empty request.
  return std::malloc(size > 0 ? (size_t)size : 1);
}

// Records of the record stores (list nodes, corners, vertices, surfaces)
// go back to their store; anything else is a heap block.
void myfree(void *block) {
  if (!geom_free(block)) std::free(block);
}

static listitem *new_node(void *item) {
  listitem *node = (listitem *)geom_alloc(GEOM_NODE);
  if (node) {
    node->data = item;
    node->next = nullptr;
  }
  return node;
}

listitem *list_end(listitem *list) {
  if (!list) return nullptr;
  while (list->next) list = list->next;
  return list;
}

listitem *list_add_item(listitem **list, void *item) {
  return list_add_item_fast(list, nullptr, item);
}

listitem *list_add_item_head(listitem **list, void *item) {
  listitem *node = new_node(item);
  node->next = *list;
  *list = node;
  return node;
}

// tail must be the last node of *list, or null to have it searched for. The returned node is the
// tail for the next call, which keeps a loop that builds a long list linear.
listitem *list_add_item_fast(listitem **list, listitem *tail, void *item) {
  listitem *node = new_node(item);
  if (!*list) {
    *list = node;
    return node;
  }
  if (!tail) tail = list_end(*list);
  tail->next = node;
  return node;
}

int list_index(listitem *list, void *item) {
  for (int i = 0; list; list = list->next, i++)
    if (list->data == item) return i;
  return -1;
}

// The three functions below report a failed first allocation; the others
// treat allocation failure as fatal like the rest of the program.
static listitem *new_node_checked(listitem *list, void *item) {
  listitem *node = new_node(item);
  if (!node && !list) std::printf("failed to allocate List\n");
  return node;
}

// Null means that nothing was added, either because the item is already there or because no node
// could be had.
listitem *list_add_item_unique(listitem **list, void *item) {
  if (list_index(*list, item) >= 0) return nullptr;
  listitem *node = new_node_checked(*list, item);
  if (!node) return nullptr;
  if (!*list) *list = node;
  else list_end(*list)->next = node;
  return node;
}

int list_insert_item(listitem **list, void *existing, void *item) {
  // link is the address of the pointer that leads to n, first the head and then a next field, so
  // inserting before the first node needs no case of its own.
  listitem **link = list;
  for (listitem *n = *list; n; link = &n->next, n = n->next) {
    if (n->data == existing) {
      listitem *node = new_node(item);
      node->next = n;
      *link = node;
      return 1;
    }
  }
  return 0;
}

// Index 0 puts the item first; a negative index, or one past the end, puts it last. With three
// items, index 2 stops prev at the second node and the new one becomes the third, while index 5
// runs prev to null and appends.
int list_insert_item_at(listitem **list, int index, void *item) {
  if (index == 0 || !*list) {
    list_add_item_head(list, item);
    return 1;
  }
  if (index < 0) {
    list_add_item(list, item);
    return 1;
  }
  listitem *prev = *list;
  for (int i = 1; i < index && prev; i++) prev = prev->next;
  if (!prev) {
    list_add_item(list, item);
    return 1;
  }
  listitem *node = new_node(item);
  node->next = prev->next;
  prev->next = node;
  return 1;
}

// The nodes of second are linked in, not copied, so both lists share them afterwards and must be
// freed once, through *list.
listitem *list_append_list(listitem **list, listitem *second) {
  if (!*list) *list = second;
  else list_end(*list)->next = second;
  return *list;
}

listitem *list_prepend_list(listitem **list, listitem *second) {
  if (!second) return *list;
  list_end(second)->next = *list;
  *list = second;
  return *list;
}

listitem *list_append_list_unique(listitem **list, listitem *second) {
  listitem *tail = list_end(*list);
  for (; second; second = second->next) {
    // The search covers the nodes added by this loop as well, so an item that occurs twice in
    // second goes in once.
    if (list_index(*list, second->data) >= 0) continue;
    listitem *node = new_node_checked(*list, second->data);
    if (!node) return *list;
    if (tail) tail->next = node;
    else *list = node;
    tail = node;
  }
  return *list;
}

// Collects the items of a that also occur in b, each once and in the order of a, in new nodes.
listitem *list_union(listitem *a, listitem *b) {
  listitem *result = nullptr, *tail = nullptr;
  for (; a; a = a->next) {
    if (list_index(b, a->data) < 0 || list_index(result, a->data) >= 0) continue;
    listitem *node = new_node_checked(result, a->data);
    if (!node) return result;
    if (tail) tail->next = node;
    else result = node;
    tail = node;
  }
  return result;
}

listitem *list_clone(listitem *list) {
  listitem *result = nullptr, *tail = nullptr;
  for (; list; list = list->next) tail = list_add_item_fast(&result, tail, list->data);
  return result;
}

listitem *list_clone_reverse(listitem *list) {
  listitem *result = nullptr;
  for (; list; list = list->next) list_add_item_head(&result, list->data);
  return result;
}

// Each item must have at least size readable bytes. The copies are flat, so pointers inside them
// still lead to the originals' data; list_free_all releases the copies with their list.
listitem *list_clone_all(listitem *list, int size) {
  listitem *result = nullptr, *tail = nullptr;
  for (; list; list = list->next) {
    void *copy = myalloc(size);
    std::memcpy(copy, list->data, (size_t)size);
    tail = list_add_item_fast(&result, tail, copy);
  }
  return result;
}

int list_count(listitem *list) {
  int n = 0;
  for (; list; list = list->next) n++;
  return n;
}

void **list_create_array(listitem *list, int count) {
  void **array = (void **)myalloc(count * (int)sizeof(void *));
  if (!array) return nullptr;
  for (int i = 0; i < count; i++) {
    // A list shorter than count leaves null in the remaining slots; a longer one is cut off.
    array[i] = list ? list->data : nullptr;
    if (list) list = list->next;
  }
  return array;
}

void *list_last_item(listitem *list) {
  listitem *end = list_end(list);
  return end ? end->data : nullptr;
}

listitem *list_seekto(listitem *list, int index) {
  if (index < 0) return nullptr;
  for (; list && index > 0; index--) list = list->next;
  return list;
}

void *list_get_item(listitem *list, int index) {
  listitem *node = list_seekto(list, index);
  return node ? node->data : nullptr;
}

int list_index_string(listitem *list, const char *text) {
  for (int i = 0; list; list = list->next, i++)
    if (list->data && text && std::strcmp((const char *)list->data, text) == 0) return i;
  return -1;
}

int list_check_for_duplicates(listitem *list) {
  for (; list; list = list->next)
    if (list_index(list->next, list->data) >= 0) return 1;
  return 0;
}

int list_remove_item(listitem **list, void *item) {
  listitem **link = list;
  for (listitem *n = *list; n; link = &n->next, n = n->next) {
    if (n->data == item) {
      *link = n->next;
      myfree(n);
      return 1;
    }
  }
  return 0;
}

int list_remove_item_at(listitem **list, int index) {
  if (index < 0 || !*list) return 0;
  listitem **link = list;
  listitem *n = *list;
  for (; n && index > 0; index--) {
    link = &n->next;
    n = n->next;
  }
  if (!n) return 0;
  *link = n->next;
  myfree(n);
  return 1;
}

int list_replace_item(listitem *list, void *old_item, void *new_item) {
  for (; list; list = list->next) {
    if (list->data == old_item) {
      list->data = new_item;
      return 1;
    }
  }
  return 0;
}

int list_replace_item_all(listitem *list, void *old_item, void *new_item) {
  int found = 0;
  for (; list; list = list->next) {
    if (list->data == old_item) {
      list->data = new_item;
      found = 1;
    }
  }
  return found;
}

// Builds new nodes and frees the old ones, so node pointers taken before the call are stale after
// it; the items are carried over.
listitem *list_reverse(listitem **list) {
  listitem *result = nullptr;
  listitem *n = *list;
  while (n) {
    listitem *next = n->next;
    list_add_item_head(&result, n->data);
    myfree(n);
    n = next;
  }
  *list = result;
  return result;
}

// Swaps data pointers and leaves the nodes where they are, so the caller's head stays valid. The
// time is quadratic, and items that compare equal may change their order.
void list_sort(listitem *list, list_compare_func compare) {
  if (!list || !list->next) return;
  for (listitem *a = list; a; a = a->next) {
    for (listitem *b = a->next; b; b = b->next) {
      if (compare(a->data, b->data) > 0) {
        void *t = a->data;
        a->data = b->data;
        b->data = t;
      }
    }
  }
}

void list_free(listitem **list) {
  if (!list) return;
  listitem *n = *list;
  while (n) {
    listitem *next = n->next;
    myfree(n);
    n = next;
  }
  *list = nullptr;
}

void list_free_all(listitem **list) {
  if (!list) return;
  // Items go first, while the nodes that lead to them still exist. An item listed twice would be
  // freed twice, so entries must be distinct.
  for (listitem *n = *list; n; n = n->next) myfree(n->data);
  list_free(list);
}

void list_print(listitem *list) {
  for (; list; list = list->next) std::printf("%p data = %p\n", (void *)list, list->data);
}

// One cache, for the one list last prepared.
static struct {
  listitem *list = nullptr;
  int q = 0, h = 0, t = 0;
  listitem *qnode = nullptr, *hnode = nullptr, *tnode = nullptr;
} fast;

void list_prepare_fast(listitem *list, int count) {
  if (count <= 15) {
    // A short list is walked from its head, so the cache is emptied.
    fast.list = nullptr;
    return;
  }
  fast.list = list;
  // A count of 22 gives marks at q = 5, h = 11 and t = 16, each with the node at that index.
  fast.q = count / 4;
  fast.h = count / 2;
  fast.t = fast.h + fast.q;
  fast.qnode = list_seekto(list, fast.q);
  fast.hnode = list_seekto(list, fast.h);
  fast.tnode = list_seekto(list, fast.t);
}

void *list_get_item_fast(listitem *list, int index) {
  // The match is on the head pointer alone, so a list whose nodes change must be prepared again.
  // With 22 items, index 18 starts at node 16 and takes two steps; indexes below q start at the
  // head.
  if (fast.list && fast.list == list && index >= fast.q) {
    listitem *start;
    int pos;
    if (index < fast.h) start = fast.qnode, pos = fast.q;
    else if (index < fast.t) start = fast.hnode, pos = fast.h;
    else start = fast.tnode, pos = fast.t;
    if (start) return list_get_item(start, index - pos);
  }
  return list_get_item(list, index);
}
