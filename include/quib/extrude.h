/* Extrusion: whole selected surfaces move by an offset or along their
 * normals and are joined to the rest of their object by side walls, in one
 * or more rows, as one undo step "extrude". Also the small vertex and
 * surface helpers that extrusion and the other building operations share.
 *
 * Extrusion keeps the selected surfaces' places as caps (copies moved by
 * the offset, with the original corners' texture coordinates) and builds a
 * wall quad per row on every external edge (an edge no other selected
 * surface uses both vertices of). The selected surfaces, and their vertices
 * no remaining surface uses, leave the scene; the caps become the selection
 * (group and object select mode switch to surface mode). Undo puts back
 * exactly what was there, with the selection before the step. Cost: linear
 * in the corners of the touched objects. */
#ifndef QUIB_EXTRUDE_H
#define QUIB_EXTRUDE_H

#include "quib/list.h"
#include "quib/undo_steps.h"
#include "quib/vector.h"

class QBObject;
struct Surface;
struct Vertex;

/* The most wall rows one extrusion builds; larger counts are refused. */
enum { QB_EXTRUDE_MAX_SECTIONS = 1000 };

/* Extrusion by an offset: new vertices are found or made by exact position
 * in their object (a vertex already at the place is used, whether it was
 * there before or made by this step). Sections below 1 build no walls. */
class UndoableExtrude : public UndoableModifyGeometry {
 public:
  Point3 offset;
  int sections;

  UndoableExtrude(Point3 *offset, int sections);
  ~UndoableExtrude() override;
  void execute() override;
};

/* Extrusion along the normals: every cap vertex moves by the distance along
 * the normalised sum of the normals of the selected surfaces around it
 * (each counted once for its cap and once for every top-row wall at the
 * vertex); wall rows lie evenly between the original vertex and its cap
 * vertex. Every new vertex is new: one per original vertex and row. */
class UndoableExtrudeNormal : public UndoableModifyGeometry {
 public:
  float distance;
  int sections;

  UndoableExtrudeNormal(float distance, int sections);
  ~UndoableExtrudeNormal() override;
  void execute() override;
};

/* Handler of `extrude_dist`: extrudes the whole selected surfaces by
 * (x, y, z) in `sections` rows. Non-finite numbers and section counts above
 * QB_EXTRUDE_MAX_SECTIONS are refused with a message. Returns add_undoable's
 * result (1 recorded, 0 not). */
int selected_extrude_dist(float x, float y, float z, int sections);
/* Handler of `extrude_normal_dist`: extrudes along the normals by the
 * distance; the section count is the float truncated. Refuses (message,
 * nothing recorded) when no whole surface is selected. */
void selected_extrude_normal_dist(float distance, float sections);
/* The extrude tool's entry when a drag starts: extrudes by end - start;
 * shows "extrude cancelled" when nothing was recorded. */
int extrude_selected(Point3 *start, Point3 *end, int sections);

/* ---- Helpers of the building operations ---- */

/* Position (from 0) of the first corner at the vertex; -1 when none. */
int surface_vertex_index(Surface *surface, Vertex *vertex);
/* 1 when a corner of the surface is at the vertex. */
int point_in_surface(Vertex *vertex, Surface *surface);
/* 1 when the corner positions of a and b differ by exactly 1, or (not for an
 * open line) by the corner count less 1; a vertex not in the surface counts
 * as position -1. */
int surface_points_are_linked(Surface *surface, Vertex *a, Vertex *b);
/* 1 when a surface of the world object itself (not of its children) uses
 * both and surface_points_are_linked holds. */
int points_are_joined(Vertex *a, Vertex *b);
/* 1 when the list is empty or every vertex belongs to the first one's object. */
int vertices_owned_by_same_object(listitem *vertices);
/* New list (same order) of new vertices, each a copy of one listed vertex in
 * every field (but the scratch link and the edge builder's adjacency record),
 * with the point subtracted from its position. The copies are in no object
 * (their owner field names the original's): the caller owns them. */
listitem *copy_pointlist(listitem *vertices, Point3 *point);
/* New list, in reverse order, of new surfaces with each listed surface's
 * properties; a corner uses the new vertex at the position its vertex has in
 * the old list (texture coordinates 0, 0). In no object: the caller owns them. */
listitem *copy_surfacelist(listitem *surfaces, listitem *old_vertices, listitem *new_vertices);
/* New list of side surfaces, one per edge of each surface (an open line's
 * closing edge skipped), with the surface's material only: corners at the
 * edge's second old vertex, its new counterpart unless at exactly the same
 * place, the first vertex's new counterpart, the first old vertex unless at
 * exactly the same place as that counterpart; texture coordinates 0, 0. In
 * no object: the caller owns them. */
listitem *create_link_surfaces(listitem *surfaces, listitem *old_vertices, listitem *new_vertices);

#endif
