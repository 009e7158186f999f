/* Scene objects: the object record (a tree node and a polygon mesh in one),
 * its subclasses (group, world, light, joint), their run-time classes, and the
 * object interface over the record: attributes, building meshes, finding and
 * deleting geometry, cloning, deleting objects and detached geometry.
 *
 * Ownership: an object owns its vertices, its surfaces (which own their
 * corners), its children, its name, data and url texts, its key lists and its
 * subdivided copies. Objects are created only through the class registry
 * (qb_new_entity and the wrappers below) and destroyed only through
 * object_delete, object_delete_nocleanup, object_free and objectlist_free.
 * "Remove" functions leave what they take out alive for the caller; "delete"
 * and "free" functions free it. Lists returned by query functions are new
 * lists the caller frees with list_free (the items stay the object's). None
 * of these functions records undo steps, draws or updates the selection. */
#ifndef QUIB_OBJECT_H
#define QUIB_OBJECT_H

#include "quib/entity.h"
#include "quib/list.h"
#include "quib/vector.h"
#include "quib/vertex.h"

class QBObject;

/* Object types (QBObject::type). */
enum : unsigned short {
  OBJECT_TYPE_POLY = 0,
  OBJECT_TYPE_GROUP = 1,
  OBJECT_TYPE_LIGHT = 2,
  OBJECT_TYPE_JOINT = 5,
  OBJECT_TYPE_WORLD = 999,
};

/* Object state bits (QBObject::flags). */
enum : unsigned int {
  OBJECT_DELETING = 0x1,       /* being deleted: never deleted twice */
  OBJECT_VISIBLE = 0x2,        /* clear = hidden */
  OBJECT_SELECTED = 0x8,
  OBJECT_LOCKED = 0x20,
  OBJECT_CHANGED = 0x40,       /* vertices or surfaces added or removed */
  OBJECT_SUBDIV_DIRTY = 0x200, /* subdivided copies out of date */
  OBJECT_NORMALS_DIRTY = 0x400,/* all normals out of date */
  OBJECT_EDGES_DIRTY = 0x800,  /* edge cache out of date */
};

/* Light kinds (QBLightObject::kind). */
enum { LIGHT_DIRECTIONAL = 1, LIGHT_POINT = 2, LIGHT_SPOT = 3 };

/* Subdivision: levels 0..5, one copy per level. */
enum { QB_MAX_SUBDIV_LEVELS = 5 };

/* The geometry of an object, inside every object and also detached (a myalloc
 * record whose holder owns its lists). */
struct QBGeom_t {
  QBObject *owner;
  listitem *vertexlist;  /* of Vertex */
  listitem *surfacelist; /* of Surface */
  int numvert;           /* equal to the list lengths */
  int numsurface;
};

/* One animation key: a time and a position (or three rotation angles, radians). */
struct QBKey {
  float time;
  Point3 value;
};

/* Four-float point (x, y, z, w); w is 1 when new. */
struct Point4 {
  float x, y, z, w;
};

class QBObject : public QBGlobalEntity {
 public:
  QBGeom_t geom;            /* owner = this */
  char *name;               /* owned; "" when new, may be null */
  listitem *children;       /* of QBObject, display order */
  int numchildren;
  QBObject *parent;         /* null for the world and detached objects */
  char *data;               /* owned or null (resource "data") */
  char *url;                /* owned or null (resource "url") */
  unsigned char texture_index;
  float texture_repeat[2];  /* u, v; 1, 1 when new */
  float texture_offset[2];  /* u, v; 0, 0 when new */
  Point3 loc;               /* reference point, world coordinates (resource "loc") */
  float rotation[9];        /* 3x3 frame orientation, column by column */
  float scale[3];
  unsigned short type;      /* OBJECT_TYPE_* */
  int has_texture;
  unsigned int flags;       /* OBJECT_* bits */
  float crease_angle;       /* degrees */
  int showname;
  unsigned char subdivision_level;
  unsigned char subdiv_levels_built;
  void *userdata;           /* for plug-ins */
  Point3 local_position;
  Point3 local_rotation;    /* angles about x, y, z, radians */
  float transform[16];      /* current global transform */
  float rest_transform[16]; /* as init_transform last computed it */
  int num_position_keys;
  listitem *position_keys;  /* of QBKey */
  int num_rotation_keys;
  listitem *rotation_keys;  /* of QBKey */
  int selection_order;
  QBObject *subdivisions[QB_MAX_SUBDIV_LEVELS]; /* built subdivided copies */
  int folded;               /* collapsed in the hierarchy view */
  QBArray *edges;           /* edge cache (QBEdge_t), or null */
  unsigned int revision;    /* grows whenever what the object shows may have
                               changed (qb_object_touch); drawing caches compare it */
  struct QBDrawCache *draw_cache; /* the views' arrays for drawing it, or null;
                                     freed with the object */
  struct GeomStore *store;  /* where a big object's records are made (the
                               program's own; plug-ins leave it alone), or null */
  struct SubdivStencils *subdiv_stencils; /* a subdivided copy's weights in flat
                               arrays (quib/subdivision.h), or null; freed with it */

  explicit QBObject(QBClass *c);
  virtual ~QBObject();
  virtual void set_local_position(Point3 *point);
  virtual void set_local_rotation(Point3 *angles);
  virtual QBKey *get_position_key(int index);
  virtual QBKey *get_rotation_key(int index);
  virtual QBKey *add_position_key(float time, Point3 *point);
  virtual QBKey *add_rotation_key(float time, Point3 *angles);
  virtual void init_transform();
  virtual void init_transform_recurse();
  virtual void build_transformation_to_time(float time);
  virtual void translate(Point3 *offset);
  virtual int find_bound(Point3 *max, Point3 *min);
  virtual void local_to_global(Point3 *point);
  virtual void global_to_local(Point3 *point);
  /* Asks for a subdivision level: 1 accepted, 0 refused (quib/subdivision.h).
   * Keep it the last slot of the table: plug-ins rely on the layout. */
  virtual int set_subdivision_level(int level);

  /* Subdivided copies (quib/subdivision.h); not virtual. */
  /* The copy of the current level, built first when missing or out of date;
   * null at level 0 or when it cannot be built. */
  QBObject *get_subdivision();
  int get_subdivision_level();
  int is_subdivided();
  /* Detaches the copy of the current level for the caller (its links to
   * this object cleared), frees the lower copies; level 0 afterwards. */
  QBObject *get_and_remove_subdivision();
  /* Frees every built copy; the requested level stays. */
  void free_subdivisions();
  /* One Catmull-Clark step applied to this object: a new copy (owned by the
   * caller), or null when this object has neither vertices nor surfaces. */
  QBObject *subdivide_level();
  /* Repositions the built copies from their weights and refreshes the
   * normals of the copy shown. */
  void refresh_subdivision();
  /* Repositions every built copy (lowest first), then the children's. */
  void update_subdivision_vertex_positions();
  /* The same for the marked copy vertices only, during a drag. */
  void update_subdivision_marked_vertex_positions();

  /* Derived data (edges and normals); not virtual. */
  /* The cached edge array, rebuilt when the edges-stale flag is set; the
   * object owns it. */
  QBArray *get_edges();
  /* Gives every vertex a new empty adjacency record (unused). */
  void set_vertex_subdiv_data();
  /* Frees every vertex's adjacency record. */
  void free_vertex_subdiv_data();
  /* Brings normals, centres and the stale flags up to date (incremental
   * unless all normals are flagged dirty); children are not visited. */
  void refresh();
  /* Flags the surfaces around dirty vertices and their vertices dirty
   * (one ring); numbers the vertices 0, 1, 2 ... first. */
  void mark_dirty_surfaces();
  /* The incremental normal pass of refresh (dirty surfaces and corners). */
  void update_normals();
};

/* Marks the object's shown geometry or surface attributes as changed, so
 * that arrays built from it are rebuilt before they are drawn again. The
 * model's own setters and the normals refresh call it; code that writes
 * vertex, corner or surface fields directly calls it too. Null is ignored. */
inline void qb_object_touch(QBObject *object) {
  if (object) object->revision++;
}
/* Frees an object's drawing arrays; set by the views when they make the
 * first one (the model itself never draws). */
extern void (*qb_draw_cache_free)(struct QBDrawCache *cache);

class QBGroup : public QBObject {
 public:
  explicit QBGroup(QBClass *c);
  ~QBGroup() override;
  int find_bound(Point3 *max, Point3 *min) override;
};

class QBWorld : public QBGroup {
 public:
  explicit QBWorld(QBClass *c);
  ~QBWorld() override;
};

class QBLightObject : public QBObject {
 public:
  int kind;            /* LIGHT_* */
  float ambient[3];
  float diffuse[3];
  float specular[3];
  float direction[3];
  float exponent;      /* spot exponent */
  float cutoff;        /* spot cutoff, degrees */

  explicit QBLightObject(QBClass *c);
  ~QBLightObject() override;
  int find_bound(Point3 *max, Point3 *min) override;
};

class QBJoint : public QBGroup {
 public:
  explicit QBJoint(QBClass *c);
  ~QBJoint() override;
  void translate(Point3 *offset) override;
  int find_bound(Point3 *max, Point3 *min) override;
};

/* ---- Making objects ---- */

QBObject *qb_new_object(void);
QBGroup *qb_new_group(void);
QBWorld *qb_new_world(void);
QBJoint *qb_new_joint(void);
QBGroup *new_group(void);
QBWorld *new_world(void);
/* 1 group, 2 light, 999 world, else a polygon object; named after its class. */
QBObject *new_object(int type);

/* ---- Transforms and animation ---- */

void qb_object_set_local_position(QBObject *object, Point3 *point);
void qb_object_set_local_rotation(QBObject *object, Point3 *angles);
QBKey *qb_object_add_position_key(QBObject *object, float time, Point3 *point);
QBKey *qb_object_add_rotation_key(QBObject *object, float time, Point3 *angles);
void qb_object_init_transform(QBObject *object);
void qb_object_init_transform_recurse(QBObject *object);
/* Grows max and min over the object (virtual find_bound); returns the point count. */
int qb_object_find_bound(QBObject *object, Point3 *max, Point3 *min);
void *qb_object_get_userdata(QBObject *object);
void qb_object_set_userdata(QBObject *object, void *pointer);
void qb_object_dirty_all_normals(QBObject *object);
/* Transforms a four-float point by a 4x4 transform (incoming w ignored). */
void point4_transform(const float *matrix, const Point4 *in, Point4 *out);

/* ---- Reading ---- */

QBWorld *qb_get_world(void);
const char *qb_object_get_name(QBObject *object);
listitem *qb_object_get_contents(QBObject *object, int *numvert, int *numsurface,
                                 int *numchildren, listitem **vertexlist,
                                 listitem **surfacelist, listitem **children);
/* Address of the location, for reading and writing. */
Point3 *qb_object_get_centre(QBObject *object);
float qb_object_get_crease_angle(QBObject *object);
const char *qb_object_get_data(QBObject *object);
const char *qb_object_get_url(QBObject *object);
int qb_object_get_type(QBObject *object);
int qb_object_get_texture_index(QBObject *object);
float qb_object_get_texture_repeat_x(QBObject *object);
float qb_object_get_texture_repeat_y(QBObject *object);
float qb_object_get_texture_offset_x(QBObject *object);
float qb_object_get_texture_offset_y(QBObject *object);
int qb_object_has_texture(QBObject *object);
int qb_object_get_num_vertices(QBObject *object);
int qb_object_get_num_surfaces(QBObject *object);
int qb_object_get_num_children(QBObject *object);
/* The object's own lists (not copies). */
listitem *qb_object_get_vertexlist(QBObject *object);
listitem *qb_object_get_surfacelist(QBObject *object);
QBObject *qb_object_get_parent(QBObject *object);
QBObject *object_parent(QBObject *object);
int qb_object_is_hidden(QBObject *object);
/* -1 when locked, else 0. */
int qb_object_is_locked(QBObject *object);
/* 1 when visible and not locked. */
int qb_object_is_visible(QBObject *object);
/* 1 when visible or the preference show_hidden_3d is set. */
int qb_object_is_visible_3d(QBObject *object);
/* "poly", "group", "light", "world", else "uknkown". */
const char *object_get_typename(QBObject *object);
QBObject *object_of_surface(Surface *surface);
QBObject *object_of_vertex(Vertex *vertex);
/* 1 when the object is the world or anywhere in the world's tree. */
int object_exists(QBObject *object);
/* The ancestor that is a direct child of the world; null for null, the world
 * and objects outside the world's tree. */
QBObject *object_top_ancestor(QBObject *object);
Vertex *object_get_vertex_at(QBObject *object, int index);
Vertex *qb_object_get_vertex_at_index(QBObject *object, int index);
int qb_object_get_vertex_index(QBObject *object, Vertex *vertex);
QBObject *object_get_kid_at(QBObject *object, int index);
Surface *object_get_surface_at(QBObject *object, int index);
int object_contains_vertex(QBObject *object, Vertex *vertex);
/* First vertex exactly at the point; null. Linear scan. */
Vertex *object_find_vertex_point(QBObject *object, Point3 *point);
/* First vertex within 0.0001 per axis; null. Linear scan. */
Vertex *object_find_vertex_point_close(QBObject *object, Point3 *point);
int object_point_index(QBObject *object, Point3 *point);
int find_point_pos(listitem *vertices, Point3 *point);
/* New list of the object's surfaces using the vertex, in reverse list order. */
listitem *surfaces_of_object_vertex(QBObject *object, Vertex *vertex);
void qb_object_get_surfaces_with_material(QBObject *object, int index, listitem **list);
void surfaces_get_by_material(listitem *surfacelist, int index, listitem **list);
void qb_object_collect_materials(QBObject *object, listitem **list);
int qb_object_contains_polygons_only(QBObject *object);
/* New list of new triangles (not in any object): a copy of each polygon of 3
 * corners and the triangulation of each larger polygon, the last surface's
 * first. Lines and surfaces of fewer corners are skipped. The caller frees
 * the surfaces and the list (qb_surfacelist_free). */
listitem *qb_object_get_triangle_surfaces(QBObject *object);
/* 0 without surfaces; the common material; -1 when they differ. */
int object_surfaces_find_same_material(QBObject *object);

/* ---- Setting attributes ---- */

void qb_object_set_name(QBObject *object, const char *text);
void object_set_name(QBObject *object, const char *text);
void qb_object_set_data(QBObject *object, const char *text);
void object_set_url(QBObject *object, const char *text);
void object_set_userdata(QBObject *object, const char *text);
void qb_object_set_centre(QBObject *object, Point3 *point);
/* Sets the crease angle of the object and its descendants and marks all their normals dirty. */
void qb_object_set_crease_angle(QBObject *object, float degrees);
void object_set_folded(QBObject *object, int folded);
/* Visible flag of the object and descendants = bit 0; hiding sets
 * objects_are_hidden. Returns objects_are_hidden. */
int object_set_visible(QBObject *object, int flag);
/* Locked flag of the object and descendants = bit 0; locking sets
 * objects_are_locked. Returns objects_are_locked. */
int object_set_locked(QBObject *object, int flag);
/* Everything visible and unlocked; both linked variables 0. */
void reset_hide_lock(void);
void object_set_texture_repeat(QBObject *object, float u, float v);
void object_set_texture_offset(QBObject *object, float u, float v);
int object_set_col_index(QBObject *object, int index);
int object_set_surface_shading(QBObject *object, int smooth);
int object_set_twosided_faces(QBObject *object, int twosided);
int object_set_surface_type(QBObject *object, int type);
void object_reverse_normals(QBObject *object);
/* Moves the first corner of every surface to the end; 1 when any surface is an open line. */
int object_surface_change_vertex_order(QBObject *object);
void surface_set_shading(Surface *surface, int smooth);
void vertex_set_point(Vertex *vertex, Point3 *point);
int vertexlist_set_index(listitem *list);
int qb_object_vertexlist_set_indexes(QBObject *object);

/* ---- Adding vertices ---- */

void object_add_vertex(QBObject *object, Vertex *vertex);
void object_add_vertex_head(QBObject *object, Vertex *vertex);
/* Appends after the remembered tail node (null: walks); returns the new tail. O(1). */
listitem *qb_object_add_vertex_fast(QBObject *object, Vertex *vertex, listitem *tail);
void object_add_vertices(QBObject *object, listitem *list);
void object_add_vertices_unique(QBObject *object, listitem *list);
Vertex *object_add_new_vertex(QBObject *object, Point3 *point);
Vertex *object_add_new_vertex_head(QBObject *object, Point3 *point);
Vertex *object_add_new_vertex_reuse(QBObject *object, Point3 *point);
Vertex *object_add_new_vertex_reuse_close(QBObject *object, Point3 *point);
Vertex *object_add_new_vertex_reuse_status(QBObject *object, Point3 *point, int *created);
/* count new vertices from 3*count floats, appended; returns the old vertex count. */
int qb_object_add_vertices_from_float_array(QBObject *object, float *floats, int count);

/* ---- Adding surfaces ---- */

void object_add_surface(QBObject *object, Surface *surface);
void object_add_surface_head(QBObject *object, Surface *surface);
/* Appends after the remembered tail node (null: walks); returns the new tail. O(1). */
listitem *object_add_surface_fast(QBObject *object, Surface *surface, listitem *tail);
void object_add_surfaces(QBObject *object, listitem *list);
Surface *qb_object_add_triangle(QBObject *object, Vertex *a, Vertex *b, Vertex *c);
Surface *qb_object_add_triangle_uv(QBObject *object, Vertex *a, Vertex *b, Vertex *c, float ua,
                                   float va, float ub, float vb, float uc, float vc);

/* ---- Removing and deleting geometry ---- */

int object_remove_vertex(QBObject *object, Vertex *vertex);
/* Takes every listed vertex out (one pass over the object); returns how many were there. */
int qb_object_remove_vertexlist(QBObject *object, listitem *list);
int object_remove_surface(QBObject *object, Surface *surface);
/* Takes every listed surface out (one pass over the object). */
void object_remove_surfaces(QBObject *object, listitem *list);
/* Takes the surface out and frees it; a surface that is not the object's is
 * refused (console message, not freed). Returns 1 when freed. */
int object_delete_surface(QBObject *object, Surface *surface);
/* The same for a list, in one pass over the object; returns how many were freed. */
int qb_object_delete_surfaces(QBObject *object, listitem *list);
/* Removes the surface from its owner and frees it. */
void delete_surface(Surface *surface);
/* Frees the surface's corner vertices that no other surface of the object uses. */
void object_delete_surface_points(QBObject *object, Surface *surface);
void object_delete_surface_and_points(QBObject *object, Surface *surface);
/* Frees every surface of the object and its descendants; returns how many. */
int object_delete_surfaces(QBObject *object);
/* 1 normally, 0 when the emptied object was deleted. */
int object_delete_vertex(QBObject *object, Vertex *vertex);
int vertex_delete(Vertex *vertex);
void qb_object_delete_all_geometry(QBObject *object);

/* ---- Naming ---- */

/* base + "%02d" from start upward, the first no object of the scene has.
 * Static buffer of 256 characters, overwritten by the next call. */
char *qb_world_get_unique_object_name(const char *base, int start);

/* ---- Location from contents ---- */

void object_calculate_centre(QBObject *object);
void object_calculate_centre_recurse(QBObject *object);
void object_calculate_mincentre(QBObject *object);

/* ---- Cloning, copying and deleting objects ---- */

/* Deep copy without parent (vertex and surface order reversed). */
QBObject *object_clone(QBObject *object);
/* Copies the settings (not type, geometry, children, keys); returns folded. */
int object_copy_data(QBObject *source, QBObject *target);
void object_delete(QBObject *object);
void object_delete_nocleanup(QBObject *object);
void object_free(QBObject *object);
void object_delete_actual(QBObject *object, int clean_up);
void objectlist_delete(listitem *list);
void objectlist_free(listitem **list);
QBObject *object_ungroup(QBObject *object);

/* ---- Detached geometry ---- */

QBGeom_t *new_geometry(void);
QBGeom_t *qb_object_get_geometry(QBObject *object);
QBGeom_t *qb_object_remove_geometry(QBObject *object);
QBGeom_t *qb_object_set_geometry(QBObject *object, QBGeom_t *geometry);
QBGeom_t *qb_object_transfer_geometry(QBObject *object, QBObject *other);
/* Deep copy of the mesh; the copies keep the source's owner links. */
QBGeom_t *qb_object_clone_geometry(QBObject *object);
void qb_geometry_free(QBGeom_t *geometry);
void qb_object_replace_geometry(QBObject *object, QBObject *other);
void qb_object_swap_geometry(QBObject *object, QBObject *other);
void qb_object_vertices_set_owner(QBObject *object);
void qb_object_surfaces_set_owner(QBObject *object);

/* ---- Diagnostics (console) ---- */

void object_validate(QBObject *object, int depth);
void print_objects(QBObject *object, int depth);
void list_objects(void);

#endif
