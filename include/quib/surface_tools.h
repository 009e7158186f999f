/* The small surface operations: adjacent selected surfaces merged into one
 * polygon, surfaces flattened onto their mean plane, the corner order
 * rotated, shared vertices given a copy per surface, surfaces hidden and
 * shown, the total area measured, and two diagnostic helpers. */
#ifndef QUIB_SURFACE_TOOLS_H
#define QUIB_SURFACE_TOOLS_H

#include "quib/list.h"
#include "quib/object.h"
#include "quib/undo.h"
#include "quib/undo_steps.h"
#include "quib/vector.h"

/* Merges the adjacent whole selected surfaces of one object into one
 * polygon along their outline; vertices only they used leave the object. */
class UndoableCombineSurfaces : public UndoableModifyGeometry {
 public:
  UndoableCombineSurfaces();
  ~UndoableCombineSurfaces() override;
  void execute() override;
};

/* Moves the first corner of each whole selected surface to the end. The
 * first execute keeps the surfaces it changed; undo moves their last corner
 * back to the front, redo turns exactly those again. */
class UndoableChangeVertexOrder : public Undoable {
 public:
  listitem *surfaces; /* own list, filled by the first execute */
  int filled;

  UndoableChangeVertexOrder();
  ~UndoableChangeVertexOrder() override;
  void execute() override;
  void undo() override;
};

/* Handler of `combine_surfaces` ("combine surfaces"); 1 when recorded. */
int selected_combine_surfaces(void);
/* Handler of `surface_change_vertex_order` ("change vertex order"); 1 when
 * recorded. */
int selected_surface_change_vertex_order(void);
/* Handler of `flatten_surfaces`: the vertices of the whole selected surfaces
 * moved onto the plane through the mean of their centres with the mean of
 * their normals ("flatten"). */
void selected_flatten_surfaces(void);
/* Handler of `unshare_vertices`: every surface after the first at a
 * covered vertex gets its own copy of it ("unweld vertices"). */
void selected_unshare_vertices(void);
/* Handler of `surfaces_hide_selected` (surface and vertex mode, no undo):
 * returns how many surfaces were hidden. */
int qb_command_hide_selected_surfaces(void);
/* Handler of `surfaces_unhide_all`: every surface of the scene shown. */
void qb_command_unhide_hidden_surfaces(void);
/* Handler of `calc_surface_area`: a message box with the count and the total
 * area of the whole selected surfaces. */
void selected_calc_area(void);

/* A surface of 2 or more corners has its first corner moved to the end; its
 * normal is flagged for an update and its object marked changed. */
void surface_change_vertex_order(Surface *surface);
/* The same with the last corner moved to the front. */
void surface_change_vertex_order2(Surface *surface);
/* normal . point - normal . plane_point (a signed distance for a unit normal). */
float distance_from_plane(Point3 *point, Point3 *normal, Point3 *plane_point);
/* Prints the object's surfaces on the console and reports corners whose
 * vertex is not in the object's vertex list (such a surface gets material
 * 11 so that it shows). */
void qb_object_check_integrity(QBObject *object);

#endif
