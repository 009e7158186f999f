/* Exchange formats read and written by the program itself: Quake 3 levels,
 * vector files and Quake II models in; Quake II models, DIVE, DVS, MASSIVE,
 * POV-Ray and RenderMan scenes out.
 *
 * Readers return a new tree that belongs to the caller (null when nothing
 * could be read; nothing of a refused file is made). Writers take the file
 * name and the top of the tree to write (the world, or a world of copies of
 * the selection); they write beside the file and rename over it, so a failed
 * write leaves an earlier file of that name as it was, and return 1 on
 * success, 0 after a message on failure. */
#ifndef QUIB_EXCHANGE_FILES_H
#define QUIB_EXCHANGE_FILES_H

class QBObject;

/* Reads a Quake 3 level (".bsp"): a new world with one object per texture
 * record holding the level's polygon faces as triangles, each texture looked
 * for from the parent of the level's folder. Null after a message when the
 * file cannot be read or is not a Quake 3 level, and null without one when
 * the level has no texture records. */
QBObject *qb_import_quake3bsp(const char *file_name);
/* Reads a vector file (".vec", ".r2v"): one object of open lines lying in
 * the plane y = 0, points at the same position sharing one vertex. Null
 * after a console message when a record cannot be read. */
QBObject *qb_import_vector(const char *file_name);
/* Reads frame 0 of a Quake II model (".md2") into a new object of smooth
 * triangles, corners at the same position sharing a vertex; y and z are
 * exchanged when the preference md2_swap_yz is set. Null after a console
 * line when the file cannot be read, is not MD2 or does not hold its
 * tables. */
QBObject *qb_import_md2(const char *file_name);

/* Writes the triangles of the tree as a one-frame Quake II model with at
 * most one skin (the first texture met); refused with a message when there
 * are no triangles or more vertices or texture pairs than 16-bit indices
 * hold. */
int write_md2(const char *file_name, QBObject *top);
/* Writes a DIVE object file (".vr"): the scene's lights, then the tree of
 * objects with their materials, polygons and lines. */
int write_dive(const char *file_name, QBObject *top);
/* Writes the DIV-VIZ2 pair "<name>.vmf" (the palette) and "<name>.vgf" (the
 * geometry); neither replaces an earlier file unless both are written. */
int write_dvs(const char *file_name, QBObject *top);
/* Writes the tree as MASSIVE agent geometry (".massive"). */
int write_massive(const char *file_name, QBObject *top);
/* Writes a POV-Ray scene (".pov"): the 3D view's camera, a texture per
 * palette material, the lights and every object as triangles (textured
 * objects as a mesh2 with an image map). */
int write_POV(const char *file_name, QBObject *top);
/* Writes a RenderMan RIB file (".rib"): with output_rib_header the image,
 * projection, lights and camera first, then point lights and the objects as
 * Polygon statements in transform blocks (x mirrored). */
int write_renderman(const char *file_name, QBObject *top);

#endif
