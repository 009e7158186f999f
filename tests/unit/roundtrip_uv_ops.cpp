// Unwrapping and seam marks in the random undo round trip.
#include <gtest/gtest.h>

#include "model/feedback.h"
#include "quib/lscm.h"
#include "roundtrip_ops.h"

namespace {

// Unwraps what is selected: the whole surfaces, or the selected objects.
std::string unwrap_selection(roundtrip::Walk &walk) {
  if (roundtrip::scene_items().surfaces.size() > 400) return "";
  const int before = undo_count;
  testing::internal::CaptureStderr();  // progress lines and refusals
  if (walk.rng() % 2)
    selected_object_lscm();
  else
    selected_surfaces_lscm();
  testing::internal::GetCapturedStderr();
  return undo_count == before ? "" : "LSCM unwrap";
}
ROUNDTRIP_OP(unwrap_selection);

std::string mark_seams(roundtrip::Walk &walk) {
  const int before = undo_count;
  selected_vertices_set_uv_seam((int)(walk.rng() % 2));
  return undo_count == before ? "" : "set seams";
}
ROUNDTRIP_OP(mark_seams);

}  // namespace
