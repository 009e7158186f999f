// Selection by object name and by a test over all objects.
#include <cctype>
#include <vector>

#include "model/feedback.h"
#include "model/selection/selection_walk.h"
#include "quib/object.h"
#include "quib/selection.h"

static int same_letter(char a, char b) {
  return std::toupper((unsigned char)a) == std::toupper((unsigned char)b);
}

// '*' matches any run (trailing ones also the empty rest), '?' any one
// character. Greedy with one backtrack point: O(name x pattern) at worst.
int name_matches_pattern(const char *name, const char *pattern) {
  if (!name) name = "";
  if (!pattern) pattern = "";
  const char *star = nullptr, *resume = nullptr;
  while (*name) {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern && (*pattern == '?' || same_letter(*pattern, *name))) {
      pattern++;
      name++;
    } else if (star) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return 0;
    }
  }
  while (*pattern == '*') pattern++;
  return *pattern == '\0';
}

// The objects under the world (the world excluded), depth first.
static std::vector<QBObject *> objects_under_world(void) {
  std::vector<QBObject *> all;
  QBObject *world = qb_get_world();
  walk_tree(world, [&](QBObject *o) {
    if (o != world) all.push_back(o);
  });
  return all;
}

static void by_name(const char *pattern, void (*action)(QBObject *)) {
  // Collected first: selecting calls the callbacks, which may change the tree.
  for (QBObject *o : objects_under_world())
    if (object_is_pickable(o) && name_matches_pattern(o->name, pattern)) action(o);
  model_feedback.redraw_all();
  model_feedback.status();
}

void select_by_name(const char *pattern) { by_name(pattern, qb_select_object); }
void unselect_by_name(const char *pattern) { by_name(pattern, qb_unselect_object); }

void find_object_and_operate(int (*test)(QBObject *object, void *data), void *data,
                             void (*action)(QBObject *object)) {
  if (test && action)
    for (QBObject *o : objects_under_world())
      if (test(o, data)) action(o);
  model_feedback.redraw_all();
  model_feedback.status();
}
