// Hiding and locking objects, showing and unlocking all: undoable steps and
// the lists of objects they work on.
#include "quib/hide_lock.h"

#include <unordered_set>

#include "edit/operation.h"
#include "model/feedback.h"
#include "model/selection/selection_walk.h"

// ---- The state a step puts back ----

void HideLockState::take(void) {
  flags.clear();
  // Notes the two flags for the whole tree and not just for the listed objects, so undo does not
  // depend on how far a setter reaches below them. The old entries are cleared first because
  // execute() runs again on a redo.
  walk_tree(qb_get_world(), [&](QBObject *o) { flags.emplace_back(o, o->flags & (OBJECT_VISIBLE | OBJECT_LOCKED)); });
  hidden = objects_are_hidden;
  locked = objects_are_locked;
}

void HideLockState::restore(void) const {
  for (const auto &entry : flags) {
    QBObject *o = entry.first;
    const unsigned int was = entry.second;
    // An object whose flags did not change is not touched. The entries are plain pointers, so each
    // object must still exist when the step is undone.
    if ((o->flags & (OBJECT_VISIBLE | OBJECT_LOCKED)) == was) continue;
    // Replaces just the two noted bits; the other flags keep whatever they have been given since.
    o->flags = (o->flags & ~(OBJECT_VISIBLE | OBJECT_LOCKED)) | was;
    qb_object_touch(o);
  }
  objects_are_hidden = hidden;
  objects_are_locked = locked;
  // The notices follow the assignments, so whoever reads the variables in response finds the
  // restored values.
  model_feedback.linked_var_changed(&objects_are_hidden);
  model_feedback.linked_var_changed(&objects_are_locked);
}

// ---- Hide and lock ----

namespace {

// Sets the flag on each listed object; clears the selection when asked;
// reports. Returns the count.
int apply_to_list(listitem *objects, int (*set)(QBObject *, int), int value, int clear, const char *report) {
  int count = 0;
  for (listitem *l = objects; l; l = l->next, count++) {
    set(static_cast<QBObject *>(l->data), value);
    qb_object_touch(static_cast<QBObject *>(l->data));
  }
  if (clear) clear_selection();
  model_feedback.redraw_all();
  model_feedback.status();
  model_message(report, count);
  return count;
}

void put_back(const HideLockState &state, QBSelection *snapshot) {
  state.restore();
  // The flags come first, so the selection is restored on objects that are back in their old
  // state. Show all and unlock all pass no snapshot, as they leave the selection alone.
  if (snapshot) qb_selection_restore_from_snapshot(snapshot);
  model_feedback.redraw_all();
  model_feedback.status();
}

// Makes the whole world visible (flag OBJECT_VISIBLE) or unlocked; clears
// the indicator; reports.
void clear_everywhere(int (*set)(QBObject *, int), int value, int *indicator, const char *report) {
  QBObject *world = qb_get_world();
  set(world, value);
  // The setter is called for the world only and has to carry the value down the tree itself; this
  // walk then touches each object, changed or not.
  walk_tree(world, [](QBObject *o) { qb_object_touch(o); });
  *indicator = 0;
  model_feedback.linked_var_changed(indicator);
  model_feedback.redraw_all();
  model_feedback.status();
  model_message("%s", report);
}

}  // namespace

// The snapshot is taken on construction and not in execute(), so what a caller does to the
// selection beforehand is not undone. hide_object_undoable() unselects its object first: undo
// shows that object again, but does not select it.
UndoableObjectFlags::UndoableObjectFlags(listitem *list, int clear)
    : objects(list_clone(list)), snapshot(qb_selection_get_snapshot()), clear_selection_flag(clear) {}

UndoableObjectFlags::~UndoableObjectFlags() {
  qb_selection_free(snapshot);
  list_free(&objects);
}

void UndoableObjectFlags::undo() { put_back(before, snapshot); }

void UndoableHide::execute() {
  // Has to come before the flags change, or undo would put back the hidden state.
  before.take();
  apply_to_list(objects, object_set_visible, 0, clear_selection_flag, "objects hidden: %d");
}

void UndoableLock::execute() {
  before.take();
  apply_to_list(objects, object_set_locked, 1, clear_selection_flag, "objects locked: %d");
}

// ---- Show all and unlock all ----

UndoableWholeWorldFlags::UndoableWholeWorldFlags(listitem *list) : objects(list_clone(list)) {}
UndoableWholeWorldFlags::~UndoableWholeWorldFlags() { list_free(&objects); }
void UndoableWholeWorldFlags::undo() { put_back(before, nullptr); }

void UndoableShowAll::execute() {
  before.take();
  clear_everywhere(object_set_visible, 1, &objects_are_hidden, "show all done");
}

void UndoableUnlockAll::execute() {
  before.take();
  clear_everywhere(object_set_locked, 0, &objects_are_locked, "unlock all done");
}

// ---- Object lists ----

int qb_object_has_children(QBObject *object) { return object && object->children ? 1 : 0; }

// Through this test, hiding or locking the unselected objects passes over those already hidden or
// locked.
static bool shown_and_free(const QBObject *o) { return (o->flags & OBJECT_VISIBLE) && !(o->flags & OBJECT_LOCKED); }

listitem *get_unselected_objects(void) {
  QBObject *world = qb_get_world();
  listitem *out = nullptr;
  const int mode = qb_get_select_mode();
  if (mode == SELECT_MODE_GROUP) {
    for (listitem *k = world->children; k; k = k->next) {
      QBObject *o = static_cast<QBObject *>(k->data);
      if (shown_and_free(o) && !object_is_selected_flag(o)) list_add_item_head(&out, o);
    }
    return out;
  }
  // Stays empty outside the surface and vertex modes. The set spares the walk a search through the
  // selected list for each object it meets.
  std::unordered_set<QBObject *> part;
  if (mode == SELECT_MODE_SURFACE || mode == SELECT_MODE_VERTEX) {
    listitem *selected = qb_selection_get_part_selected_objects();
    for (listitem *l = selected; l; l = l->next) part.insert(static_cast<QBObject *>(l->data));
    list_free(&selected);
  }
  walk_tree(world, [&](QBObject *o) {
    // An object without vertices, such as a plain group, is left out here, while its children are
    // tested on their own.
    if (o == world || !shown_and_free(o) || !o->geom.vertexlist) return;
    const bool selected = mode == SELECT_MODE_OBJECT ? object_is_selected_flag(o) : part.count(o) > 0;
    // Items are added at the head, so the list runs against the order of the walk. The caller
    // frees the list but not the objects in it.
    if (!selected) list_add_item_head(&out, o);
  });
  return out;
}

listitem *qb_selection_get_unselected_objects(void) { return get_unselected_objects(); }

// The objects that pass the test: in group mode the children of the world,
// in the other modes the whole tree with the world itself.
static listitem *objects_with(bool (*has)(const QBObject *)) {
  QBObject *world = qb_get_world();
  listitem *out = nullptr;
  if (qb_get_select_mode() == SELECT_MODE_GROUP) {
    for (listitem *k = world->children; k; k = k->next)
      if (has(static_cast<QBObject *>(k->data))) list_add_item_head(&out, k->data);
    return out;
  }
  walk_tree(world, [&](QBObject *o) {
    if (has(o)) list_add_item_head(&out, o);
  });
  return out;
}

listitem *get_hidden_objects(void) {
  return objects_with([](const QBObject *o) { return !(o->flags & OBJECT_VISIBLE); });
}

listitem *get_locked_objects(void) {
  return objects_with([](const QBObject *o) { return (o->flags & OBJECT_LOCKED) != 0; });
}

// ---- Commands ----

static void record_hide(listitem *list, int clear, const char *name) {
  add_undoable(name, new UndoableHide(list, clear));
}

static void record_lock(listitem *list, int clear, const char *name) {
  add_undoable(name, new UndoableLock(list, clear));
}

void hide_selected(void) {
  listitem *list = qb_selection_get_part_selected_objects();
  record_hide(list, 1, "hide selected");
  list_free(&list);
}

void hide_unselected(void) {
  listitem *list = get_unselected_objects();
  // The 0 keeps the selection, since the selected objects are the ones that stay in view.
  record_hide(list, 0, "hide unselected");
  list_free(&list);
}

void hide_object_undoable(QBObject *object) {
  if (!object) return;
  qb_unselect_object(object);
  // A one-element list on the stack is enough, since the step's constructor clones it before this
  // function returns.
  listitem node = {object, nullptr};
  record_hide(&node, 0, "hide selected");
}

void show_all(void) {
  listitem *list = get_hidden_objects();
  // The step is recorded even when nothing is hidden; its execute() works from the world and not
  // from this list.
  add_undoable("unhide all", new UndoableShowAll(list));
  list_free(&list);
}

void lock_selected(void) {
  listitem *list = qb_selection_get_part_selected_objects();
  record_lock(list, 1, "lock selected");
  list_free(&list);
}

void lock_unselected(void) {
  listitem *list = get_unselected_objects();
  record_lock(list, 0, "lock unselected");
  list_free(&list);
}

void unlock_all(void) {
  listitem *list = get_locked_objects();
  add_undoable("unlock all", new UndoableUnlockAll(list));
  list_free(&list);
}
