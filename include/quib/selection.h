/* The selection: selected flags on objects, surfaces and vertices, one global
 * record that counts them and holds their bounding box, the select mode, the
 * selection-changed callbacks, queries, snapshots and selection by name.
 *
 * Select modes: 0 group ("tree"), 1 object, 2 surface, 3 vertex (4 "light"
 * has a name but nothing sets it). The marking functions keep the counts;
 * none of the functions here records an undo step unless it says so.
 *
 * Lists returned by the queries are new lists: the caller frees them with
 * list_free (the items stay the scene's). A snapshot belongs to whoever took
 * it and is freed with qb_selection_free. */
#ifndef QUIB_SELECTION_H
#define QUIB_SELECTION_H

#include <stddef.h>

#include "quib/list.h"
#include "quib/vector.h"

class QBObject;
struct Surface;
struct Vertex;

enum {
  SELECT_MODE_GROUP = 0,
  SELECT_MODE_OBJECT = 1,
  SELECT_MODE_SURFACE = 2,
  SELECT_MODE_VERTEX = 3,
  SELECT_MODE_LIGHT = 4,
};

/* The selection record; snapshots are further records of the same type. */
struct QBSelection {
  int numvert;      /* selected vertices */
  int numsurface;   /* selected surfaces */
  int numobjects;   /* selected objects */
  Point3 max;       /* bounding box */
  Point3 min;
  Point3 centre;    /* midpoint of max and min */
  Point3 size;      /* absolute per-axis extent */
  int valid;        /* 1 when the box describes a non-empty selection */
  listitem *items;  /* snapshots only: the selected items of `select_mode` */
  int select_mode;  /* snapshots only */
  int items_block;  /* snapshots only: the item nodes are one block (qb_selection_free knows) */

  /* Whether the box has extent on an axis the projection code shows
   * (0/3 x or y, 1/4 y or z, 2/5 x or z, 6 any); an unknown code gives 1. */
  int resize_handles_are_valid(int projection);
};

/* The live selection record (never null). */
QBSelection *qb_get_selection(void);

/* ---- Select mode ---- */

int qb_get_select_mode(void);
/* The mode's name: "tree", "object", "surface", "vertex", "light"; null above 4. */
const char *select_mode_name(int mode);
/* Changes the mode as one undo step "change select mode" converting the
 * selection; asking for the current mode only tells the interface. Handler
 * of `set_select_mode`. Modes outside 0..4 are refused with a message. */
void set_new_select_mode(int mode);
/* The same under the given step name. Inside another step's execute, undo or
 * redo the change is made without a step of its own (the running step owns
 * the selection it restores). */
void add_undoable_change_select_mode(int mode, const char *step_name);
/* Tells the interface the mode (Tcl set_select_mode_ui <name>). */
void set_new_select_mode_ui(int mode);
/* The current mode's status-line text. */
void display_select_mode(void);

/* ---- Low-level marking (each checks the mode first: in another mode it
 * prints a console line and returns 0; returns how many items changed) ---- */

int selection_select_toplevel_objects(listitem *objects); /* group mode */
int selection_select_objects(listitem *objects);          /* object mode */
int selection_select_surfaces(listitem *surfaces);        /* surface mode */
int selection_select_vertices(listitem *vertices);        /* vertex mode */
int selection_unselect_surfaces(listitem *surfaces);      /* surface mode */
int selection_unselect_vertices(listitem *vertices);      /* vertex mode */
/* Clears the selected flags (and vertex order numbers) of the object's tree;
 * the counts are not touched. */
void set_all_unselected(QBObject *object);

/* ---- Selection changes (box refreshed, callbacks called; no undo step) ---- */

void qb_select_object(QBObject *object);
void qb_unselect_object(QBObject *object);
void qb_selection_select_objectlist(listitem *objects);
/* Surface mode: the surfaces; vertex mode: their distinct vertices. */
void qb_selection_select_surfacelist(listitem *surfaces);
/* The same for an array of surfaces. In surface mode, with nothing but
 * surfaces selected afterwards, a given box is taken as the selection's box
 * instead of measuring it again: it must be the box of the corners of every
 * selected surface grown as find_bounding_box grows it (surface_box_grow
 * from surface_box_start, over the world's objects and their surfaces in
 * order). */
void qb_selection_select_surface_array(void *const *surfaces, size_t count, const Point3 *box_max = nullptr,
                                       const Point3 *box_min = nullptr);
void qb_selection_select_vertexlist(listitem *vertices);
void qb_selection_deselect_vertexlist(listitem *vertices);
/* Selects by surface in any mode (vertex: its vertices; object: its owner;
 * group: the owner's top-level ancestor). */
void qb_selection_select_by_surfaces(listitem *surfaces);
void qb_selection_select_by_surface(Surface *surface);
/* Deselects everything, zeroes the counts, box invalid, callbacks, status
 * "nothing selected". */
void clear_selection(void);
/* Picking: applies the items by mode (add, remove, or replace when neither)
 * as one undo step "change selection"; 1 when the selection changed. */
int selection_alter(listitem *items, int add, int remove);

/* ---- Callbacks and state ---- */

typedef void (*selection_changed_callback)(const char *reason, void *userdata);
/* Makes the single selected object the current one, then calls every
 * callback in registration order. Callbacks may add or remove callbacks:
 * the walk goes over the list as it was when the call began, skipping the
 * ones removed meanwhile. Handler of `selection_changed`. */
void selection_changed(const char *reason);
/* Appends the pair; a function already registered is refused (console). */
void qb_add_selection_changed_callback(selection_changed_callback function, void *userdata);
/* 1 when the function was registered (and is now removed), else 0. */
int qb_remove_selection_changed_callback(selection_changed_callback function);
/* The last object that was the only selected one, or null. */
QBObject *get_current_object(void);
/* Forgets the current object (the world was replaced or the object deleted). */
void reset_current_object(void);
/* Deprecated: the three outputs become null; returns the select mode. */
int qb_get_current_selection(listitem **vertices, listitem **surfaces, listitem **objects);
int nothing_is_selected(void);
int qb_selection_is_empty(void);
int selection_get_num_vertices(void);
int selection_get_num_surfaces(void);
int selection_get_num_objects(void);

/* ---- Queries (new lists; "prepended" lists hold the reverse of the walk:
 * the world first, then its descendants depth first) ---- */

listitem *qb_selection_get_vertices(void);
/* Sorted by selection order, ascending. */
listitem *qb_selection_get_vertices_ordered(void);
listitem *qb_selection_get_surfaces(void);
listitem *qb_selection_get_objects(void);
listitem *qb_selection_get_objects_ordered(void);
/* Selected children of the world, in children order. */
listitem *qb_selection_get_groups(void);
listitem *qb_selection_get_groups_ordered(void);
/* Polygon objects selected or under a selected object. */
listitem *qb_selection_get_poly_objects(void);
/* Selected objects with at least one vertex, by selection order. */
listitem *qb_selection_get_poly_objects_ordered(void);
/* Objects with any selected part for the mode (group: the groups). */
listitem *qb_selection_get_part_selected_objects(void);
/* Distinct top-level ancestors of the part-selected objects. */
listitem *qb_selection_get_part_selected_toplevel_objects(void);
/* Surface mode: surfaces touching a selected surface's vertex; vertex mode:
 * surfaces using a selected vertex; else a console line and null. Uses the
 * vertex marks. */
listitem *qb_selection_get_part_selected_surfaces(void);
/* The vertices the selection covers, in any mode. */
listitem *qb_selection_get_vertices_all(void);
/* The surfaces the selection covers wholly, in any mode; null when none. */
listitem *qb_selection_get_whole_surfaces_all(void);
/* Surface mode: the selected surfaces; vertex mode: surfaces whose vertices
 * are all selected; else a console line and null. */
listitem *find_selected_whole_surfaces(void);
/* Normalised sum of the normals of the wholly covered surfaces: 1, or 0 with
 * out = (0, 0, 0) when there are none. */
int qb_selection_get_direction(Point3 *out);

/* ---- Snapshots ---- */

/* A new record: counts, box, mode and the items of the mode. The caller owns
 * it and frees it with qb_selection_free (its item list is one block). */
QBSelection *qb_selection_get_snapshot(void);
/* Frees the items and the record; null is allowed. */
void qb_selection_free(QBSelection *snapshot);
/* Clears the selection, then marks the snapshot's items in its mode (setting
 * the mode without a step when it differs) and takes its box; null only
 * clears (console line). */
void qb_selection_restore_from_snapshot(QBSelection *snapshot);

/* ---- Bounding box ---- */

void find_bounding_box(void);
/* The box find_bounding_box starts from, and its growth by one point. */
void surface_box_start(Point3 *max, Point3 *min);
inline void surface_box_grow(Point3 *max, Point3 *min, float x, float y, float z) {
  if (x > max->x) max->x = x;
  if (y > max->y) max->y = y;
  if (z > max->z) max->z = z;
  if (x < min->x) min->x = x;
  if (y < min->y) min->y = y;
  if (z < min->z) min->z = z;
}
/* Takes a box grown that way as the selection's box (valid, centre, size). */
void set_selection_box(Point3 max, Point3 min);
void move_bounding_box(Point3 *offset);
void recalc_bb_info(void);
/* Sets the box from a handle drag (face code 0..5, handle bits 1 top,
 * 2 bottom, 4 left, 8 right). */
void resize_bounding_box(Point3 *current, Point3 *press, Point3 *max_at_press,
                         Point3 *min_at_press, int face, int from_centre, int handle);
/* Strictly inside the box widened by the tolerance, on the two axes the
 * projection code shows; 0 for the perspective (6) or an unknown code. */
int is_in_box(Point3 *point, int projection, float tolerance);
/* Copy out the box; return valid. */
int qb_selection_get_bounding_box(Point3 *min, Point3 *max);
int qb_selection_get_bounding_box_centre(Point3 *out);
int qb_selection_get_bounding_box_size(Point3 *out);
/* Grows max and min by the object's tree; returns the point count. */
int find_object_bound(QBObject *object, Point3 *max, Point3 *min);
int find_children_bound(QBObject *object, Point3 *max, Point3 *min);
/* Per-axis minimum of the object's own vertices; (0,0,0) without any. */
void find_object_min(QBObject *object, Point3 *out);
/* Extent of the object tree's bound; returns the vertex count. */
int find_object_size(QBObject *object, Point3 *out);
void find_box(Point3 *a, Point3 *b, Point3 *max, Point3 *min);
void find_box_centre(Point3 *max, Point3 *min, Point3 *out);
void find_box_size(Point3 *max, Point3 *min, Point3 *out);
/* 1 when (x, y) lies in the rectangle {x, y, width, height}; dx, dy relative. */
int in_irect(int x, int y, const int *rect, int *dx, int *dy);

/* ---- By name and by test ---- */

/* Case-insensitive match: '*' any run, '?' any one character. */
int name_matches_pattern(const char *name, const char *pattern);
/* Selects (unselects) every visible, unlocked object whose name matches.
 * Handlers of `select_by_name` and `unselect_by_name`; no undo step. */
void select_by_name(const char *pattern);
void unselect_by_name(const char *pattern);
/* Calls action on every object under the world (depth first) for which test
 * is non-zero; then redraws and refreshes the interface. */
void find_object_and_operate(int (*test)(QBObject *object, void *data), void *data,
                             void (*action)(QBObject *object));

/* ---- Commands of the selection ---- */

/* Records "clear selection", clears, refreshes. Handler of `clear_selection`. */
void clear_selection_refresh(void);
/* Records "select all" and selects the world. Handler of `select_all`. */
void select_all(void);
/* Handler of `select_part_selected_surfaces`: adds the surfaces that use a
 * selected vertex; no undo step. */
void select_part_selected_surfaces(void);

/* ---- Refresh of the selected objects' normals ---- */

/* object_calc_normals on each part-selected object when the preference
 * recalc_normals is on. */
void selected_calc_normals(void);
/* object_calc_normals_force on each part-selected object. */
void selected_calc_normals_force(void);
/* Refresh of each part-selected object (not its children). */
void selected_objects_refresh(void);
/* qb_object_refresh_subdivision of each part-selected object. */
void selected_refresh_subdivisions(void);
/* qb_object_refresh_subdivision_material of each part-selected object that
 * is subdivided: its copies take their control surfaces' materials, shading
 * and two-sided bits. */
void selected_refresh_subdivision_material(void);

#endif
