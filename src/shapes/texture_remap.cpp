// The remap command: new texture coordinates for the selected surfaces, as
// one undo step.
#include "shapes/texture_remap.h"

#include "model/feedback.h"
#include "quib/selection.h"
#include "quib/texture_mapping.h"
#include "quib/undo_steps.h"

void command_remap_textures(int type) {
  // The six planar projections (0-5) and the spherical mapping (6).
  if (type < 0 || type > TEXTURE_MAPPING_SPHERE) {
    model_message("remap_textures: unknown mapping %d (0 to %d)", type, TEXTURE_MAPPING_SPHERE);
    return;
  }
  listitem *surfaces = qb_selection_get_whole_surfaces_all();
  if (surfaces) {
    // The step keeps the coordinates as they are now; a refused step (undo
    // running) leaves them untouched too.
    if (add_undo_texture_coords("remap texture coords", surfaces, nullptr))
      surfaces_calc_texture_coors(surfaces, type);
    list_free(&surfaces);
  }
  model_feedback.redraw_all();
}
