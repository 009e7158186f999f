/* Drawing single objects, surfaces and vertices in a view: filled and lit
 * surfaces with their palette materials and textures, outlines, the
 * selected surfaces and vertices, and an object's editing overlays
 * (vertices, subdivision cage, outlines over filled surfaces, normals,
 * centre marker, light marker, name).
 *
 * Large objects are drawn from arrays built once and rebuilt when the
 * object changes (see qb_object_touch); picking and the previews of a
 * vertex or surface drag draw surface by surface. Hidden surfaces are never
 * drawn. A polygon the tessellator refuses is outlined in red and keeps
 * SURFACE_TRIANGULATION_FAILED until it can be tessellated. Colour indices
 * are those of set_col. */
#ifndef QUIB_DRAW_OBJECT_H
#define QUIB_DRAW_OBJECT_H

class QBObject;
class QBViewWin;
struct Surface;
struct Vertex;

/* Makes the shared polygon tessellator ready (every frame calls it). */
void init_triangulation(void);
/* Nothing for a joint; otherwise the surfaces of the shown subdivided copy,
 * or of the object itself. */
void draw_one_object(QBObject *object, int selected, QBViewWin *view, int filled);
/* The surfaces of one object, filled and lit or as outlines. */
void draw_object_surfaces(QBObject *object, int selected, QBViewWin *view, int filled,
                          int pick_names, int is_copy);
/* One surface in the filled style (lines and small polygons in flat colours). */
void draw_surface_filled(Surface *surface, int textured, int selected, int is_copy);
/* The outlines of all surfaces of the object. */
void draw_surface_outlines(QBViewWin *view, int cull, int use_materials, QBObject *object,
                           int locked, int as_loops, int pick_names);
/* A locked object in colour index 15 (outlines, or filled per the view). */
void draw_locked_object(QBViewWin *view, QBObject *object);
/* One polygon through the tessellator; 1 when it succeeded. */
int tessellate_surface(Surface *surface, int with_normals, int textured);
int surface_render_triangulated(Surface *surface, int with_normals, int textured);
/* The overlays of one object (overlay pass). */
void draw_object_overlay(QBObject *object, int selected, QBViewWin *view);
/* Points at the object's vertices (colour index 5 when selected, else 4). */
void draw_object_vertices(QBObject *object, int selected, QBViewWin *view);
/* Points at the selected vertices of the object and everything below it. */
void draw_selected_vertices(QBObject *object);
/* The selected surfaces of the whole scene: stippled fill and thick edges. */
void draw_selected_surfaces(QBViewWin *view, int cull);
/* The light's marker: a diamond with a cross, in three planes. */
void draw_light_marker(QBObject *light, int selected, int picking, QBViewWin *view);
/* A colour preference as the lit material of both faces (alpha 1, or
 * 1 - transparency). */
void set_col_lit(int index);
void set_col_lit_alpha(int index, float transparency);
/* GL_LIGHTING to the given state, touched only when it differs. */
void gl_set_lighting(int on);
/* Does nothing (kept for plug-ins). */
void cache_material(void);
/* One GL_LINES segment between the two vertices' stored positions. */
void draw_vert_line(Vertex *a, Vertex *b, QBViewWin *view, int unused);

#endif
