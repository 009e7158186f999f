/* Triangulation of polygons through the GLU tessellator. */
#ifndef QUIB_TRIANGULATE_H
#define QUIB_TRIANGULATE_H

#include "quib/list.h"
#include "quib/undo_steps.h"

class QBObject;
struct Surface;

/* New list of new triangle surfaces covering the polygon, in reverse order
 * of delivery; each has the polygon's properties and copies of its corners
 * (vertex, texture coordinates, corner normal). The surface is not changed;
 * the caller owns the list and the surfaces (qb_surfacelist_free). Null for
 * fewer than three corners and for a polygon the tessellator rejects (edges
 * crossing, nothing to fill), except that a rejected quad is split along its
 * first diagonal into (0, 1, 2) and (0, 2, 3). Works without an OpenGL
 * context. */
listitem *surface_get_triangulations(Surface *surface);

/* Replaces a polygon of four or more corners in the object by its triangles
 * (put first in the object); the surface is taken out and freed. Returns
 * the list of triangles (the caller frees the list, not the surfaces), or
 * null when the surface has fewer than four corners or no triangles came. */
listitem *surface_triangulate(QBObject *object, Surface *surface);

/* The step "triangulate": the whole selected surfaces of four or more
 * corners replaced by their triangles, which end selected. */
class UndoableTriangulate : public UndoableModifyGeometry {
 public:
  ~UndoableTriangulate() override;
  void execute() override;
};

/* Handler of `surface_triangulate`: adds an UndoableTriangulate; 1 when
 * recorded. */
int selected_surface_triangulate(void);

#endif
