// The animation clock: one global record for the whole run (loading or
// clearing a scene leaves it as it is).
#include "quib/animator.h"

#include <cmath>
#include <cstdio>

#include "model/feedback.h"
#include "quib/object.h"

namespace {

float max_time = 60;
float current_time = 0;

// Every object takes its keys' transform at time t: the world, then each
// descendant before its children, children in list order.
void build_tree_to_time(QBObject *object, float t) {
  object->build_transformation_to_time(t);
  for (listitem *k = object->children; k; k = k->next) build_tree_to_time((QBObject *)k->data, t);
}

void rebuild_at(float t) {
  std::printf("Animator::build_transformations_to_time %f\n", (double)t);
  std::fflush(stdout);
  if (QBObject *world = qb_get_world()) build_tree_to_time(world, t);
}

// NaN and the infinities are refused: one would stay the clock's time for
// the rest of the run (no comparison moves NaN back into range).
bool finite_time(float t) {
  if (std::isfinite(t)) return true;
  model_dialog("Animator: the values must be finite numbers.");
  return false;
}

}  // namespace

float animator_get_current_time(void) { return current_time; }

float animator_get_max_time(void) { return max_time; }

void animator_set_max_time(float time) { max_time = time; }

void animator_set_current_time(float time) {
  if (!finite_time(time)) return;
  current_time = time;
  if (current_time > max_time) current_time = max_time;
  // Second, so a last time below 1 still gives 1.
  if (current_time < 1) current_time = 1;
  rebuild_at(current_time);
}

void animator_advance_animation(float delta) {
  if (!finite_time(delta)) return;
  current_time += delta;
  if (current_time > max_time) current_time = 1;
  rebuild_at(current_time);
}
