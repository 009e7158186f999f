// Object records, building and taking apart meshes, cloning, deleting,
// names, keys and the hierarchy report.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "model/feedback.h"
#include "model/scene_state.h"
#include "object_fixtures.h"
#include "quib/command.h"
#include "quib/hierarchy.h"
#include "quib/pref_values.h"
#include "quib/texture.h"
#include "quib/undo.h"
#include "shell/object_commands.h"

namespace {

// Builds small scenes through the fixture's helpers, changes them with the object functions, and
// checks the resulting lists, counts, names, matrices and report text. The helpers below flatten
// the linked lists into vectors in list order, so a test can compare vertex pointers and their
// order directly. Raw pointers kept from before a deletion are afterwards passed to the liveness
// checks instead of being dereferenced. The later tests also follow unsaved_changes through
// commands, undo and redo, which needs the scene marked as saved before the change under test.
std::vector<Vertex *> vertices_of(QBObject *o) {
  std::vector<Vertex *> v;
  for (listitem *l = o->geom.vertexlist; l; l = l->next) v.push_back((Vertex *)l->data);
  return v;
}

std::vector<Surface *> surfaces_of(QBObject *o) {
  std::vector<Surface *> v;
  for (listitem *l = o->geom.surfacelist; l; l = l->next) v.push_back((Surface *)l->data);
  return v;
}

// Gives the vertices in the surface's corner order, which sets its winding. The vertices are
// shared with neighbouring surfaces, so comparing pointers shows whether two surfaces really use
// the same one.
std::vector<Vertex *> corners_of(Surface *s) {
  std::vector<Vertex *> v;
  for (listitem *l = s->svlist; l; l = l->next) v.push_back(((SVertex *)l->data)->vertex);
  return v;
}

using ObjectTest = SceneTest;

TEST_F(ObjectTest, NewObjectsHaveTheirKindsDefaults) {
  QBObject *o = qb_new_object();
  EXPECT_STREQ(o->name, "");
  EXPECT_EQ(o->type, OBJECT_TYPE_POLY);
  EXPECT_EQ(o->texture_repeat[0], 1);
  EXPECT_EQ(o->texture_repeat[1], 1);
  EXPECT_EQ(o->flags, (unsigned)(OBJECT_VISIBLE | OBJECT_SUBDIV_DIRTY | OBJECT_EDGES_DIRTY));
  EXPECT_EQ(o->crease_angle, (float)prefs_default_crease_angle);
  // An identity matrix has ones on its diagonal, so the three rotation entries multiply to 1 and
  // the four transform entries add up to 4. The entries off the diagonal are not looked at here.
  EXPECT_EQ(o->rotation[0] * o->rotation[4] * o->rotation[8], 1);
  EXPECT_EQ(o->transform[0] + o->transform[5] + o->transform[10] + o->transform[15], 4);
  object_free(o);

  // An object made by kind number gets a default name, while the bare qb_new_object above starts
  // with an empty one.
  QBObject *five = new_object(5);
  EXPECT_EQ(five->type, OBJECT_TYPE_POLY);
  EXPECT_STREQ(five->name, "object");
  object_free(five);

  QBLightObject *light = (QBLightObject *)new_object(2);
  EXPECT_STREQ(light->name, "light");
  EXPECT_EQ(light->kind, LIGHT_POINT);
  EXPECT_EQ(light->cutoff, 45);
  EXPECT_EQ(light->direction[2], -1);
  EXPECT_TRUE(object_is_light(light));
  object_free(light);

  EXPECT_EQ(world->type, OBJECT_TYPE_WORLD);
  EXPECT_STREQ(world->get_class_name(), "world");
  EXPECT_FALSE(qb_entity_is_class(world, "group"));
  // Starts at -1 so that a lookup which reports success without writing the value cannot pass for
  // the expected 0.
  int n = -1;
  EXPECT_TRUE(qb_entity_get_int_value(world, "numvert", &n));
  EXPECT_EQ(n, 0);

  QBJoint *joint = qb_new_joint();
  EXPECT_STREQ(object_get_typename(joint), "uknkown");
  object_free(joint);
}

TEST_F(ObjectTest, CubeHasEightCornersSixOutwardQuads) {
  QBObject *c = add_cube();
  EXPECT_STREQ(c->name, "box");
  ASSERT_EQ(c->geom.numvert, 8);
  ASSERT_EQ(c->geom.numsurface, 6);
  // Corners 0 and 5 are opposite ends of a diagonal, so the cube has edges of length 1 and is
  // centred on the origin. The winding check below relies on that centre.
  std::vector<Vertex *> p = vertices_of(c);
  EXPECT_EQ(p[0]->x, -0.5f);
  EXPECT_EQ(p[0]->y, -0.5f);
  EXPECT_EQ(p[0]->z, -0.5f);
  EXPECT_EQ(p[5]->x, 0.5f);
  EXPECT_EQ(p[5]->y, 0.5f);
  EXPECT_EQ(p[5]->z, 0.5f);
  std::vector<Surface *> s = surfaces_of(c);
  // The list runs s5 (+x) first to s0 (bottom) last.
  EXPECT_EQ(corners_of(s[0]), (std::vector<Vertex *>{p[5], p[2], p[1], p[6]}));
  EXPECT_EQ(corners_of(s[5]), (std::vector<Vertex *>{p[0], p[1], p[2], p[3]}));
  // Positions count from zero, so 2 is the third corner, the one opposite the texture origin.
  SVertex *third = surface_get_svertex_at(s[5], 2);
  EXPECT_EQ(third->u, 1);
  EXPECT_EQ(third->v, 1);
  for (Surface *f : s) {
    EXPECT_TRUE(f->flags & SURFACE_SMOOTH);
    EXPECT_TRUE(f->flags & SURFACE_TWOSIDED);
    // Outward: the corner cross product points away from the centre.
    Vertex *a = corners_of(f)[0], *b = corners_of(f)[1], *d = corners_of(f)[2];
    // The two edges a to b and b to d give the face normal by their cross product. As the centre
    // is the origin, corner a itself serves as the outward direction. For the +x face a is (0.5,
    // 0.5, 0.5) and the normal is (1, 0, 0), so the dot product is 0.5; reversed corners would
    // give -0.5.
    float ux = b->x - a->x, uy = b->y - a->y, uz = b->z - a->z;
    float vx = d->x - b->x, vy = d->y - b->y, vz = d->z - b->z;
    float nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    EXPECT_GT(nx * a->x + ny * a->y + nz * a->z, 0);
  }
}

// Source vertices v0 to v5 end up as cv5 to cv0, so cv[i] is the copy of v[5 - i]. Code that
// matches a clone to its source by list position has to allow for this.
TEST_F(ObjectTest, CloneReversesOrderAndIsIndependent) {
  Vertex *v[6];
  QBObject *o = add_two_quads(v);
  // Set before cloning so that the copy has a fold state to carry over.
  object_set_folded(o, 1);
  QBObject *copy = object_clone(o);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->parent, nullptr);
  EXPECT_STREQ(copy->name, "quads");
  EXPECT_EQ(copy->folded, 1);
  EXPECT_EQ(copy->geom.numvert, 6);
  EXPECT_EQ(copy->geom.numsurface, 2);
  std::vector<Vertex *> cv = vertices_of(copy);
  EXPECT_EQ(cv[0]->x, v[5]->x);  // reversed: last source vertex first
  EXPECT_EQ(cv[5]->x, v[0]->x);
  std::vector<Surface *> cs = surfaces_of(copy);
  // Surface order reversed, corners in the source's order, on the copy's vertices.
  EXPECT_EQ(corners_of(cs[0]), (std::vector<Vertex *>{cv[4], cv[1], cv[0], cv[3]}));
  EXPECT_EQ(corners_of(cs[1]), (std::vector<Vertex *>{cv[5], cv[4], cv[3], cv[2]}));
  // Cloning must leave no scratch pointer behind on the source vertices, where later code could
  // take it for its own data.
  for (Vertex *x : vertices_of(o)) EXPECT_EQ(x->scratch, nullptr);
  EXPECT_EQ(tree_inconsistency(copy), "");

  // Changing and deleting the copy leaves the original as it was.
  cv[0]->x = 42;
  // cv[1] is the copy of v[4], a corner of one of the copied quads. Had the copy shared surfaces
  // or vertices with the source, the counts checked next would have dropped too.
  object_delete_vertex(copy, cv[1]);
  EXPECT_EQ(v[5]->x, 2);
  EXPECT_EQ(o->geom.numvert, 6);
  EXPECT_EQ(surfaces_of(o)[0]->numvert, 4);
  object_free(copy);
  EXPECT_EQ(tree_inconsistency(o), "");
}

// Children keep their order in a clone, unlike the vertices and surfaces, whose lists come out
// reversed.
TEST_F(ObjectTest, CloneCopiesChildrenInOrder) {
  QBObject *g = add_group();
  QBObject *copy = object_clone(g);
  ASSERT_EQ(copy->numchildren, 2);
  EXPECT_STREQ(((QBObject *)copy->children->data)->name, "a");
  EXPECT_STREQ(((QBObject *)copy->children->next->data)->name, "b");
  EXPECT_EQ(copy->type, OBJECT_TYPE_GROUP);
  EXPECT_EQ(tree_inconsistency(copy), "");
  object_free(copy);
  EXPECT_EQ(g->numchildren, 2);
}

TEST_F(ObjectTest, ClonedGeometryOwnsItsVertexData) {
  QBObject *c = add_cube();
  Vertex *first = vertices_of(c)[0];
  Vertex other;
  // Gives the source vertex an entry that a plain memory copy would duplicate, leaving two
  // vertices with the same weight storage. The clone must start with empty weights instead.
  first->weights.push_back(VertexWeight{&other, 0.5f});
  QBGeom_t *g = qb_object_clone_geometry(c);
  EXPECT_EQ(g->numvert, 8);
  EXPECT_EQ(g->numsurface, 6);
  Vertex *copy = (Vertex *)g->vertexlist->data;
  EXPECT_TRUE(copy->weights.empty());
  EXPECT_EQ(copy->adjacency, nullptr);
  EXPECT_EQ(copy->owner, c);  // until the geometry is given to an object

  QBObject *empty = qb_new_object();
  // Moves the lists out of g into the object. The vertices are then consistent with their new
  // owner, as the tree check below confirms.
  qb_object_set_geometry(empty, g);
  EXPECT_EQ(empty->geom.numvert, 8);
  EXPECT_EQ(empty->geom.numsurface, 6);
  EXPECT_EQ(g->vertexlist, nullptr);
  EXPECT_EQ(tree_inconsistency(empty), "");
  // The vertices and surfaces have left g by now, so just the emptied structure is released.
  // Geometry that still holds its lists goes through qb_geometry_free instead, as in
  // GeometryTransferAndSwap.
  myfree(g);
  object_free(empty);  // frees its own vertices: no double free with the cube's
  EXPECT_EQ(first->weights.size(), 1u);
}

// The return value tells whether the object survived: 1 while it still exists, 0 once the last
// vertex has gone and taken it along. A caller must stop using the object pointer after a 0.
TEST_F(ObjectTest, DeletingVerticesEmptiesTheTriangleThenTheObject) {
  QBObject *o = qb_new_object();
  object_add_child(world, o);
  Point3 pa = {0, 0, 0}, pb = {1, 0, 0}, pc = {0, 1, 0};
  Vertex *a = object_add_new_vertex(o, &pa);
  Vertex *b = object_add_new_vertex(o, &pb), *c = object_add_new_vertex(o, &pc);
  Surface *s = qb_object_add_triangle(o, a, b, c);
  EXPECT_EQ(object_delete_vertex(o, a), 1);
  // Losing one corner shrinks the triangle from three to two and leaves the surface in place, so
  // it may still be read here. After the next deletion it is no longer dereferenced.
  EXPECT_EQ(s->numvert, 2);
  EXPECT_EQ(object_delete_vertex(o, b), 1);
  EXPECT_EQ(tree_inconsistency(world), "");
  EXPECT_EQ(object_delete_vertex(o, c), 0);  // the empty object is deleted
  EXPECT_EQ(world->numchildren, 0);
  EXPECT_FALSE(qb_surface_is_live(s));
  EXPECT_FALSE(qb_vertex_is_live(a));

  // The world itself is never deleted that way.
  Vertex *w = object_add_new_vertex(world, &pb);
  // The world is left without vertices here just as o was, yet the result is 1 and the world
  // stays.
  EXPECT_EQ(object_delete_vertex(world, w), 1);
  EXPECT_TRUE(object_exists(world));
}

TEST_F(ObjectTest, DeletingSurfacesRefusesAnotherObjectsSurface) {
  QBObject *cube = add_cube();
  Vertex *v[6];
  QBObject *quads = add_two_quads(v);
  Surface *foreign = surfaces_of(quads)[0];
  // A surface is deleted only through the object that holds it; otherwise the count of one object
  // would fall while the list of another lost the entry.
  EXPECT_EQ(object_delete_surface(cube, foreign), 0);
  EXPECT_TRUE(qb_surface_is_live(foreign));
  EXPECT_EQ(quads->geom.numsurface, 2);

  // A list: the cube's three surfaces go in one pass, the foreign one stays.
  std::vector<Surface *> s = surfaces_of(cube);
  listitem *list = nullptr;
  list_add_item(&list, s[0]);
  list_add_item(&list, foreign);
  list_add_item(&list, s[2]);
  list_add_item(&list, s[4]);
  // The result counts the surfaces really deleted, 3 of the 4 listed, so it can be smaller than
  // the list.
  EXPECT_EQ(qb_object_delete_surfaces(cube, list), 3);
  list_free(&list);
  EXPECT_EQ(cube->geom.numsurface, 3);
  EXPECT_FALSE(qb_surface_is_live(s[0]));
  EXPECT_TRUE(qb_surface_is_live(foreign));
  EXPECT_EQ(quads->geom.numsurface, 2);
}

TEST_F(ObjectTest, RemovingListsKeepsTheRestInOrder) {
  QBObject *cube = add_cube();
  std::vector<Vertex *> v = vertices_of(cube);
  listitem *list = nullptr;
  list_add_item(&list, v[1]);
  list_add_item(&list, v[6]);
  // Removing unlinks the vertices without destroying them, which is why the same list can be
  // handed back to object_add_vertices below.
  EXPECT_EQ(qb_object_remove_vertexlist(cube, list), 2);
  EXPECT_EQ(vertices_of(cube), (std::vector<Vertex *>{v[0], v[2], v[3], v[4], v[5], v[7]}));
  object_add_vertices(cube, list);  // back, at the head in reverse list order
  // The list holds v1 and then v6, and each is put in front in turn, so v6 ends up first.
  EXPECT_EQ(vertices_of(cube)[0], v[6]);
  list_free(&list);
}

TEST_F(ObjectTest, DeletingOneOfTwoQuadsKeepsTheSharedEdge) {
  Vertex *v[6];
  QBObject *o = add_two_quads(v);
  listitem *list = nullptr;
  list_add_item(&list, surfaces_of(o)[0]);
  // The first quad uses v0, v1, v2 and v3, the second v1, v4, v5 and v2. Deleting the first may
  // take v0 and v3 with it, but v1 and v2 are still corners of the other quad and must stay.
  surfacelist_delete_with_vertices(list);
  list_free(&list);
  EXPECT_EQ(o->geom.numsurface, 1);
  EXPECT_EQ(vertices_of(o), (std::vector<Vertex *>{v[1], v[2], v[4], v[5]}));
}

TEST_F(ObjectTest, DeleteSurfacePointsKeepsSharedVertices) {
  Vertex *v[6];
  QBObject *o = add_two_quads(v);
  Surface *first = surfaces_of(o)[0];
  // The single-surface form has to reach the same result as the list form above: v0 and v3 go, the
  // shared edge v1 to v2 stays.
  object_delete_surface_and_points(o, first);
  EXPECT_EQ(o->geom.numsurface, 1);
  EXPECT_EQ(vertices_of(o), (std::vector<Vertex *>{v[1], v[2], v[4], v[5]}));
}

TEST_F(ObjectTest, UniqueNamesCountFromStartWithTwoDigits) {
  // The search begins at the start number and takes the first free name, so with light01 and
  // light02 present a start of 1 gives light03, while a start of 0 finds light00 free. Two digits
  // are a minimum width: 123 is written in full as part123.
  struct Case {
    std::vector<const char *> existing;
    const char *base;
    int start;
    const char *want;
  } cases[] = {
      {{}, "light", 1, "light01"},
      {{"light01", "light02"}, "light", 1, "light03"},
      {{"light01"}, "light", 0, "light00"},
      {{"box07"}, "box", 7, "box08"},
      {{}, "part", 123, "part123"},
  };
  for (const Case &c : cases) {
    std::vector<QBObject *> made;
    for (const char *n : c.existing) {
      QBObject *o = qb_new_object();
      qb_object_set_name(o, n);
      object_add_child(world, o);
      made.push_back(o);
    }
    EXPECT_STREQ(qb_world_get_unique_object_name(c.base, c.start), c.want) << c.want;
    // The world outlives the case, so the objects must go before the next one; a leftover light01
    // would change the number found there.
    for (QBObject *o : made) object_delete(o);
  }
}

TEST_F(ObjectTest, UniqueNameOfAVeryLongBaseStaysInItsBuffer) {
  // 600 characters are far more than the 255 allowed by the checks below, so the base must be
  // shortened. The shortening has to leave room for the number, or two names from this base would
  // be equal.
  std::string base(600, 'x');
  char *first = qb_world_get_unique_object_name(base.c_str(), 1);
  EXPECT_LT(std::strlen(first), 256u);
  QBObject *o = qb_new_object();
  qb_object_set_name(o, first);
  object_add_child(world, o);
  char *second = qb_world_get_unique_object_name(base.c_str(), 1);
  EXPECT_LT(std::strlen(second), 256u);
  EXPECT_STRNE(second, o->name);  // still a new name: the number is never cut off
}

// The wanted object sits inside the group, one level deeper than the cube of the same name added
// after it. A search level by level would meet the cube first, so the two orders give different
// answers here. A null start searches from the world, and the comparison is case sensitive.
TEST_F(ObjectTest, FindNamedObjectSearchesDepthFirst) {
  QBObject *a, *b;
  QBObject *g = add_group(&a, &b);
  QBObject *later = add_cube("a");
  EXPECT_EQ(find_named_object("a", nullptr), a);
  EXPECT_EQ(find_named_object("a", later), later);
  EXPECT_EQ(find_named_object("group", nullptr), g);
  EXPECT_EQ(find_named_object("A", nullptr), nullptr);
}

TEST_F(ObjectTest, KeyInterpolation) {
  // With keys (1, 0) and (3, 2), time 2 gives 0 + (2 - 1) / (3 - 1) * 2 = 1. Times before the
  // first key hold its value, so 0.5 gives 0, but times after the last key continue the slope: 5
  // gives 0 + (5 - 1) / 2 * 2 = 4. A lone key holds its value at a later time as well.
  struct Case {
    std::vector<std::pair<float, float>> keys;  // time, x position
    float time;
    float want;
  } cases[] = {
      {{{1, 0}, {3, 2}}, 2, 1},    {{{1, 0}, {3, 2}}, 0.5f, 0},
      {{{1, 0}, {3, 2}}, 5, 4},    {{{1, 0}, {3, 2}}, 1, 0},
      {{{1, 0}, {1, 2}}, 1, 0},    {{{1, 0}, {1, 2}}, 2, 2},  // equal times: the key, no division
      {{{2, 7}}, 9, 7},
  };
  for (const Case &c : cases) {
    QBObject *o = qb_new_object();
    Point3 zero = {0, 0, 0};
    for (auto &k : c.keys) {
      Point3 p = {k.second, 0, 0};
      o->add_position_key(k.first, &p);
    }
    // A transform is built from keys only when both kinds are present, so without this rotation
    // key the position would have no effect.
    o->add_rotation_key(0, &zero);
    o->build_transformation_to_time(c.time);
    // Element 12 holds the x translation. Dividing by the zero step between two keys of equal time
    // would show up here as infinity or NaN.
    EXPECT_TRUE(std::isfinite(o->transform[12]));
    EXPECT_FLOAT_EQ(o->transform[12], c.want) << "time " << c.time;
    object_free(o);
  }
}

TEST_F(ObjectTest, TransformNeedsBothKindsOfKeys) {
  QBObject *o = qb_new_object();
  Point3 p = {5, 0, 0};
  o->add_position_key(0, &p);
  o->build_transformation_to_time(0);
  // The position key alone leaves the translation at 0, although the key is stored and can be read
  // back with its value 5.
  EXPECT_EQ(o->transform[12], 0);
  EXPECT_EQ(o->get_position_key(0)->value.x, 5);
  // Asking for an index past the last key gives null rather than the nearest key.
  EXPECT_EQ(o->get_position_key(1), nullptr);
  listitem *keys = nullptr;
  EXPECT_TRUE(qb_entity_get_list_value(o, "position_key_list", &keys));
  // The same pointer comes back, so the caller holds the object's own list and must not free it.
  EXPECT_EQ(keys, o->position_keys);
  object_free(o);
}

TEST_F(ObjectTest, InitTransformComposesWithTheParent) {
  QBObject *g = (QBObject *)qb_new_group();
  object_add_child(world, g);
  QBObject *o = qb_new_object();
  object_add_child(g, o);
  Point3 gp = {1, 2, 3}, op = {10, 0, 0}, turn = {0, 0, (float)(M_PI / 2)};
  g->set_local_position(&gp);
  g->set_local_rotation(&turn);
  o->set_local_position(&op);
  // Runs from the top after the local positions and the rotation are set, so that the child's
  // matrix is composed with the finished matrix of its parent.
  world->init_transform_recurse();
  Point3 origin = {0, 0, 0};
  o->local_to_global(&origin);
  EXPECT_NEAR(origin.x, 1, 1e-5);   // (10,0,0) turned about z by 90 degrees, then moved
  EXPECT_NEAR(origin.y, 12, 1e-5);
  EXPECT_NEAR(origin.z, 3, 1e-5);
  // The point was converted in place and now holds (1, 12, 3), so this call must bring it back to
  // the child's origin.
  o->global_to_local(&origin);
  EXPECT_NEAR(origin.x, 0, 1e-5);
  EXPECT_NEAR(origin.y, 0, 1e-5);
}

TEST_F(ObjectTest, BoundsAndCentres) {
  QBObject *empty = (QBObject *)qb_new_group();
  object_add_child(world, empty);
  Point3 at = {1, 2, 3};
  qb_object_set_centre(empty, &at);
  // The limits start inverted, the maximum at the lowest and the minimum at the highest value, so
  // that the first point met replaces both.
  Point3 max = {-3.4028e38f, -3.4028e38f, -3.4028e38f}, min = {3.4028e38f, 3.4028e38f, 3.4028e38f};
  // A group without geometry returns 0 but still widens the bounds by its centre, so max.x becomes
  // 1 and min.z becomes 3. The return value therefore does not mean that the bounds are untouched.
  EXPECT_EQ(qb_object_find_bound(empty, &max, &min), 0);
  EXPECT_EQ(max.x, 1);
  EXPECT_EQ(min.z, 3);

  QBObject *none = qb_new_object();
  object_calculate_mincentre(none);
  // With no vertices nothing lowers the starting minimum, so the huge start value remains as the
  // location. Callers have to expect it for an empty object.
  EXPECT_EQ(none->loc.x, 3.4028e38f);
  object_free(none);

  QBObject *cube = add_cube();
  Point3 off = {2, 0, 0};
  cube->translate(&off);
  object_calculate_centre(cube);
  // The shifted cube runs from 1.5 to 2.5 in x, and the middle of that is 2.
  EXPECT_EQ(cube->loc.x, 2);
  EXPECT_EQ(cube->loc.y, 0);
}

TEST_F(ObjectTest, HideAndLockReachDescendantsAndTheLinkedFlags) {
  QBObject *a, *b;
  QBObject *g = add_group(&a, &b);
  // The two linked flags are global and may still be set by an earlier test.
  reset_hide_lock();
  object_set_visible(g, 0);
  EXPECT_TRUE(qb_object_is_hidden(b));
  EXPECT_EQ(objects_are_hidden, 1);
  object_set_visible(g, 1);
  EXPECT_FALSE(qb_object_is_hidden(b));
  EXPECT_EQ(objects_are_hidden, 1);  // showing again does not clear it
  object_set_locked(a, 1);
  // The locked state reads as -1, so a comparison with 1 would miss it; test for nonzero instead.
  // A locked object also counts as not visible, even though its group has been shown again.
  EXPECT_EQ(qb_object_is_locked(a), -1);
  EXPECT_EQ(qb_object_is_visible(a), 0);
  EXPECT_EQ(objects_are_locked, 1);
  reset_hide_lock();
  EXPECT_EQ(objects_are_hidden, 0);
  EXPECT_EQ(objects_are_locked, 0);
  // The reset clears the lock on the object itself as well as the two global flags.
  EXPECT_EQ(qb_object_is_locked(a), 0);
}

TEST_F(ObjectTest, DeletedGeometryStopsBeingALiveHandle) {
  QBObject *cube = add_cube();
  Vertex *v = vertices_of(cube)[0];
  Surface *s = surfaces_of(cube)[0];
  EXPECT_TRUE(qb_handle_is_live(v));
  EXPECT_TRUE(qb_handle_is_live(s));
  EXPECT_TRUE(qb_handle_is_live(cube));
  // The three pointers dangle from here on. A liveness check must look the address up without
  // reading through it, for vertices and surfaces as well as for objects.
  object_delete(cube);
  EXPECT_FALSE(qb_handle_is_live(v));
  EXPECT_FALSE(qb_handle_is_live(s));
  EXPECT_FALSE(qb_handle_is_live(cube));
}

TEST_F(ObjectTest, SecondDeletionOfAListedObjectIsSkipped) {
  QBObject *a, *b;
  QBObject *g = add_group(&a, &b);
  listitem *list = nullptr;
  list_add_item(&list, a);
  list_add_item(&list, b);  // deleting b empties g, which goes too
  list_add_item(&list, g);
  // By the time the third entry is reached, g is already gone, so each entry has to be checked for
  // life before it is used.
  objectlist_delete(list);
  list_free(&list);
  EXPECT_EQ(world->numchildren, 0);
}

TEST_F(ObjectTest, GeometryTransferAndSwap) {
  QBObject *cube = add_cube();
  Vertex *q[6];
  QBObject *quads = add_two_quads(q);
  qb_object_swap_geometry(cube, quads);
  EXPECT_EQ(cube->geom.numvert, 6);
  EXPECT_EQ(quads->geom.numsurface, 6);
  // The back pointers must follow the swap, or the vertices would still name the object they came
  // from.
  EXPECT_EQ(q[0]->owner, cube);
  // The first argument receives the geometry of the second, and what it held before is returned.
  // The cube therefore gets its 8 vertices back, and g holds the 6 of the two quads, which the
  // caller has to free.
  QBGeom_t *g = qb_object_transfer_geometry(cube, quads);
  EXPECT_EQ(cube->geom.numvert, 8);
  EXPECT_EQ(quads->geom.numvert, 0);
  EXPECT_EQ(g->numvert, 6);
  qb_geometry_free(g);
  EXPECT_FALSE(qb_vertex_is_live(q[0]));
  object_delete(quads);
}

// ---- The hierarchy report ----

TEST_F(ObjectTest, InfoOfAnEmptySceneIsTheWorldAndTheTotals) {
  // The world is part of the total, so an empty scene counts one object. Without children it is
  // listed as Object; with children it becomes Group, as the next test shows.
  EXPECT_EQ(object_hierarchy_report(),
            "Object \"WORLD\", v 0, s 0, kids 0 \n"
            "\nTotal objects: 1   surfaces: 0   vertices: 0\n");
}

TEST_F(ObjectTest, InfoListsTheTreeIndentedWithSelectionMarks) {
  add_group();
  QBObject *c = add_cube();
  c->flags |= OBJECT_SELECTED;
  // The counts on a line are the object's own, so the group shows 0 although its cubes have
  // vertices. The totals cover the tree: world, group and three cubes make 5 objects, with 3 * 6 =
  // 18 surfaces and 3 * 8 = 24 vertices. Each level indents by eight spaces.
  EXPECT_EQ(object_hierarchy_report(),
            "Group  \"WORLD\", v 0, s 0, kids 2 \n"
            "        Group  \"group\", v 0, s 0, kids 2 \n"
            "                Object \"a\", v 8, s 6, kids 0 \n"
            "                Object \"b\", v 8, s 6, kids 0 \n"
            "        Object \"box\", v 8, s 6, kids 0 *\n"
            "\nTotal objects: 5   surfaces: 18   vertices: 24\n");
}

TEST_F(ObjectTest, InfoWarnsWhenACountDisagreesWithItsList) {
  QBObject *c = add_cube();
  // Puts the stored count out of step with the list, which still holds 8 vertices.
  c->geom.numvert = 7;
  std::string report = object_hierarchy_report();
  // Restored before the check, so that a failure cannot leave the wrong count for the code that
  // later takes the cube apart.
  c->geom.numvert = 8;
  EXPECT_NE(report.find("**** warning - numvert count is different to number of actual vertices (7 "
                        "instead of 8 )- please report this problem to Velmor.\n"),
            std::string::npos);
}

}  // namespace

namespace {

TEST_F(ObjectTest, InfoNamesTheTextureOfATexturedObject) {
  QBObject *c = add_cube();
  c->has_texture = 1;
  // No such texture (the table is shared by all tests): the name is empty.
  int id = qb_get_num_textures();
  // The index is stored in an unsigned char. At 256 the cast below would wrap to 0 and could name
  // a real texture.
  ASSERT_LE(id, 255);
  c->texture_index = (unsigned char)id;
  EXPECT_EQ(object_hierarchy_report(),
            "Group  \"WORLD\", v 0, s 0, kids 1 \n"
            "        Object \"box\", v 8, s 6, kids 0  texture(" + std::to_string(id) + ") '' \n"
            "\nTotal objects: 2   surfaces: 6   vertices: 8\n");
}

// The object commands change the scene through the model's setters: each
// change of an object of the world counts as unsaved; objects outside the
// world (being built) change nothing; a step whose own setters change the
// world is undone back to the saved scene, and one that aborts leaves the
// scene saved.
class RenameStep : public Undoable {
 public:
  QBObject *object;
  std::string to, from;
  bool abort_it;
  // The old name is read from the object at construction, so a step must be created while the
  // object still carries the name that undo should bring back.
  RenameStep(QBObject *o, const char *name, bool abort) : object(o), to(name), from(o->name), abort_it(abort) {}
  void execute() override {
    qb_object_set_name(object, to.c_str());
    // The old name goes back before abort() is called, because an aborted step must leave the
    // scene unchanged. Both setter calls touch the world on the way, and the scene must still end
    // up as saved.
    if (abort_it) {
      qb_object_set_name(object, from.c_str());
      abort();
    }
  }
  void undo() override { qb_object_set_name(object, from.c_str()); }
  void redo() override { qb_object_set_name(object, to.c_str()); }
};

TEST_F(ObjectTest, ObjectChangesInTheWorldCountAsUnsaved) {
  QBObject *a = add_cube("a");
  // A second cube gives the first one a sibling, without which the move commands would have no
  // other place to put it.
  add_cube("b");
  const std::string h = std::to_string((long long)(intptr_t)a);
  // The order matters: each unhide or unlock undoes the command before it, and each move starts
  // where the previous one left the object. The name set near the end, aa, is the one that undo
  // must restore below.
  const std::vector<std::vector<std::string>> commands = {
      {"object_hide", h},           {"object_unhide", h},          {"object_lock", h},
      {"object_unlock", h},         {"object_move_to_tail", h},    {"object_move_up", h},
      {"object_move_down", h},      {"object_move_to_head", h},    {"object_set_data", h, "d"},
      {"object_set_name", h, "aa"}, {"new_cube"},
  };
  for (const auto &words : commands) {
    // Marking the scene as saved before each command makes it prove its own change, as a mark left
    // by the previous command would hide a missing one.
    scene_mark_saved();
    run_command(words);
    EXPECT_EQ(unsaved_changes, 1) << words[0];
  }

  scene_mark_saved();
  QBObject *loose = qb_new_object();
  qb_object_set_name(loose, "loose");
  object_set_url(loose, "u");
  object_set_visible(loose, 0);
  // The object has no parent, so there are no siblings to move among, and the call must cope with
  // that.
  object_move_up(loose);
  EXPECT_EQ(unsaved_changes, 0);
  object_free(loose);

  ASSERT_EQ(add_undoable("rename", new RenameStep(a, "renamed", false)), 1);
  EXPECT_EQ(unsaved_changes, 1);
  UNDO();
  EXPECT_STREQ(a->name, "aa");
  // Undo calls the setter too, which on its own would mark a change. The flag must still return to
  // 0, because the scene is back at the point where it was saved.
  EXPECT_EQ(unsaved_changes, 0);
  REDO();
  EXPECT_EQ(unsaved_changes, 1);
  UNDO();
  // The result is 0 for a step that aborted and 1 for one that was carried out.
  EXPECT_EQ(add_undoable("rename", new RenameStep(a, "renamed", true)), 0);
  EXPECT_EQ(unsaved_changes, 0);
  // The steps keep a plain pointer to the cube, so they are dropped before the scene is cleared.
  clear_all_undos();
  clear_all_redos();

  scene_mark_saved();
  run_command({"clear_all"});
  // Fetched again after the command, so that world names the current world and not one that
  // clearing may have replaced.
  world = (QBWorld *)qb_get_world();
  EXPECT_EQ(unsaved_changes, 1);
}

}  // namespace
