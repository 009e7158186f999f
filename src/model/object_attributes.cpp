// Reading and setting the attributes of objects.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "model/feedback.h"
#include "model/scene_state.h"
#include "quib/object.h"
#include "quib/pref_values.h"

// Gives flat access to an object's record through getters, searches that walk its vertex and
// surface lists, and setters. The setters differ in reach: text and centre stay on one object,
// crease angle and texture mapping also go to built subdivided copies and to descendants, and
// each_surface carries surface changes down the tree. Hiding and locking share two global marks,
// which the setters only raise and reset_hide_lock clears. Where a change makes derived data
// stale, it is signalled by scene_object_changed, qb_object_touch or a dirty flag.
const char *qb_object_get_name(QBObject *object) { return object->name; }

// The list heads handed out are the object's own, not copies, so relinking or freeing cells
// through them changes the object. Every out pointer is written, so none may be null.
listitem *qb_object_get_contents(QBObject *object, int *numvert, int *numsurface,
                                 int *numchildren, listitem **vertexlist,
                                 listitem **surfacelist, listitem **children) {
  *numvert = object->geom.numvert;
  *numsurface = object->geom.numsurface;
  *numchildren = object->numchildren;
  *vertexlist = object->geom.vertexlist;
  *surfacelist = object->geom.surfacelist;
  *children = object->children;
  return object->children;
}

Point3 *qb_object_get_centre(QBObject *object) { return &object->loc; }
float qb_object_get_crease_angle(QBObject *object) { return object->crease_angle; }
const char *qb_object_get_data(QBObject *object) { return object->data; }
const char *qb_object_get_url(QBObject *object) { return object->url; }
int qb_object_get_type(QBObject *object) { return object->type; }
int qb_object_get_texture_index(QBObject *object) { return object->texture_index; }
float qb_object_get_texture_repeat_x(QBObject *object) { return object->texture_repeat[0]; }
float qb_object_get_texture_repeat_y(QBObject *object) { return object->texture_repeat[1]; }
float qb_object_get_texture_offset_x(QBObject *object) { return object->texture_offset[0]; }
float qb_object_get_texture_offset_y(QBObject *object) { return object->texture_offset[1]; }
int qb_object_has_texture(QBObject *object) { return object->has_texture; }
int qb_object_get_num_vertices(QBObject *object) { return object->geom.numvert; }
int qb_object_get_num_surfaces(QBObject *object) { return object->geom.numsurface; }
int qb_object_get_num_children(QBObject *object) { return object->numchildren; }
listitem *qb_object_get_vertexlist(QBObject *object) { return object->geom.vertexlist; }
listitem *qb_object_get_surfacelist(QBObject *object) { return object->geom.surfacelist; }
QBObject *qb_object_get_parent(QBObject *object) { return object->parent; }
QBObject *object_parent(QBObject *object) { return object->parent; }
int qb_object_is_hidden(QBObject *object) { return (object->flags & OBJECT_VISIBLE) ? 0 : 1; }
// A locked object gives -1, so test the result for nonzero and not against 1.
int qb_object_is_locked(QBObject *object) { return (object->flags & OBJECT_LOCKED) ? -1 : 0; }

// A locked object counts as not visible here, even though qb_object_is_hidden gives 0 for it when
// its visible bit is set.
int qb_object_is_visible(QBObject *object) {
  return (object->flags & OBJECT_VISIBLE) && !(object->flags & OBJECT_LOCKED) ? 1 : 0;
}

// The lock bit plays no part here, and the preference lets hidden objects through as well.
int qb_object_is_visible_3d(QBObject *object) {
  return (object->flags & OBJECT_VISIBLE) || prefs_show_hidden_3d ? 1 : 0;
}

const char *object_get_typename(QBObject *object) {
  switch (object->type) {
    case OBJECT_TYPE_POLY: return "poly";
    case OBJECT_TYPE_GROUP: return "group";
    case OBJECT_TYPE_LIGHT: return "light";
    case OBJECT_TYPE_WORLD: return "world";
    default: return "uknkown";
  }
}

QBObject *object_of_surface(Surface *surface) { return surface->owner; }
QBObject *object_of_vertex(Vertex *vertex) { return vertex->owner; }

// Only a negative index is turned away here; one past the end is left to list_get_item. The child
// and surface lookups below check against the stored counts instead.
Vertex *object_get_vertex_at(QBObject *object, int index) {
  return index < 0 ? nullptr : (Vertex *)list_get_item(object->geom.vertexlist, index);
}
Vertex *qb_object_get_vertex_at_index(QBObject *object, int index) {
  return object_get_vertex_at(object, index);
}
int qb_object_get_vertex_index(QBObject *object, Vertex *vertex) {
  return list_index(object->geom.vertexlist, vertex);
}

// The bound is the stored count, so numchildren must be kept in step with the list. With 3
// children, 0 to 2 pass; with none, index 0 is refused because 0 > -1.
QBObject *object_get_kid_at(QBObject *object, int index) {
  if (index < 0 || index > object->numchildren - 1) return nullptr;
  return (QBObject *)list_get_item(object->children, index);
}

Surface *object_get_surface_at(QBObject *object, int index) {
  if (index < 0 || index > object->geom.numsurface - 1) return nullptr;
  return (Surface *)list_get_item(object->geom.surfacelist, index);
}

// Membership goes by pointer: another vertex at the same coordinates does not count.
int object_contains_vertex(QBObject *object, Vertex *vertex) {
  return list_index(object->geom.vertexlist, vertex) >= 0 ? 1 : 0;
}

// Exact float comparison: a point that went through arithmetic may miss, and a NaN component
// matches nothing.
static bool same_point(const Point3 *a, const Point3 *b) {
  return a->x == b->x && a->y == b->y && a->z == b->z;
}

Vertex *object_find_vertex_point(QBObject *object, Point3 *point) {
  for (listitem *l = object->geom.vertexlist; l; l = l->next)
    if (same_point((Vertex *)l->data, point)) return (Vertex *)l->data;
  return nullptr;
}

// The limit is strict and absolute, not relative to size: 1.0 and 1.00005 are close, 1.0 and
// 1.0002 are not. From 1024 upwards neighbouring floats are at least 0.00012 apart, so only equal
// values pass.
static bool close_component(float a, float b) {
  float d = a - b;
  if (d < 0) d = -d;
  return (double)d < 0.0001;
}

// Each axis is tested alone, so the match is a small box and not a distance. The first vertex in
// list order that fits wins, even if a later one is nearer.
Vertex *object_find_vertex_point_close(QBObject *object, Point3 *point) {
  for (listitem *l = object->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    if (close_component(v->x, point->x) && close_component(v->y, point->y) &&
        close_component(v->z, point->z))
      return v;
  }
  return nullptr;
}

// Positions count from 0 and the first of several equal points is reported; an empty list gives
// -1.
int find_point_pos(listitem *vertices, Point3 *point) {
  int i = 0;
  for (listitem *l = vertices; l; l = l->next, i++)
    if (same_point((Vertex *)l->data, point)) return i;
  return -1;
}

int object_point_index(QBObject *object, Point3 *point) {
  return find_point_pos(object->geom.vertexlist, point);
}

// Adding at the head reverses the order: surfaces A, B, C that share the vertex come out as C, B,
// A. The cells are new, but the surfaces in them still belong to the object. No match gives null.
listitem *surfaces_of_object_vertex(QBObject *object, Vertex *vertex) {
  listitem *out = nullptr;
  for (listitem *l = object->geom.surfacelist; l; l = l->next)
    if (surface_contains_vertex((Surface *)l->data, vertex)) list_add_item_head(&out, l->data);
  return out;
}

// Adds to whatever the list already holds, so the caller must start it at null or pass a list it
// wants extended.
void surfaces_get_by_material(listitem *surfacelist, int index, listitem **list) {
  for (listitem *l = surfacelist; l; l = l->next)
    if (((Surface *)l->data)->col == index) list_add_item_head(list, l->data);
}

void qb_object_get_surfaces_with_material(QBObject *object, int index, listitem **list) {
  surfaces_get_by_material(object->geom.surfacelist, index, list);
}

void qb_object_collect_materials(QBObject *object, listitem **list) {
  for (listitem *l = object->geom.surfacelist; l; l = l->next) {
    // The material number itself is stored in the cell's data pointer, so the entries must never
    // be dereferenced or freed as data. Surfaces with materials 3, 1, 3 add just two entries to an
    // empty list.
    void *col = (void *)(intptr_t)((Surface *)l->data)->col;
    if (list_index(*list, col) < 0) list_add_item(list, col);
  }
}

// An object with no surfaces passes and gives 1.
int qb_object_contains_polygons_only(QBObject *object) {
  for (listitem *l = object->geom.surfacelist; l; l = l->next)
    if (((Surface *)l->data)->type != SURFACE_POLYGON) return 0;
  return 1;
}

// Mixed materials give -1 and a common one gives its index: 2, 2 gives 2, while 2, 5 gives -1. An
// object without surfaces gives 0, which cannot be told apart from all surfaces using material 0.
int object_surfaces_find_same_material(QBObject *object) {
  if (!object->geom.surfacelist) return 0;
  int col = ((Surface *)object->geom.surfacelist->data)->col;
  for (listitem *l = object->geom.surfacelist; l; l = l->next)
    if (((Surface *)l->data)->col != col) return -1;
  return col;
}

// ---- Setting ----

static void replace_text(char **field, const char *text) {
  // The old string is freed before the new one is read, so text must not point into it. A null
  // text leaves the field null.
  if (*field) myfree(*field);
  *field = nullptr;
  if (text) string_set_value(field, text);
}

// What a model file keeps of an object: a change of it in the world is a
// change of the scene.
static void replace_object_text(QBObject *object, char **field, const char *text) {
  replace_text(field, text);
  scene_object_changed(object);
}

void qb_object_set_name(QBObject *object, const char *text) { replace_object_text(object, &object->name, text); }
void object_set_name(QBObject *object, const char *text) { replace_object_text(object, &object->name, text); }
void object_set_url(QBObject *object, const char *text) { replace_object_text(object, &object->url, text); }

void qb_object_set_data(QBObject *object, const char *text) {
  // Null strings are printed as empty ones, because %s must not be given a null pointer.
  debugf("qb_object_set_data %p (%s) '%s'\n", (void *)object, object->name ? object->name : "",
         text ? text : "");
  replace_object_text(object, &object->data, text);
}

void object_set_userdata(QBObject *object, const char *text) {
  std::printf("object_set_userdata - old function - please use qb_object_set_data instead\n");
  qb_object_set_data(object, text);
}

// Moves the stored centre alone; the vertices stay put, unlike in translate, which shifts both.
void qb_object_set_centre(QBObject *object, Point3 *point) { object->loc = *point; }

// Runs `set` on every subdivided copy already built (each level, not only the
// one shown: lowering the level shows a lower copy without rebuilding it).
// Copies built later take the value from the object itself.
template <typename Set>
static void each_built_copy(QBObject *object, Set set) {
  for (QBObject *copy : object->subdivisions)
    if (copy) set(copy);
}

// The angle decides where normals are smoothed, so each object given a new one has its normals
// marked out of date. Built copies carry their own angle and flags and need the same treatment.
void qb_object_set_crease_angle(QBObject *object, float degrees) {
  auto set = [degrees](QBObject *o) {
    o->crease_angle = degrees;
    o->flags |= OBJECT_NORMALS_DIRTY;
  };
  set(object);
  each_built_copy(object, set);
  for (listitem *k = object->children; k; k = k->next)
    qb_object_set_crease_angle((QBObject *)k->data, degrees);
}

void object_set_folded(QBObject *object, int folded) { object->folded = folded; }

// Reaches the object and all its descendants, but not the subdivided copies.
static void set_flag_recursive(QBObject *object, unsigned int bit, bool on) {
  if (on)
    object->flags |= bit;
  else
    object->flags &= ~bit;
  for (listitem *k = object->children; k; k = k->next)
    set_flag_recursive((QBObject *)k->data, bit, on);
}

int object_set_visible(QBObject *object, int flag) {
  set_flag_recursive(object, OBJECT_VISIBLE, flag & 1);
  // The global mark is only raised here, as other objects may still be hidden when this one is
  // shown. Hiding an object and showing it again therefore still returns 1.
  if (!(flag & 1)) {
    objects_are_hidden = 1;
    model_feedback.linked_var_changed(&objects_are_hidden);
  }
  scene_object_changed(object);
  return objects_are_hidden;
}

// Follows object_set_visible with the opposite sense: setting this bit is what takes an object out
// of qb_object_is_visible.
int object_set_locked(QBObject *object, int flag) {
  set_flag_recursive(object, OBJECT_LOCKED, flag & 1);
  if (flag == 1) {
    objects_are_locked = 1;
    model_feedback.linked_var_changed(&objects_are_locked);
  }
  scene_object_changed(object);
  return objects_are_locked;
}

void reset_hide_lock(void) {
  QBObject *world = qb_get_world();
  if (world) {
    set_flag_recursive(world, OBJECT_VISIBLE, true);
    set_flag_recursive(world, OBJECT_LOCKED, false);
  }
  // The marks are cleared and announced even when there is no world yet, so they cannot outlast
  // the objects they described.
  objects_are_hidden = 0;
  objects_are_locked = 0;
  model_feedback.linked_var_changed(&objects_are_hidden);
  model_feedback.linked_var_changed(&objects_are_locked);
}

static void set_leaf_texture(QBObject *object, float *(*field)(QBObject *), float u, float v) {
  // Objects with children are passed over and only hand the values down. The test looks at
  // children and not at the type, so an empty group is written like any leaf.
  if (!object->children) {
    auto set = [&](QBObject *o) {
      // The accessor is called afresh for each object, so every copy gets the values in its own
      // array.
      float *f = field(o);
      f[0] = u;
      f[1] = v;
    };
    set(object);
    each_built_copy(object, set);
  }
  for (listitem *k = object->children; k; k = k->next)
    set_leaf_texture((QBObject *)k->data, field, u, v);
}

void object_set_texture_repeat(QBObject *object, float u, float v) {
  set_leaf_texture(object, [](QBObject *o) { return o->texture_repeat; }, u, v);
}

void object_set_texture_offset(QBObject *object, float u, float v) {
  set_leaf_texture(object, [](QBObject *o) { return o->texture_offset; }, u, v);
}

// Applies `change` to every surface of the object and its descendants;
// returns how many surfaces there were.
template <class F>
static int each_surface(QBObject *object, F change) {
  int n = 0;
  for (listitem *l = object->geom.surfacelist; l; l = l->next, n++) change((Surface *)l->data);
  // Counts add up over the tree: 6 surfaces of its own and two childless children with 4 each give
  // 14.
  for (listitem *k = object->children; k; k = k->next) n += each_surface((QBObject *)k->data, change);
  return n;
}

int object_set_col_index(QBObject *object, int index) {
  return each_surface(object, [index](Surface *s) {
    // The index is narrowed to 16 bits, so 65536 would be stored as 0. The surface's owner is
    // touched, since the surface may belong to a descendant and not to the object passed in.
    s->col = (unsigned short)index;
    qb_object_touch(s->owner);
  });
}

int object_set_surface_shading(QBObject *object, int smooth) {
  return each_surface(object, [smooth](Surface *s) { surface_set_shading(s, smooth & 1); });
}

int object_set_twosided_faces(QBObject *object, int twosided) {
  return each_surface(object, [twosided](Surface *s) { surface_set_twosided(s, twosided & 1); });
}

int object_set_surface_type(QBObject *object, int type) {
  return each_surface(object, [type](Surface *s) { surface_set_type(s, type); });
}

void object_reverse_normals(QBObject *object) { each_surface(object, surface_reverse_normal); }

// Turns each vertex list by one place, so A, B, C, D becomes B, C, D, A and the winding is kept.
// Children are not visited. The result is 1 if a line was among the surfaces.
int object_surface_change_vertex_order(QBObject *object) {
  int open_line = 0;
  for (listitem *l = object->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    if (s->type == SURFACE_LINE) open_line = 1;
    listitem *first = s->svlist;
    // With fewer than two vertices there is nothing to turn, and list_end would have no cell to
    // return.
    if (!first || !first->next) continue;
    s->svlist = first->next;
    // The old first cell becomes the tail, so its link must be cut; left in place it would close
    // the list into a ring and later walks would not end.
    first->next = nullptr;
    list_end(s->svlist)->next = first;
    s->flags |= SURFACE_NORMAL_DIRTY;
    qb_object_touch(object);
  }
  return open_line;
}

void vertex_set_point(Vertex *vertex, Point3 *point) {
  vertex->x = point->x;
  vertex->y = point->y;
  vertex->z = point->z;
  // Normals worked out from the old position no longer hold. The vertex must have an owner, which
  // is touched next.
  vertex->flags |= VERTEX_NORMALS_DIRTY;
  qb_object_touch(vertex->owner);
}

// Numbers from 0 in list order and returns the count. The number lives in the vertex, so it holds
// only until the list changes or another list numbers the same vertex.
int vertexlist_set_index(listitem *list) {
  int i = 0;
  for (listitem *l = list; l; l = l->next) ((Vertex *)l->data)->index = i++;
  return i;
}

int qb_object_vertexlist_set_indexes(QBObject *object) {
  return vertexlist_set_index(object->geom.vertexlist);
}
