/* New surfaces from selected vertices and new objects cut out of selected
 * surfaces: a quad closing the corner between two border edges, a surface
 * through vertices in the order they were selected, and the selected whole
 * surfaces moved into new objects. */
#ifndef QUIB_CREATE_SURFACE_H
#define QUIB_CREATE_SURFACE_H

#include "quib/delaunay.h"
#include "quib/list.h"
#include "quib/undo_steps.h"

class QBObject;
struct Surface;

/* The step "create quad": three selected vertices on two border edges that
 * meet at one of them get a quad whose fourth vertex lies halfway between
 * the two outer ones; that vertex ends selected. */
class UndoableCreateQuad : public UndoableModifyGeometry {
 public:
  ~UndoableCreateQuad() override;
  void execute() override;
};

/* The step "create surface": one surface added first to its object, which
 * execute selects; while undone the step owns the surface. */
class UndoableCreateSurface : public UndoableAddSurfaces {
 public:
  explicit UndoableCreateSurface(Surface *surface);
  ~UndoableCreateSurface() override;
  void execute() override;
};

/* Handler of `create_quad`: adds an UndoableCreateQuad; 1 when recorded. */
int selected_create_quad_from_three_vertices(void);
/* Handler of `createsurface`: a surface through the selected vertices in
 * selection order, in their object; vertices of several objects give a new
 * object with copies of them and one surface. */
void selected_create_surface(void);
/* Handler of `surface_create_object`: copies of the selection become new
 * objects and the selected whole surfaces leave their objects (the step
 * "cut away object" holds the whole world). */
void selected_surfaces_create_object(void);

/* 1 when every vertex of the list has the first one's object; an empty list
 * gives 1 after a console line. */
int qb_vertexlist_in_same_object(listitem *vertices);
/* New polygon, put first in the first vertex's object, through the vertices
 * in list order (not empty); each corner takes the texture coordinates the
 * vertex has in the first surface using it. The object's normals are
 * recomputed. */
Surface *create_surface_from_vertices(listitem *vertices);
/* New polygon object (not in the world) holding a copy of each vertex and
 * one surface through the copies in list order. */
QBObject *create_surface_object_from_vertices(listitem *vertices);

#endif
