/* Dividing surfaces and edges, extruding edges, and the small helpers that
 * walk the corners of a surface.
 *
 * Each operation is one geometry undo step: "divide surfaces" splits every
 * whole selected surface into quads around a new centre vertex after
 * halving the edges of the selection; "divide edge" splits the triangles on
 * the edge between two selected vertices; "extrude edges" grows a strip of
 * flat quads from the selected edges, whose new outer vertices become the
 * selection so that the user can drag them out. */
#ifndef QUIB_EDGE_EDIT_H
#define QUIB_EDGE_EDIT_H

#include "quib/list.h"
#include "quib/undo_steps.h"

struct SVertex;
struct Surface;
struct Vertex;

class UndoableDivideSurfaces : public UndoableModifyGeometry {
 public:
  ~UndoableDivideSurfaces() override;
  void execute() override;
};

class UndoableDivideEdges : public UndoableModifyGeometry {
 public:
  ~UndoableDivideEdges() override;
  void execute() override;
};

class UndoableExtrudeEdges : public UndoableModifyGeometry {
 public:
  ~UndoableExtrudeEdges() override;
  void execute() override;
};

/* Handler of `surface_subdivide`: the step "divide surfaces"; 1 when recorded. */
int selected_subdivide_surfaces(void);
/* Handler of `divide_edge`: the step "divide edge" for exactly two selected
 * vertices of one object; 1 when recorded. */
int selected_divide_edges(void);
/* Splits the triangle on the edge between neighbouring corners at a and b
 * into two triangles at the edge's midpoint (found or made by exact
 * position; a made one is appended to *new_vertices). The new triangles are
 * appended to *new_surfaces and put first in the object, the old one is
 * taken out of it and appended to *removed_surfaces. 1 when divided, 0 for
 * a surface that is not a triangle or whose a and b are not neighbours.
 * `unused` is not read. */
int surface_divide_edge(Surface *surface, Vertex *a, Vertex *b, listitem **new_vertices,
                        listitem **new_surfaces, listitem **unused, listitem **removed_surfaces);
/* Handler of `extrude_edges` (vertex select mode): the step "extrude edges";
 * 1 when recorded. */
int selected_extrude_edges(void);

/* The corner after the first corner at the vertex (the first after the
 * last, but none after the last corner of an open line); null when the
 * vertex is not used. */
SVertex *surface_get_next_svertex(Surface *surface, Vertex *vertex);
/* The corner before the first corner at the vertex (the last before the
 * first); null when the vertex is not used. */
SVertex *surface_get_previous_svertex(Surface *surface, Vertex *vertex);
/* The corner after the given corner (the first after the last); null when
 * the corner is not the surface's. */
SVertex *surface_get_svertex_after(Surface *surface, SVertex *corner);
/* 1 when b is the vertex of the corner after or before a's first corner. */
int surface_has_adjacent_vertices(Surface *surface, Vertex *a, Vertex *b);

#endif
