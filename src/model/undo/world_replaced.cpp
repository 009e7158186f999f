// Letting go of the world that was replaced.
#include "model/undo/world_replaced.h"

#include "model/feedback.h"
#include "model/scene_state.h"
#include "quib/hierarchy.h"
#include "quib/selection.h"

void world_was_replaced(void) {
  reset_current_object();
  scan_lights();
  hier_set_changed();
  scene_changed();
  model_feedback.world_replaced();
}
