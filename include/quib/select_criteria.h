/* Selecting geometry by a rule instead of by picking: surfaces by material,
 * edge and surface loops, boundary and outer vertices, connected surfaces
 * and surfaces by type, with the surface tests behind the selection by type.
 * Every change of the selection is one undoable selection step, recorded
 * before the selection changes. */
#ifndef QUIB_SELECT_CRITERIA_H
#define QUIB_SELECT_CRITERIA_H

#include "quib/list.h"
#include "quib/undo_steps.h"

class QBObject;
class QBMaterial;
struct Surface;

/* ---- Surface tests (1 or 0) ---- */

int qb_surface_is_line(Surface *surface);
int qb_surface_is_closedline(Surface *surface);
int qb_surface_is_polygon(Surface *surface);
/* A polygon of 3 corners. */
int qb_surface_is_poly_triangle(Surface *surface);
/* A polygon of 4 corners. */
int qb_surface_is_poly_quad(Surface *surface);
/* A polygon of 5 or more corners. */
int qb_surface_poly_has_more_than_four_vertices(Surface *surface);
/* A polygon of 2 corners or fewer. */
int qb_surface_is_invalid_poly(Surface *surface);
/* A polygon of 3 or more corners whose first three are in line, or with a
 * corner farther than 1e-5 from the plane of the first three. */
int qb_surface_is_nonplanar(Surface *surface);
/* The negation of qb_surface_is_nonplanar. */
int qb_surface_is_planar(Surface *surface);

/* ---- Surfaces by material ---- */

/* Prepends to the list the surfaces of that material index of the object,
 * when it is visible and not locked, and so on down its descendants (each
 * tested the same way). */
void collect_surfaces_with_material(QBObject *object, int index, listitem **list);
/* The surfaces of the material's palette index in the whole tree (a new
 * list); null when the material is not in the palette. */
listitem *qb_get_surfaces_by_material(QBMaterial *material);

/* The selection step of select by material: execute aborts with "No
 * surfaces with material #<n>" when none are found, else selects them by
 * the select mode. */
class UndoableSelectSurfacesByMaterial : public UndoableSelection {
 protected:
  int material;

 public:
  explicit UndoableSelectSurfacesByMaterial(int material);
  ~UndoableSelectSurfacesByMaterial() override;
  void execute() override;
};

/* ---- Commands ---- */

/* select_surfaces_by_material <n>: materials 0..65535; others are refused
 * with a message. Records "select by material". */
void select_surfaces_by_material(int material);
/* select_loop: surface mode the quad loop across the selected pair of
 * quads ("select surface loop"), vertex mode the edge loop through the
 * selected edge ("select edge loop"). */
void command_select_loop(void);
/* select_boundary_vertices: the ends of the selection's edges that border
 * one surface; select_outer_vertices: the same over the outline of the
 * selection. Both switch to vertex mode as a step of its own when needed,
 * then record "select outer vertices". */
void command_select_boundary_vertices(void);
void command_select_outer_vertices(void);
/* select_surfaces_connected: adds every surface reachable across shared
 * edges from the selected whole surfaces ("select connected surfaces").
 * Breadth first over the edges: linear in the objects' corners. */
void command_surfaces_select_connected(void);
/* select_surfaces_by_type <word>: line, closedline, polygon, nonplanar,
 * planar, triangle, quad, morethan4vertices, invalidpoly, badtriangulation,
 * degenerateuvs. Records "select surfaces", also when none is found (the
 * selection is then cleared). */
void surfaces_select_by_type(int argc, char **argv);
/* exp: prints "experimental!" on the console; changes nothing. */
void selected_exp(void);

#endif
