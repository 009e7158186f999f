// The object record and its subclasses: defaults, run-time classes,
// animation keys, transforms, translation and bounds.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "model/class_registry.h"
#include "model/object_classes.h"
#include "quib/command.h"
#include "model/edges/edge_table.h"
#include "quib/edge.h"
#include "quib/object.h"
#include "quib/pref_values.h"
#include "quib/subdivision.h"
#include "quib/vector.h"

// Builds and frees object records, poses them and measures them, and registers a run-time class
// for each kind so that objects can be made by name. Local position and rotation are only inputs:
// init_transform turns them, with the parent's matrix, into the transform that point conversion
// and joint bounds read, so parents must be done before children. Animation keys replace that
// transform for a given time without touching the rest pose. Plain objects keep vertices in world
// coordinates and are moved by shifting them, while joints are moved through their local position.
// Base classes must be registered before the classes that extend them.
static void matrix3_identity(float *m) {
  for (int i = 0; i < 9; i++) m[i] = (i % 4 == 0) ? 1.0f : 0.0f;
}

QBObject::QBObject(QBClass *c) : QBGlobalEntity(c) {
  geom.owner = this;
  geom.vertexlist = geom.surfacelist = nullptr;
  geom.numvert = geom.numsurface = 0;
  // The name starts as an allocated empty string and not as null, so a later setter can free it
  // like any other.
  name = string_copy("");
  children = nullptr;
  numchildren = 0;
  parent = nullptr;
  data = url = nullptr;
  texture_index = 0;
  texture_repeat[0] = texture_repeat[1] = 1;
  texture_offset[0] = texture_offset[1] = 0;
  loc = Point3{0, 0, 0};
  matrix3_identity(rotation);
  scale[0] = scale[1] = scale[2] = 1;
  type = OBJECT_TYPE_POLY;
  has_texture = 0;
  // Nothing has been subdivided and no edge table exists yet, so both start out of date.
  flags = OBJECT_VISIBLE | OBJECT_SUBDIV_DIRTY | OBJECT_EDGES_DIRTY;
  // The preference is read once, at creation; changing it later does not alter this object.
  crease_angle = (float)prefs_default_crease_angle;
  showname = 0;
  subdivision_level = subdiv_levels_built = 0;
  userdata = nullptr;
  local_position = local_rotation = Point3{0, 0, 0};
  matrix4_set_identity(transform);
  matrix4_set_identity(rest_transform);
  num_position_keys = num_rotation_keys = 0;
  position_keys = rotation_keys = nullptr;
  selection_order = 0;
  // A null slot means that level has not been built, which is what translate and each_built_copy
  // test for.
  for (QBObject *&s : subdivisions) s = nullptr;
  folded = 0;
  edges = nullptr;
  revision = 0;
  draw_cache = nullptr;
  store = nullptr;
  subdiv_stencils = nullptr;
}

// A hook that stays null until a function is installed; the destructor makes no call while it is
// null.
void (*qb_draw_cache_free)(QBDrawCache *cache) = nullptr;

// Releases the caches and the key lists. Children, geometry, subdivided copies and text are not
// released here, so deleting an object does not by itself take down its tree.
QBObject::~QBObject() {
  edge_cache_free(edges);  // the edge cache goes with the object
  edges = nullptr;
  if (draw_cache && qb_draw_cache_free) qb_draw_cache_free(draw_cache);
  draw_cache = nullptr;
  qb_subdiv_stencils_free(subdiv_stencils);
  subdiv_stencils = nullptr;
  list_free_all(&position_keys);
  list_free_all(&rotation_keys);
  num_position_keys = num_rotation_keys = 0;
}

// Only stores the value: transform keeps the old pose until init_transform runs, and descendants
// need the recursive form.
void QBObject::set_local_position(Point3 *point) { local_position = *point; }
void QBObject::set_local_rotation(Point3 *angles) { local_rotation = *angles; }

QBKey *QBObject::get_position_key(int index) {
  return index < 0 ? nullptr : (QBKey *)list_get_item(position_keys, index);
}

QBKey *QBObject::get_rotation_key(int index) {
  return index < 0 ? nullptr : (QBKey *)list_get_item(rotation_keys, index);
}

// Keys are not sorted by time, so they must be added in rising order for key_value_at to find the
// right pair. The value is copied, so the caller's point may be a temporary.
static QBKey *append_key(listitem **keys, int *count, float time, Point3 *value) {
  QBKey *k = (QBKey *)myalloc(sizeof(QBKey));
  k->time = time;
  k->value = *value;
  list_add_item(keys, k);
  (*count)++;
  return k;
}

QBKey *QBObject::add_position_key(float time, Point3 *point) {
  return append_key(&position_keys, &num_position_keys, time, point);
}

QBKey *QBObject::add_rotation_key(float time, Point3 *angles) {
  return append_key(&rotation_keys, &num_rotation_keys, time, angles);
}

// 4x4 transform that turns about x, then y, then z (Rz·Ry·Rx), then moves by
// the offset.
static void rotation_translation(const Point3 &angles, const Point3 &offset, float *m) {
  // Angles are in radians, as std::cos and std::sin expect.
  double ca = std::cos(angles.x), sa = std::sin(angles.x);
  double cb = std::cos(angles.y), sb = std::sin(angles.y);
  double cc = std::cos(angles.z), sc = std::sin(angles.z);
  float rx[16], ry[16], rz[16], t[16];
  matrix4_set_identity(rx);
  matrix4_set_identity(ry);
  matrix4_set_identity(rz);
  // Matrices are stored by columns: row r, column c sits at c * 4 + r, so rx[6] is row 2, column
  // 1. A quarter turn about z sets rz[0] to 0 and rz[1] to 1, which takes (1, 0, 0) to (0, 1, 0).
  rx[5] = (float)ca, rx[6] = (float)sa, rx[9] = (float)-sa, rx[10] = (float)ca;
  ry[0] = (float)cb, ry[2] = (float)-sb, ry[8] = (float)sb, ry[10] = (float)cb;
  rz[0] = (float)cc, rz[1] = (float)sc, rz[4] = (float)-sc, rz[5] = (float)cc;
  matrix4_multiply(t, ry, rx);
  matrix4_multiply(m, rz, t);
  // The offset goes in after the products, so the rotation does not turn it.
  m[12] = offset.x;
  m[13] = offset.y;
  m[14] = offset.z;
}

// Reads the parent's transform as it stands, so the parent must be up to date first.
void QBObject::init_transform() {
  float l[16];
  rotation_translation(local_rotation, local_position, l);
  if (parent) {
    matrix4_multiply(transform, parent->transform, l);
  } else {
    matrix4_copy(transform, l);
    // Only an object without a parent has its centre follow the local position; a child's loc is
    // left alone.
    loc = local_position;
  }
  // Keeps the pose without animation; build_transformation_to_time later overwrites transform but
  // not this.
  matrix4_copy(rest_transform, transform);
}

void QBObject::init_transform_recurse() {
  // The object goes before its children, because each child multiplies by this new transform.
  init_transform();
  for (listitem *k = children; k; k = k->next) ((QBObject *)k->data)->init_transform_recurse();
}

// The value of a key list at time t: clamped before the first key, linear
// between keys and extrapolated from the last two past the end. Two keys at
// the same time give the later key's value.
static Point3 key_value_at(listitem *keys, int count, float t) {
  // The list must hold at least one key; the caller checks that.
  QBKey *first = (QBKey *)keys->data;
  if (count < 2) return first->value;
  // Stops at the first key whose time is not before t, or at the last key. Reaching the last one
  // with t beyond it is what makes the end extrapolate.
  int i = 0;
  while (t > ((QBKey *)list_get_item(keys, i))->time && i < count - 1) i++;
  if (i == 0) return first->value;
  QBKey *a = (QBKey *)list_get_item(keys, i - 1);
  QBKey *b = (QBKey *)list_get_item(keys, i);
  float span = b->time - a->time;
  // Reached only when the last two keys share a time and t lies past it; dividing by the span
  // would then fail.
  if (span == 0) return b->value;
  // With value 0 at time 0 and value 5 at time 10, t = 4 gives f = 0.4 and value 2, and t = 12
  // gives f = 1.2 and value 6.
  float f = (t - a->time) / span;
  return Point3{a->value.x + (b->value.x - a->value.x) * f, a->value.y + (b->value.y - a->value.y) * f,
                a->value.z + (b->value.z - a->value.z) * f};
}

void QBObject::build_transformation_to_time(float time) {
  // Both kinds of key are needed; with either missing the transform stays as it was.
  if (num_position_keys < 1 || num_rotation_keys < 1 || !position_keys || !rotation_keys) return;
  Point3 p = key_value_at(position_keys, num_position_keys, time);
  Point3 a = key_value_at(rotation_keys, num_rotation_keys, time);
  float k[16], l[16], lk[16];
  rotation_translation(a, p, k);
  rotation_translation(local_rotation, local_position, l);
  // The keyed motion is applied first, inside the object's own rest frame, so keys are relative to
  // the rest pose. Keys of zero make k the identity and give the same matrix as init_transform.
  // Children are not updated here, so they must be built after their parent.
  matrix4_multiply(lk, l, k);
  if (parent)
    matrix4_multiply(transform, parent->transform, lk);
  else
    matrix4_copy(transform, lk);
}

// A shift leaves normals unchanged, so no normals are marked out of date. The local position and
// transform are not altered either.
void QBObject::translate(Point3 *offset) {
  qb_object_touch(this);
  loc.x += offset->x;
  loc.y += offset->y;
  loc.z += offset->z;
  for (listitem *l = geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    v->x += offset->x;
    v->y += offset->y;
    v->z += offset->z;
  }
  for (listitem *l = geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    // Surface centres are stored, not worked out on demand, so they have to move along with the
    // vertices.
    s->centre.x += offset->x;
    s->centre.y += offset->y;
    s->centre.z += offset->z;
  }
  // Built copies hold vertices of their own and would stay behind otherwise. The second test keeps
  // the index inside the array.
  for (int i = 0; i < subdiv_levels_built && i < QB_MAX_SUBDIV_LEVELS; i++)
    if (subdivisions[i]) subdivisions[i]->translate(offset);
  for (listitem *k = children; k; k = k->next) ((QBObject *)k->data)->translate(offset);
}

// Only widens the box, so the caller must start max very low and min very high. The tests are
// separate because the first point has to set both ends; with an else it would set just one.
static void grow_bound(const Point3 &p, Point3 *max, Point3 *min) {
  if (p.x > max->x) max->x = p.x;
  if (p.y > max->y) max->y = p.y;
  if (p.z > max->z) max->z = p.z;
  if (p.x < min->x) min->x = p.x;
  if (p.y < min->y) min->y = p.y;
  if (p.z < min->z) min->z = p.z;
}

// Covers the object and its descendants and returns the number of points counted. An object with
// no vertices or children leaves max and min as the caller set them.
int QBObject::find_bound(Point3 *max, Point3 *min) {
  int n = 0;
  for (listitem *l = geom.vertexlist; l; l = l->next, n++) grow_bound(*(Vertex *)l->data, max, min);
  for (listitem *k = children; k; k = k->next) n += ((QBObject *)k->data)->find_bound(max, min);
  return n;
}

void QBObject::local_to_global(Point3 *point) {
  const float *m = transform;
  // Works from a copy, since point->x is overwritten before y and z are computed from it.
  Point3 p = *point;
  point->x = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
  point->y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
  point->z = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
}

// Undoes local_to_global by taking off the offset and multiplying by the transposed rotation. That
// is the inverse only while the matrix holds rotation and translation alone, as those built here
// do; scale would break it. With a quarter turn about z and offset (5, 0, 0), (5, 1, 0) becomes
// (0, 1, 0) and then (1, 0, 0).
void QBObject::global_to_local(Point3 *point) {
  const float *m = transform;
  Point3 d = {point->x - m[12], point->y - m[13], point->z - m[14]};
  point->x = d.x * m[0] + d.y * m[1] + d.z * m[2];
  point->y = d.x * m[4] + d.y * m[5] + d.z * m[6];
  point->z = d.x * m[8] + d.y * m[9] + d.z * m[10];
}

// ---- Subclasses ----

QBGroup::QBGroup(QBClass *c) : QBObject(c) { type = OBJECT_TYPE_GROUP; }
QBGroup::~QBGroup() {}

int QBGroup::find_bound(Point3 *max, Point3 *min) {
  // An empty group has no points, so its centre stands in for it. It still returns 0, so a zero
  // count does not prove that the bounds were left untouched.
  if (!geom.vertexlist && !geom.surfacelist && !children) {
    grow_bound(loc, max, min);
    return 0;
  }
  return QBObject::find_bound(max, min);
}

// Base constructors run first, so the type set here replaces the group's.
QBWorld::QBWorld(QBClass *c) : QBGroup(c) { type = OBJECT_TYPE_WORLD; }
QBWorld::~QBWorld() {}

QBLightObject::QBLightObject(QBClass *c) : QBObject(c) {
  type = OBJECT_TYPE_LIGHT;
  // Replaces the empty name that the base constructor allocated.
  string_set_value(&name, "light");
  kind = LIGHT_POINT;
  for (int i = 0; i < 3; i++) {
    ambient[i] = 0;
    diffuse[i] = 1;
    specular[i] = 1;
  }
  direction[0] = direction[1] = 0;
  direction[2] = -1;
  exponent = 0;
  cutoff = 45;
}
QBLightObject::~QBLightObject() {}

// The light itself is one point at its centre. Children widen the bounds but are not added to the
// count.
int QBLightObject::find_bound(Point3 *max, Point3 *min) {
  grow_bound(loc, max, min);
  for (listitem *k = children; k; k = k->next) ((QBObject *)k->data)->find_bound(max, min);
  return 1;
}

QBJoint::QBJoint(QBClass *c) : QBGroup(c) {
  type = OBJECT_TYPE_JOINT;
  std::printf("new bone\n");
}
QBJoint::~QBJoint() {}

void QBJoint::translate(Point3 *offset) {
  Point3 p = local_position;
  local_to_global(&p);
  printp(&p);
  p.x += offset->x;
  p.y += offset->y;
  p.z += offset->z;
  printp(&p);
  global_to_local(&p);
  printp(&p);
  set_local_position(&p);
  // Transforms of this joint and everything below it derive from the local position just changed.
  // Rebuilding them also drops any pose set from animation keys.
  init_transform_recurse();
}

// A joint is measured by its origin alone, taken through its transform, which must therefore be
// current. Its children are not visited.
int QBJoint::find_bound(Point3 *max, Point3 *min) {
  Point4 origin = {0, 0, 0, 1}, out;
  point4_transform(transform, &origin, &out);
  grow_bound(Point3{out.x, out.y, out.z}, max, min);
  return 1;
}

void point4_transform(const float *m, const Point4 *in, Point4 *out) {
  // The input is copied first, so in and out may be the same point.
  Point4 p = *in;
  out->x = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
  out->y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
  out->z = p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14];
  out->w = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
}

// ---- Run-time classes ----

namespace {

// Ties a run-time class to the C++ type T. Passing this to the constructor lets each instance know
// its class, so T needs a constructor that takes a QBClass pointer.
template <class T>
class ObjectClass : public QBClass {
 public:
  ObjectClass(const char *name, QBClass *super) : QBClass(name, super) {}
  QBEntity *new_instance() override { return new T(this); }
};

}  // namespace

// Must run before the group and light registrations, which look up "object" as their superclass.
void init_and_register_class_object(void) {
  QBClass *c = new ObjectClass<QBObject>("object", nullptr);
  QB_CLASS_ADD_RESOURCE(c, QBObject, loc, "loc", "point", 12, 0);
  QB_CLASS_ADD_RESOURCE(c, QBObject, crease_angle, "crease", "float", 4, 0);
  QB_CLASS_ADD_RESOURCE(c, QBObject, subdivision_level, "subdivision_level", "uchar", 1, 0);
  QB_CLASS_ADD_RESOURCE(c, QBObject, data, "data", "string", 8, 0);
  QB_CLASS_ADD_RESOURCE(c, QBObject, url, "url", "string", 8, 0);
  QB_CLASS_ADD_RESOURCE(c, QBObject, showname, "showname", "boolean", 4, 0);
  QB_CLASS_ADD_RESOURCE(c, QBObject, geom.numvert, "numvert", "int", 4, 1);
  QB_CLASS_ADD_RESOURCE(c, QBObject, geom.numsurface, "numsurface", "int", 4, 1);
  QB_CLASS_ADD_RESOURCE(c, QBObject, numchildren, "numchildren", "int", 4, 1);
  QB_CLASS_ADD_RESOURCE(c, QBObject, type, "type", "ushort", 2, 1);
  QB_CLASS_ADD_RESOURCE(c, QBObject, geom.vertexlist, "vertexlist", "list", 8, 1);
  QB_CLASS_ADD_RESOURCE(c, QBObject, geom.surfacelist, "surfacelist", "list", 8, 1);
  QB_CLASS_ADD_RESOURCE(c, QBObject, children, "childrenlist", "list", 8, 1);
  QB_CLASS_ADD_RESOURCE(c, QBObject, local_rotation, "local_rotation", "point", 12, 0);
  QB_CLASS_ADD_RESOURCE(c, QBObject, local_position, "local_position", "point", 12, 0);
  QB_CLASS_ADD_RESOURCE(c, QBObject, position_keys, "position_key_list", "list", 8, 0);
  QB_CLASS_ADD_RESOURCE(c, QBObject, rotation_keys, "rotation_key_list", "list", 8, 0);
  QB_CLASS_ADD_RESOURCE(c, QBObject, folded, "folded", "boolean", 4, 0);
  QB_CLASS_ADD_RESOURCE(c, QBObject, has_texture, "has_texture", "boolean", 4, 0);
  QB_CLASS_ADD_RESOURCE(c, QBObject, texture_index, "texture_index", "uchar", 1, 0);
  qb_register_class(c);
  // Vertices and surfaces travel through Tcl as handles too.
  qb_register_handle_check(qb_vertex_is_live);
  qb_register_handle_check(qb_surface_is_live);
}

// The lookup ends the program if "object" is not registered yet. This must in turn come before the
// world and joint classes, which extend "group".
void init_and_register_class_group(void) {
  QBClass *super = class_find_superclass_or_exit("object", "group");
  qb_register_class(new ObjectClass<QBGroup>("group", super));
}

void init_and_register_class_world(void) {
  QBClass *super = class_find_superclass_or_exit("group", "world");
  qb_register_class(new ObjectClass<QBWorld>("world", super));
}

void init_and_register_class_light(void) {
  QBClass *super = class_find_superclass_or_exit("object", "light");
  QBClass *c = new ObjectClass<QBLightObject>("light", super);
  // The colours are arrays of three floats, listed under the same type name and size as a point.
  QB_CLASS_ADD_RESOURCE(c, QBLightObject, diffuse, "diffuse", "point", 12, 0);
  QB_CLASS_ADD_RESOURCE(c, QBLightObject, ambient, "ambient", "point", 12, 0);
  QB_CLASS_ADD_RESOURCE(c, QBLightObject, specular, "specular", "point", 12, 0);
  QB_CLASS_ADD_RESOURCE(c, QBLightObject, exponent, "exponent", "float", 4, 0);
  QB_CLASS_ADD_RESOURCE(c, QBLightObject, cutoff, "cutoff", "float", 4, 0);
  qb_register_class(c);
}

void init_and_register_class_joint(void) {
  QBClass *super = class_find_superclass_or_exit("group", "bone");
  qb_register_class(new ObjectClass<QBJoint>("joint", super));
}

// ---- Making objects ----

QBObject *qb_new_object(void) { return (QBObject *)qb_new_entity("object"); }
// The cast is unchecked and relies on the class registered as "group" building a QBGroup; the same
// goes for the other makers here.
QBGroup *qb_new_group(void) { return (QBGroup *)qb_new_entity("group"); }
QBWorld *qb_new_world(void) { return (QBWorld *)qb_new_entity("world"); }
QBJoint *qb_new_joint(void) { return (QBJoint *)qb_new_entity("joint"); }
QBGroup *new_group(void) { return qb_new_group(); }
QBWorld *new_world(void) { return qb_new_world(); }

// Types other than group, light and world give a plain object. That includes the joint type, so
// joints have to be made with qb_new_joint.
QBObject *new_object(int type) {
  const char *class_name = type == OBJECT_TYPE_GROUP   ? "group"
                           : type == OBJECT_TYPE_LIGHT ? "light"
                           : type == OBJECT_TYPE_WORLD ? "world"
                                                       : "object";
  QBObject *o = (QBObject *)qb_new_entity(class_name);
  // Overwrites the constructor's name, so a plain object is called "object" and not left with an
  // empty name.
  if (o) qb_object_set_name(o, class_name);
  return o;
}

// ---- Exported wrappers over the virtual operations ----

void qb_object_set_local_position(QBObject *object, Point3 *point) {
  object->set_local_position(point);
}
void qb_object_set_local_rotation(QBObject *object, Point3 *angles) {
  object->local_rotation = *angles;
}
QBKey *qb_object_add_position_key(QBObject *object, float time, Point3 *point) {
  return object->add_position_key(time, point);
}
QBKey *qb_object_add_rotation_key(QBObject *object, float time, Point3 *angles) {
  return object->add_rotation_key(time, angles);
}
void qb_object_init_transform(QBObject *object) { object->init_transform(); }
void qb_object_init_transform_recurse(QBObject *object) { object->init_transform_recurse(); }
int qb_object_find_bound(QBObject *object, Point3 *max, Point3 *min) {
  return object->find_bound(max, min);
}
// The pointer is stored as given and is not freed by the destructor, so it remains the caller's.
void *qb_object_get_userdata(QBObject *object) { return object->userdata; }
void qb_object_set_userdata(QBObject *object, void *pointer) {
  std::printf("old function - do not use.  use qb_object_set_data instead\n");
  object->userdata = pointer;
}
// Marks this object alone; children and subdivided copies keep their flags.
void qb_object_dirty_all_normals(QBObject *object) { object->flags |= OBJECT_NORMALS_DIRTY; }
