/* Vertices, surfaces and surface corners: the geometry records of a polygon
 * object.
 *
 * An object owns its vertices and surfaces; a surface owns its list of
 * corners (SVertex); a corner refers to a vertex of the same object. Vertices
 * and surfaces are made and released only through the functions here
 * (new_vertex / vertex_free, new_surface / surface_free); corners and corner
 * list nodes are freed with myfree (or svertex_free), so list_free_all frees
 * a corner list. The records come from the program's record stores, in
 * address order and without per-block headers; myfree knows them. A handle
 * that comes back from Tcl is accepted only while its record is live. */
#ifndef QUIB_VERTEX_H
#define QUIB_VERTEX_H

#include <stddef.h>

#include "quib/list.h"
#include "quib/vector.h"

class QBObject;
class QBJoint;
struct QBEdge_t;          /* an edge (edges and edge tables) */
struct QBArray;           /* growable array (edges and edge tables) */
struct QBVertexAdjacency; /* surfaces and edges around a vertex (edge builder) */

/* Vertex state bits (Vertex::flags). */
enum : unsigned int {
  VERTEX_SELECTED = 0x1,
  VERTEX_MARKED = 0x2,        /* scratch mark, set and read back by one operation */
  VERTEX_BOUNDARY = 0x4,      /* none of its edges is shared (set by the edge builder) */
  VERTEX_NORMALS_DIRTY = 0x8, /* corner normals around it need recomputing */
  VERTEX_CONTROL = 0x10,      /* control-edge flag of subdivided copies */
  VERTEX_SEAM = 0x20,         /* seam of texture-coordinate unwrapping */
};

/* One weight of a subdivided copy's vertex on a vertex of the level below. */
struct VertexWeight {
  struct Vertex *source;
  float weight;
};

/* The weights of a vertex: a growable array in one heap block, a single
 * pointer (null while empty) inside the vertex. Copies are deep. */
struct VertexWeights {
  struct Block;
  Block *block = nullptr;

  VertexWeights() = default;
  VertexWeights(const VertexWeights &other);
  VertexWeights &operator=(const VertexWeights &other);
  ~VertexWeights();
  size_t size() const;
  bool empty() const { return size() == 0; }
  /* Appends a weight; amortised O(1). */
  void push_back(const VertexWeight &weight);
  /* Makes room for `count` weights in all, so that filling allocates once. */
  void reserve(size_t count);
  /* Empties the array and gives its block back. */
  void clear();
  VertexWeight *begin();
  VertexWeight *end();
  const VertexWeight *begin() const;
  const VertexWeight *end() const;
  VertexWeight &operator[](size_t i) { return begin()[i]; }
  const VertexWeight &operator[](size_t i) const { return begin()[i]; }
};

/* A model vertex. It is a Point3 (its position), so a Vertex* can be passed
 * wherever a Point3* is expected. */
struct Vertex : Point3 {
  unsigned int flags;              /* VERTEX_* bits */
  QBObject *owner;                 /* object whose vertex list holds it, or null */
  int index;                       /* numbering slot for exporters and mesh builders */
  QBJoint *joint;                  /* bone the vertex is bound to, or null */
  unsigned short selection_order;  /* selection count when it was selected */
  unsigned char alive;             /* set by the record store while the vertex is in use; never write */
  QBVertexAdjacency *adjacency;    /* built by the edge builder; null otherwise */
  VertexWeights weights;           /* only vertices of subdivided copies have entries */
  Vertex *proxy;                   /* control vertex a subdivided copy's vertex stands for */
  Point3 pending;                  /* live drag offset added for normals and subdivision */
  void *scratch;                   /* used by one algorithm at a time; null when idle */
};

/* Corner state bits (SVertex::flags). */
enum : unsigned int {
  SVERTEX_LOCKED = 0x1, /* pinned in the texture-coordinate editor */
};

/* A surface corner. */
struct SVertex {
  Vertex *vertex;
  float u, v;       /* texture coordinates of this corner */
  Point3 normal;    /* smooth-shading normal; (0, 1, 0) when new */
  QBEdge_t *edge;   /* edge from this corner to the next, from the last edge build */
  unsigned int flags; /* SVERTEX_* bits */
};

/* Surface types (Surface::type, low three bits). */
enum : unsigned char {
  SURFACE_POLYGON = 0,
  SURFACE_CLOSED_LINE = 1,
  SURFACE_LINE = 2,
};

/* Surface state bits (Surface::flags). */
enum : unsigned int {
  SURFACE_SMOOTH = 0x1,
  SURFACE_TWOSIDED = 0x2,
  SURFACE_SELECTED = 0x4,
  SURFACE_MARKED = 0x8,              /* scratch */
  SURFACE_TRIANGULATION_FAILED = 0x10,
  SURFACE_NORMAL_DIRTY = 0x20,
  SURFACE_HIDDEN = 0x40,
};

/* Surface flags as model files and meshes carry them in one byte. */
enum : unsigned int {
  SURFACE_FILE_TYPE_MASK = 0x7,
  SURFACE_FILE_SMOOTH = 0x10,
  SURFACE_FILE_TWOSIDED = 0x20,
};

/* A polygon, closed line or open line. */
struct Surface {
  listitem *svlist;        /* corners (SVertex), in winding order; owned */
  unsigned short numvert;  /* number of corners, equal to the list length */
  unsigned short col;      /* material (palette index); 1 when new */
  Point3 normal;           /* unit once computed; (0, 0, 0) when new */
  unsigned char type;      /* SURFACE_POLYGON, SURFACE_CLOSED_LINE, SURFACE_LINE */
  unsigned char alive;     /* set by the record store while the surface is in use; never write */
  unsigned int flags;      /* SURFACE_* bits */
  QBObject *owner;         /* object whose surface list holds it, or null */
  Point3 centre;           /* mean of the corner positions, computed with the normal */
  int index;               /* numbering slot */
  Surface *source;         /* control surface of a subdivided copy's surface, or null */
};

/* ---- Vertices ---- */

/* New vertex at (0,0,0) with the boundary and normals-dirty bits; caller owns it. */
Vertex *new_vertex(void);
/* new_vertex at (x, y, z). */
Vertex *new_vertex_set(float x, float y, float z);
/* New vertex at the same position only (no owner, flags of a new vertex). */
Vertex *vertex_clone(Vertex *vertex);
/* Frees the vertex and its weights (not the adjacency record); null is ignored. */
void vertex_free(Vertex *vertex);
/* Frees every vertex of the list and the list; the list becomes empty. */
void qb_vertexlist_free(listitem **list);
/* Frees every vertex an array of vertices holds (not the array); returns the count. */
int qb_vertexarray_free(QBArray *array);
/* position += offset; sets normals dirty. */
void qb_vertex_translate(Vertex *vertex, Point3 *offset);
int qb_vertex_get_index(Vertex *vertex);
void qb_vertex_set_index(Vertex *vertex, int index);
QBJoint *qb_vertex_get_joint(Vertex *vertex);
void qb_vertex_set_joint(Vertex *vertex, QBJoint *joint);
/* The control vertex a subdivided copy's vertex stands for (null for null, with a message). */
Vertex *qb_vertex_get_proxy(Vertex *vertex);
/* 1 when some surface of the vertex's owner has a corner at it. */
int qb_vertex_is_used_by_surface(Vertex *vertex);
/* New list of the owner's surfaces with a corner at the vertex, in reverse
 * surface order; null (with a message) without owner. Caller frees the list. */
listitem *surfaces_of_vertex(Vertex *vertex);
/* Prepends every marked vertex of the object, then of each child recursively. */
void object_get_marked_vertices(QBObject *object, listitem **list);
/* The vertex of the object tree nearest to the point, skipping vertices
 * exactly at it; `distance` receives the best distance. Null when none. */
Vertex *find_nearest_vertex(QBObject *object, Point3 *point, float *distance);
/* 1 when the address is a live vertex (made by new_vertex and not freed). */
int qb_vertex_is_live(void *address);

/* ---- Corners ---- */

/* New corner at the vertex (normal (0,1,0), no edge, flags 0); null when memory is short. */
SVertex *new_svertex(Vertex *vertex, float u, float v);
/* New corner with the same vertex, u, v and normal. */
SVertex *svertex_clone(SVertex *corner);
void svertex_free(SVertex *corner);
/* New list of copies of the corners (vertex, u, v, normal). */
listitem *qb_surface_clone_svlist(listitem **list);
/* Frees the corners and the list. */
void qb_svlist_free(listitem **list);

/* ---- Surfaces ---- */

/* New empty polygon: material 1, smooth, two-sided, normal dirty. */
Surface *new_surface(void);
/* Frees the corners and the surface; null is ignored. */
void surface_free(Surface *surface);
/* New surface with the same material, normal, type, smooth and two-sided bits
 * and copies of all corners; normal dirty, no owner. `object` is ignored. */
Surface *surface_clone(Surface *surface, QBObject *object);
/* Copy whose corners use vertices of `target` at the corner positions plus
 * the offset (reusing a vertex exactly there, else adding a copy); reversed
 * winding with `reverse`. Not added to the target. */
Surface *surface_clone_translate(Surface *surface, QBObject *target, Point3 *offset, int reverse);
/* As surface_clone_translate, appending every vertex it creates to `made`. */
Surface *surface_clone_translate_track(Surface *surface, QBObject *target, Point3 *offset,
                                       int reverse, listitem **made);
/* Copies material, normal, type, smooth and two-sided. */
void surface_copy_properties(Surface *from, Surface *to);

/* Appends a new corner; returns it (null, with a message, for a null vertex). */
SVertex *surface_add_vertex(Surface *surface, Vertex *vertex, float u, float v);
/* Puts a new corner in front; returns it. */
SVertex *surface_add_vertex_head(Surface *surface, Vertex *vertex, float u, float v);
/* Append or prepend an existing corner (now the surface's); return the node. */
listitem *surface_add_svertex(Surface *surface, SVertex *corner);
listitem *surface_add_svertex_head(Surface *surface, SVertex *corner);
/* Appends three corners with u = v = 0 (null vertices skipped with a message). */
void surface_add_tri_refs(Surface *surface, Vertex *a, Vertex *b, Vertex *c);
/* Appends four corners with (0,0), (1,0), (1,1), (0,1). */
void surface_add_quad_refs(Surface *surface, Vertex *a, Vertex *b, Vertex *c, Vertex *d);
/* Adds a corner at the midpoint of neighbouring corners at A and B; returns
 * the vertex used (`created` 1 when new), null when A and B are not neighbours. */
Vertex *surface_insert_vertex(Surface *surface, Vertex *a, Vertex *b, int *created);
/* Removes and frees every corner at the vertex; returns how many. */
int surface_remove_vertex(Surface *surface, Vertex *vertex);
/* Unlinks the corner without freeing it; 1 when found. */
int surface_remove_svertex(Surface *surface, SVertex *corner);
/* Unlinks and frees the corner; 1 when found. */
int surface_delete_svertex(Surface *surface, SVertex *corner);
/* Puts the new vertex into every corner of the old one; returns how many. */
int surface_replace_vertex_all(Surface *surface, Vertex *old_vertex, Vertex *new_vertex);
/* Removes later corners that repeat an earlier corner's vertex; returns the
 * number of collected pairs. */
int surface_optimize(Surface *surface);
/* Reverses the corner order; marks the surface and its vertices dirty. */
void surface_reverse_normal(Surface *surface);
/* Sets (1) or clears (0) normals dirty on every corner vertex. */
void surface_set_vertices_dirty(Surface *surface, int flag);
/* Adds the offset to the vertex of every corner (shared vertices move twice). */
void surface_translate_vertices(Surface *surface, Point3 *offset);
/* Detaches and returns the corner list; count 0. */
listitem *qb_surface_remove_svlist(Surface *surface);
/* Installs the corner list (count = its length); returns the old list. */
listitem *qb_surface_replace_svlist(Surface *surface, listitem *list);

int qb_surface_get_col(Surface *surface);
void surface_set_col(Surface *surface, int col);
/* Material = the palette index of the 0xRRGGBB colour; returns it. */
int surface_set_rgb_long(Surface *surface, long rgb);
int surface_get_type(Surface *surface);
void surface_set_type(Surface *surface, int type);
int surface_get_shading(Surface *surface);
int surface_get_twosided(Surface *surface);
void surface_set_twosided(Surface *surface, int twosided);
/* The model-file byte: type, smooth in bit 4, two-sided in bit 5. */
int qb_surface_get_flags(Surface *surface);
void qb_surface_set_flags(Surface *surface, int flags);
Point3 *qb_surface_get_normal(Surface *surface);
void qb_surface_set_normal(Surface *surface, Point3 *normal);
int qb_surface_get_index(Surface *surface);
void qb_surface_set_index(Surface *surface, int index);
int qb_surface_is_hidden(Surface *surface);
void qb_surface_set_hidden(Surface *surface, int hidden);
int qb_surface_is_marked(Surface *surface);
void qb_surface_set_marked(Surface *surface, int marked);
int qb_surface_triangulation_failed(Surface *surface);
/* The control surface of a subdivided copy's surface (null for null, with a message). */
Surface *qb_surface_get_proxy(Surface *surface);
/* First corner at the vertex, or null. */
SVertex *surface_get_svertex(Surface *surface, Vertex *vertex);
/* Corner at the index, or null. */
SVertex *surface_get_svertex_at(Surface *surface, int index);
/* Vertex of the corner at the index, or null. */
Vertex *surface_get_vertex(Surface *surface, int index);
/* 1 when some corner is at the vertex. */
int surface_contains_vertex(Surface *surface, Vertex *vertex);
/* Area of the surface: the sum of its triangles' areas (0 when it gives no
 * triangulation). */
float qb_surface_calculate_area(Surface *surface);
/* 1 when a triangle of the surface has zero area in texture space. */
int qb_surface_contains_degenerate_uvs(Surface *surface);
/* 1 when the polygon is convex in the plane of its normal. */
int surface_is_convex(Surface *surface);
/* 1 when the address is a live surface (made by new_surface and not freed). */
int qb_surface_is_live(void *address);

/* ---- Lists of surfaces ---- */

/* Frees every surface and the list; the list becomes empty. */
void qb_surfacelist_free(listitem **list);
/* Frees every surface an array of surfaces holds (not the array); returns the count. */
int qb_surfacearray_free(QBArray *array);
/* index = 0, 1, 2 ... in list order; returns the count. */
int qb_surfacelist_set_indexes(listitem *list);
/* Sets or clears the hidden bit on each; returns the count. */
int qb_surfacelist_set_hidden(listitem *list, int hidden);
/* Clears hidden on every surface of the object and its descendants. */
void qb_unhide_all_surfaces(QBObject *object);
/* New list of the distinct material indexes (as integer items), first-seen order. */
listitem *qb_surfacelist_get_cols_used(listitem *list);
/* New list of the surfaces with that material, in reverse order. */
listitem *qb_surfacelist_get_surfaces_with_col(listitem *list, int col);
/* New list of the distinct owners, in first-seen order. */
listitem *qb_surfacelist_get_objects(listitem *list);
/* New list of the distinct vertices the surfaces use; the marks stay set on them. */
listitem *qb_surfacelist_get_vertices(listitem *list);
/* Deletes the surfaces, then the vertices no remaining surface uses (may
 * delete objects left empty). */
void surfacelist_delete_with_vertices(listitem *list);
/* The same for the surfaces the selection covers wholly; records no undo step. */
void selected_surfaces_delete_with_vertices(void);

#endif
