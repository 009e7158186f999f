/* Edges between the corners of surfaces, and the growable pointer array.
 *
 * Objects store no edges: an edge is two successive corners of a surface.
 * Whenever edges are needed they are built by hashing the vertex pairs of
 * the surfaces (cost O(corners)), and handed out as a list or a QBArray of
 * QBEdge_t records that the caller owns. Edge records, their surface-list
 * nodes and arrays are myalloc blocks, so the program and plug-ins can free
 * each other's. One object keeps a cached edge array (QBObject::get_edges).
 *
 * The builders of whole objects and of surface arrays write, into every
 * corner they scan, the edge that starts there (SVertex edge field); those
 * fields refer to the set built last and must not be used once it is freed. */
#ifndef QUIB_EDGE_H
#define QUIB_EDGE_H

#include "quib/list.h"

struct Vertex;
struct Surface;
class QBObject;

/* An edge: the vertex of the corner where it was first met, the vertex of
 * the next corner, and the surfaces that have the pair as successive corners
 * (each once, in the order met). Identified by its unordered vertex pair
 * within one set. */
struct QBEdge_t {
  Vertex *v1;
  Vertex *v2;
  int num_surfaces;
  listitem *surfaces;
  void *edge_point; /* new vertex made for this edge by subdivision; null on creation */
};

/* Growable array of pointers; the count is end - begin. */
struct QBArray {
  void **begin;
  void **end;
  void **capacity;
};

/* The surfaces and edges around one vertex, made by
 * qb_object_get_edges_and_subdiv_info: one surface entry per corner at the
 * vertex (surface order), and the distinct edges at it in the order made.
 * Freed by QBObject::free_vertex_subdiv_data. */
struct QBVertexAdjacency {
  QBArray surfaces;
  QBArray edges;
};

/* ---- QBArray ---- */

/* New empty array with room for `capacity` pointers (at least 1); free it
 * with qb_array_free. */
QBArray *qb_array_new(int capacity);
/* Frees the storage and the record (not the items); null is ignored. */
void qb_array_free(QBArray *array);
/* Number of items. */
int qb_array_count(const QBArray *array);
/* Item at a 0-based index (unchecked). */
void *qb_array_get(const QBArray *array, int index);
/* Appends an item, reallocating past the capacity (amortised O(1)). */
void qb_array_append(QBArray *array, void *item);
/* Appends the item unless the array holds it already (O(count)); 1 when added. */
int qb_array_append_unique(QBArray *array, void *item);
/* Index of the first entry equal to the item, or -1 (O(count)). */
int qb_array_index(const QBArray *array, void *item);
/* Empties the array, keeping its storage. */
void qb_array_clear(QBArray *array);
/* Gives an embedded array record its own storage of `capacity` pointers,
 * and releases it again (the record itself is not freed). */
void qb_array_init(QBArray *array, int capacity);
void qb_array_release(QBArray *array);

/* ---- single edges ---- */

/* New edge from v1 to v2 with the surface as its only surface. */
QBEdge_t *new_edge(Surface *surface, Vertex *v1, Vertex *v2);
/* Appends the surface unless the edge holds it; returns the new node, or
 * null when it was there already. */
listitem *qb_edge_add_surface(QBEdge_t *edge, Surface *surface);
/* Frees the surface list and the edge. */
void qb_edge_free(QBEdge_t *edge);
/* Inserts the midpoint vertex of the edge into every surface of the edge
 * (surface_insert_vertex); *created = 1 when a new vertex was made. Null
 * (and *created = 0) when a surface refuses or the edge has no surfaces;
 * surfaces done before keep their new corner. */
Vertex *qb_edge_insert_vertex(QBEdge_t *edge, int *created);

/* ---- building edge sets ---- */

/* New list of all edges of the object's surfaces (open lines have no
 * closing edge); writes each corner's edge. Free with qb_edgelist_free. */
listitem *qb_object_get_edges(QBObject *object);
/* The same edges as a new QBArray; free each edge with qb_edge_free and the
 * array with qb_array_free (or use qb_edgearray_free). */
QBArray *qb_object_get_edge_array(QBObject *object);
/* New list of the edges of an array of surfaces; writes each corner's edge. */
listitem *qb_surfaces_get_edges(QBArray *surfaces);
/* The object's edges as a new array, setting the vertex boundary flags
 * (set exactly on vertices none of whose edges is shared) and giving every
 * vertex a new adjacency record (surfaces and edges at the vertex). */
QBArray *qb_object_get_edges_and_subdiv_info(QBObject *object);
/* 1 when every edge of the object has two or more surfaces (also with no
 * edges), else 0. Builds and frees an edge array; the corners' edge fields
 * are left as they were. */
int qb_object_is_closed(QBObject *object);
/* Frees every edge of the array (qb_edge_free) and the array; null ignored.
 * Corners linked to the array's edges (SVertex edge) are unlinked first, so
 * the edges' surfaces must still be alive. */
void qb_edgearray_free(QBArray *edges);

/* ---- edges of the selection (corners' edge fields are left alone) ---- */

/* Appends to *list the object's edges that the selection covers, by select
 * mode: vertex mode, both ends selected (flag 1: only edges of surfaces all
 * of whose vertices are selected); surface mode, flag 1: the edges of
 * selected surfaces, flag 0: edges between vertices of selected surfaces (an
 * unselected neighbour joins a shared edge); object mode: all edges when the
 * object is selected; group mode: all when its top ancestor is. Uses the
 * vertex and surface marks. The appended edges are the caller's. */
void qb_object_get_selected_edges(QBObject *object, int flag, listitem **list);
/* New list of the selection's edges: qb_object_get_selected_edges over the
 * world and its descendants depth first. Free with qb_edgelist_free. */
listitem *qb_selection_get_edges(int flag);
/* The edges of qb_selection_get_edges(1) with fewer than two surfaces (the
 * outline), in reverse order, as a new list; free with qb_edgelist_free. */
listitem *qb_selection_get_edges_external(void);
/* The edges of qb_selection_get_edges(1) shared by two or more surfaces, in
 * reverse order, as a new list; free with qb_edgelist_free. */
listitem *qb_selection_get_edges_internal(void);

/* ---- lists of edges: results are new lists; the edges stay the caller's ---- */

/* Frees every edge (surface list and record) and the list. Corners linked
 * to the edges (SVertex edge) are unlinked first, so the edges' surfaces must
 * still be alive. */
void qb_edgelist_free(listitem **edges);
/* Vertex mode: the edges with both ends selected; surface mode: those with
 * a selected surface; other modes: none. New list in reverse order (the
 * edges stay the caller's list's). */
listitem *qb_edgelist_find_selected_edges(listitem *edges);
/* The edges whose surfaces include the surface, in list order. */
listitem *qb_edgelist_get_by_surface(listitem *edges, Surface *surface);
/* The first edge between a and b in either direction, or null. */
QBEdge_t *qb_edgelist_get_by_vertices(listitem *edges, Vertex *a, Vertex *b);
/* The edges other than `edge` with the vertex at exactly one end, in list order. */
listitem *qb_edgelist_get_connected(listitem *edges, QBEdge_t *edge, Vertex *vertex);
/* The edges with the vertex at either end, in list order. */
listitem *qb_edgelist_get_edges_with_vertex(listitem *edges, Vertex *vertex);
/* The distinct surfaces of the edges, in first-seen order. */
listitem *qb_edgelist_get_surfaces(listitem *edges);
/* The surface and every surface reachable from it across edges of the
 * list, depth first, the surface itself first. */
listitem *qb_edgelist_get_connected_surfaces(listitem *edges, Surface *surface);
/* Removes and frees the edges with fewer than two surfaces; returns the list. */
listitem *qb_edgelist_remove_external_edges(listitem **edges);
/* Removes and frees the edges with more than one surface; returns the list. */
listitem *qb_edgelist_remove_internal_edges(listitem **edges);
/* Prints the edges and their surfaces on the console. */
void qb_edgelist_print(listitem *edges);

/* Handler of the command "test": prints "test" on the console. */
void test(void);

#endif
