// The triangles that cover a polygon object, for exporters that write
// triangles only.
#include "quib/object.h"
#include "quib/triangulate.h"
#include "quib/vertex.h"

listitem *qb_object_get_triangle_surfaces(QBObject *object) {
  listitem *out = nullptr;
  if (!object) return nullptr;
  for (listitem *l = object->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    if (s->type != SURFACE_POLYGON || s->numvert < 3) continue;
    if (s->numvert == 3) {
      Surface *t = surface_clone(s, object);
      t->normal = s->normal;
      list_add_item_head(&out, t);
      continue;
    }
    listitem *tris = surface_get_triangulations(s);
    // The triangulation's own list is newest first; moving its items to the
    // head in turn keeps this surface's triangles together.
    for (listitem *t = tris; t; t = t->next) {
      Surface *tri = (Surface *)t->data;
      tri->normal = s->normal;
      list_add_item_head(&out, tri);
    }
    list_free(&tris);
  }
  return out;
}
