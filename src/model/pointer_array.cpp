// QBArray: the growable array of pointers handed to plug-ins.
#include <cstring>

#include "quib/edge.h"
#include "quib/list.h"

// begin to end is in use, end to capacity is free. A capacity below 1 is raised to 1, so the
// request is never for zero bytes.
void qb_array_init(QBArray *array, int capacity) {
  if (capacity < 1) capacity = 1;
  array->begin = (void **)myalloc(capacity * (int)sizeof(void *));
  array->end = array->begin;
  array->capacity = array->begin + capacity;
}

// Frees the storage but not the items. The array can be filled again afterwards, as append starts
// from an empty one.
void qb_array_release(QBArray *array) {
  myfree(array->begin);
  array->begin = array->end = array->capacity = nullptr;
}

QBArray *qb_array_new(int capacity) {
  QBArray *array = (QBArray *)myalloc((int)sizeof(QBArray));
  qb_array_init(array, capacity);
  return array;
}

void qb_array_free(QBArray *array) {
  if (!array) return;
  qb_array_release(array);
  myfree(array);
}

int qb_array_count(const QBArray *array) { return (int)(array->end - array->begin); }

// The index is not checked: it must be from 0 to count - 1.
void *qb_array_get(const QBArray *array, int index) { return array->begin[index]; }

void qb_array_append(QBArray *array, void *item) {
  if (array->end == array->capacity) {
    size_t count = (size_t)(array->end - array->begin);
    // Doubling keeps repeated appends cheap: a full 4 becomes 8. A released array has count 0 and
    // starts with 4.
    size_t room = count ? count * 2 : 4;
    void **storage = (void **)myalloc((int)(room * sizeof(void *)));
    if (count) std::memcpy(storage, array->begin, count * sizeof(void *));
    myfree(array->begin);
    array->begin = storage;
    array->end = storage + count;
    array->capacity = storage + room;
  }
  *array->end++ = item;
}

int qb_array_index(const QBArray *array, void *item) {
  for (void **p = array->begin; p != array->end; ++p)
    if (*p == item) return (int)(p - array->begin);
  return -1;
}

// Searches the whole array each time; returns 1 when the item was added, 0 when it was already
// there.
int qb_array_append_unique(QBArray *array, void *item) {
  if (qb_array_index(array, item) >= 0) return 0;
  qb_array_append(array, item);
  return 1;
}

// Keeps the storage for reuse.
void qb_array_clear(QBArray *array) { array->end = array->begin; }
