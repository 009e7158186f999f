// Property lists: (name, type, value) texts as the model reader collects them.
#include <cstring>

#include "quib/entity.h"

// The three texts are copied, so the caller keeps its own.
prop *qb_new_prop(const char *name, const char *type, const char *value) {
  prop *p = (prop *)myalloc(sizeof(prop));
  if (!p) return nullptr;
  p->name = string_copy(name);
  p->type = string_copy(type);
  p->value = string_copy(value);
  return p;
}

// Frees the texts only; the record itself is not released here.
void qb_prop_free(prop *p) {
  if (!p) return;
  myfree(p->name);
  myfree(p->type);
  myfree(p->value);
  p->name = p->type = p->value = nullptr;
}

// Every record is copied with its texts, in the same order.
listitem *qb_proplist_duplicate(listitem *list) {
  listitem *copy = nullptr, *tail = nullptr;
  for (; list; list = list->next) {
    prop *p = (prop *)list->data;
    tail = list_add_item_fast(&copy, tail, qb_new_prop(p->name, p->type, p->value));
  }
  return copy;
}

// The first match wins and unnamed records are passed over. The name asked for must not be null.
prop *qb_proplist_get_prop(listitem *list, const char *name) {
  for (; list; list = list->next) {
    prop *p = (prop *)list->data;
    if (p->name && std::strcmp(p->name, name) == 0) return p;
  }
  return nullptr;
}

// Returns the list's own text, not a copy: do not free it or keep it across a change of the value.
char *qb_proplist_get_value(listitem *list, const char *name) {
  prop *p = qb_proplist_get_prop(list, name);
  return p ? p->value : nullptr;
}

// Returns 1 when an existing value was replaced, whose type then stays as it was, and 0 when a new
// property was added.
int qb_proplist_set_value(listitem **list, const char *name, const char *type, const char *value) {
  prop *p = qb_proplist_get_prop(*list, name);
  if (p) {
    string_set_value(&p->value, value);
    return 1;
  }
  list_add_item(list, qb_new_prop(name, type, value));
  return 0;
}
