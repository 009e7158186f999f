/* Indexed triangle meshes: the flat, array-based form of a polygon object
 * for algorithms that work on triangles (polygon reduction, exporters).
 *
 * A mesh owns its three arrays (myalloc blocks); an array is valid while
 * its count is not 0. Converting an object never changes it, except that
 * its vertex index fields are renumbered 0, 1, 2 ... in list order. */
#ifndef QUIB_MESH_H
#define QUIB_MESH_H

#include "quib/list.h"
#include "quib/vector.h"

class QBObject;

/* A triangle: indexes into the position array, texture coordinates of the
 * three corners, palette material, surface flags in the model-file
 * encoding (type in bits 0-2, smooth bit 4, two-sided bit 5), normal. */
struct QBMeshTriangle_t {
  int v[3];
  float u[3];
  float tv[3];
  int material;
  int flags;
  Point3 normal;
};

/* An edge between two positions and its two triangles; an edge of one
 * triangle names that triangle twice. */
struct QBMeshEdge_t {
  int v[2];
  int t[2];
};

struct QBMesh_t {
  int num_vertices;
  int num_triangles;
  int num_edges;
  Point3 *vertices;
  QBMeshTriangle_t *triangles;
  QBMeshEdge_t *edges;
};

/* New empty mesh (counts 0, arrays null); free it with qb_mesh_free. */
QBMesh_t *qb_new_mesh(void);
/* Frees each array whose count is not 0, then the mesh. */
void qb_mesh_free(QBMesh_t *mesh);
/* Appends n positions (copied; the array is reallocated). */
void qb_mesh_add_vertices(QBMesh_t *mesh, const Point3 *positions, int n);
/* Appends n triangles (copied; the array is reallocated). */
void qb_mesh_add_triangles(QBMesh_t *mesh, const QBMeshTriangle_t *triangles, int n);
/* Frees the triangle array and sets its count to 0. */
void qb_mesh_delete_all_triangles(QBMesh_t *mesh);

/* New mesh of the object's polygons (larger ones triangulated), with its
 * positions and edges; null when the object yields no triangle. */
QBMesh_t *qb_object_to_mesh(QBObject *object);
/* New polygon object with one vertex per position and one surface per
 * triangle (in reverse triangle order); normals come with the next refresh. */
QBObject *qb_mesh_to_object(QBMesh_t *mesh);
/* Puts a new array of the object's vertex positions (list order) into the
 * mesh and returns the count; with no vertices the array is null and 0 is
 * returned (the count is left). */
int qb_mesh_get_object_vertices(QBObject *object, QBMesh_t *mesh);
/* New list of new triangles of the object's polygons, in reverse surface
 * order; free it with list_free_all. Renumbers the vertex index fields. */
listitem *qb_object_get_meshtriangle_list(QBObject *object);
/* The same triangles as one new array (myalloc) in list order; returns the
 * count (0 and a null array with none). */
int qb_object_get_meshtriangle_array(QBObject *object, QBMeshTriangle_t **out);
/* New list of new edges of the mesh's triangles (newest first); null with
 * none. Free it with list_free_all. Hashed: O(triangles). */
listitem *qb_mesh_get_edge_list(QBMesh_t *mesh);
/* Replaces the mesh's edges by those of qb_mesh_get_edge_list, in list
 * order; returns the count. */
int qb_mesh_find_edges(QBMesh_t *mesh);
/* Index of the first edge from a to b (*direction 1) or from b to a
 * (*direction -1); -1 and *direction 0 when none. O(edges). */
int find_edge_in_meshedges(QBMesh_t *mesh, int a, int b, int *direction);
/* The edges of the object's surfaces with the surfaces that share them, as
 * indexes into the vertex and surface lists; *out gets a new array (null
 * with none); returns the count. Hashed: O(corners). */
int qb_object_find_edges(QBObject *object, QBMeshEdge_t **out);
/* New edge record (myalloc). */
QBMeshEdge_t *qb_new_edge(int v1, int v2, int t1, int t2);
/* Prints the edge record on the console. */
void qb_edge_print(QBMeshEdge_t *edge);

#endif
