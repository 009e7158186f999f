/* Readers and a writer of the program's own that only plug-ins reach: no
 * importer or exporter is registered for them (the File menu reads and
 * writes these formats through the import library and lib3ds).
 *
 * LightWave 5 objects ("FORM" ... "LWOB") and scenes ("LWSC"), ASCII DXF
 * drawings, and 3D Studio files through the program's own chunk code.
 *
 * Readers return a new tree that belongs to the caller (add it to the world,
 * for instance with add_undoable_world_add_object, or free it with
 * object_delete); null when nothing could be read, and then nothing of the
 * file was made (no palette entries either, except where noted). Faults
 * that a reader skips are reported as console lines; the status line shows
 * progress. Main thread only. */
#ifndef QUIB_PLUGIN_FORMATS_H
#define QUIB_PLUGIN_FORMATS_H

class QBObject;

/* Reads a LightWave object or scene, chosen by the file's first four bytes
 * ("FORM" an object, "LWSC" a scene); any other start shows a message box
 * naming the file and gives null. */
QBObject *qb_import_lightwave(const char *file_name);
/* Reads a LightWave 5 object file into one new polygon object: the points,
 * the polygons (at the front of its surface list, in file order) and the
 * surfaces' colour, smoothing and double-sided flags as palette materials
 * and surface bits. A LightWave 6 object ("LWO2") shows a message box and
 * gives null; so do a damaged form or chunk (with a console line). */
QBObject *load_lightwave_object(const char *file_name);

/* Reads an ASCII DXF drawing into a new world: lines, polylines, polyface
 * meshes and 3D faces in one object, circles and arcs as its children,
 * blocks at their definition and at each insertion as objects of their own.
 * Colours are the nine basic colour numbers (others white); circles and arcs
 * have the preference dxf_circle_points as points. Null when the file
 * cannot be opened, a pair cannot be read or the file ends before its
 * "EOF" (nothing is added to the palette then). */
QBObject *qb_import_dxf(const char *file_name);
/* The same function under its other name. */
QBObject *load_dxf_file(const char *file_name);

/* Reads a 3D Studio file with the program's own chunk reader: a new polygon
 * object with one child object per material group of every mesh (smooth
 * triangles; with the preference optimize_3ds_import corners at one point
 * share a vertex), the file's materials appended to the palette, textures
 * looked for beside the file. y and z are exchanged as the preference
 * swap_3ds_yz says. Null (console line "Failed to parse ...") when a chunk
 * or a count does not fit the file or it is not a 3DS file. */
QBObject *qb_import_3ds(const char *file_name);
/* Reads the file as qb_import_3ds does and frees what it read (the palette
 * keeps the file's materials); shows a message box when nothing could be
 * read. Returns 1 in every case. */
int load_3ds_file(const char *file_name);
/* Writes the polygon objects of the tree as 3DS triangle meshes with
 * material groups, the palette as materials and each textured object's
 * texture as a texture map. An object too large for the format's 16-bit
 * counts (65,535 triangles, or vertices untextured, or 21,845 triangles
 * textured) refuses the whole export with a message box. Written beside
 * the file and renamed over it: a refused or failed export leaves an
 * earlier file of that name as it was. 1 when written, 0 otherwise. */
int write_3ds(const char *file_name, QBObject *top);

#endif
