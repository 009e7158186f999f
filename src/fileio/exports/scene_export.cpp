// Values the scene exporters share.
#include "fileio/exports/scene_export.h"

#include <algorithm>

#include "quib/hierarchy.h"
#include "quib/object.h"
#include "quib/palette.h"
#include "quib/vertex.h"

// Surfaces store plain indices, so the range is checked before the palette is asked. A null entry
// within the range gets the default values too.
material_template_t exported_material(int index) {
  material_template_t t;
  QBMaterial *m = index >= 0 && index < qb_get_num_palette() ? qb_palette_get_material(index) : nullptr;
  if (m)
    qb_material_get_template(m, &t);
  else
    qb_material_template_init(&t);
  return t;
}

std::vector<int> materials_in_order(QBObject *object) {
  std::vector<int> order;
  std::vector<bool> seen;
  for (listitem *l = object->geom.surfacelist; l; l = l->next) {
    int m = ((Surface *)l->data)->col;
    // `seen` grows to the largest index met, so indices must not be negative. Materials 3, 1, 3
    // size it to 4 and give the order 3, 1.
    if ((size_t)m >= seen.size()) seen.resize((size_t)m + 1, false);
    if (!seen[(size_t)m]) {
      seen[(size_t)m] = true;
      order.push_back(m);
    }
  }
  return order;
}

bool object_has_smooth_surface(QBObject *object) {
  for (listitem *l = object->geom.surfacelist; l; l = l->next)
    if (((Surface *)l->data)->flags & SURFACE_SMOOTH) return true;
  return false;
}

LocalFrame local_frame(QBObject *object) {
  LocalFrame f;
  object_global_to_local(object, f.rotation, &f.translation);
  return f;
}

// Vertices hold global positions; the result belongs with the frame local_frame returns for the
// same object.
Point3 local_point(QBObject *object, const Vertex *vertex) {
  Point3 p{vertex->x, vertex->y, vertex->z}, out;
  object_point_global_to_local(object, &p, &out);
  return out;
}
