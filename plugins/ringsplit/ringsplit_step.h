// The divide-loop tool: a strip or ring of selected surfaces divided along
// its length. The step works on copies of the affected objects, so undo and
// redo only swap objects.
#ifndef RINGSPLIT_STEP_H
#define RINGSPLIT_STEP_H

#include <algorithm>
#include <utility>
#include <vector>

#include "quib.h"

// A set of pointers kept sorted by address, with an int mark per item;
// membership and position by halving the searched range.
template <typename T>
struct wynringsplit_sorted_array {
  std::vector<T *> items;
  std::vector<int> marks;

  wynringsplit_sorted_array() = default;
  explicit wynringsplit_sorted_array(listitem *list) {
    for (listitem *l = list; l; l = l->next) items.push_back((T *)l->data);
    finish();
  }
  void add(T *item) { items.push_back(item); }
  // Sorts the items added and drops repeats.
  void finish() {
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
    marks.assign(items.size(), 0);
  }
  // The item's position, or -1.
  int find(const T *item) const {
    auto at = std::lower_bound(items.begin(), items.end(), item);
    return at != items.end() && *at == item ? (int)(at - items.begin()) : -1;
  }
  bool has(const T *item) const { return find(item) >= 0; }
};

// Adds every polygon object at or below `object` to the head of the list,
// depth first, children in list order.
void wynringsplit_collect_polygons(listitem **list, QBObject *object);

class WYNUndoableRingSplit : public Undoable {
 public:
  WYNUndoableRingSplit();
  ~WYNUndoableRingSplit() override;
  void execute() override;
  void undo() override;
  void redo() override;

  // How many surfaces the division made (0 when nothing was divided).
  int surfaces_made() const { return made; }

 private:
  bool undone = false;
  int select_mode;
  std::vector<std::pair<QBObject *, QBObject *>> old_objects, new_objects;  // (parent, object)
  QBSelection *selection_before = nullptr, *selection_after = nullptr;
  int made = 0;

  // Progress over the copying and the division, and Escape. False once the
  // user asked to stop (it stays false from then on).
  bool go_on();
  int progress_total = 0, progress_done = 0;
  bool progress_shown = false, stopped = false;
  long long last_escape_check_ms = -1;

  bool divide();  // execute's work once the copies are in; false when stopped
  void take_back_copies();  // a stopped run: the scene as it was
  void swap_in(bool copies_in);
};

// `wynringsplit_go`: divides the selected loop as the step "divide loop".
// Escape during the work takes it all back and records no step ("divide
// loop cancelled").
void wynringsplit_go(void);

#endif
