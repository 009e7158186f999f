// The scene's state number and the saved state it is compared with.
#include "model/scene_state.h"

#include "model/feedback.h"
#include "model/world.h"
#include "quib/object.h"

// Hands out a number per scene change and compares the current one with the saved one; when the
// outcome flips, publish updates unsaved_changes and tells the interface.
int unsaved_changes = 0;

namespace {

unsigned current = 0, next_state = 1;
unsigned saved = 0;
const unsigned kNever = 0xFFFFFFFFu;  // matches no state

void publish(void) {
  int now = scene_differs_from_saved();
  if (now == unsaved_changes) return;
  unsaved_changes = now;
  model_feedback.linked_var_changed(&unsaved_changes);
}

}  // namespace

unsigned scene_state(void) { return current; }

int scene_differs_from_saved(void) { return current != saved ? 1 : 0; }

unsigned scene_changed(void) {
  current = next_state++;
  // Keeps kNever from being handed out when the counter runs up to it, so a scene marked unsaved
  // cannot match a new state; numbering restarts at 1 because 0 is the starting state.
  if (next_state == kNever) next_state = 1;
  publish();
  return current;
}

void scene_object_changed(QBObject *object) {
  QBObject *top = object;
  while (top && top->parent) top = top->parent;
  if (top && top == qb_get_world()) scene_changed();
}

void scene_state_restore(unsigned state) {
  current = state;
  publish();
}

void scene_mark_saved(void) {
  saved = current;
  publish();
}

void scene_mark_unsaved(void) {
  saved = kNever;
  publish();
}
