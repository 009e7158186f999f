// Small scenes for the object tests: a fresh world per test, a cube, two
// quads sharing an edge, a group of two objects, and the consistency check
// that every count kept in the tree equals its list length.
#ifndef QUIB_TESTS_OBJECT_FIXTURES_H
#define QUIB_TESTS_OBJECT_FIXTURES_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fileio/textures/texture_table.h"
#include "model/palette.h"
#include "model/selection/selection_walk.h"
#include "model/world.h"
#include "quib/command.h"
#include "quib/entity.h"
#include "quib/hierarchy.h"
#include "quib/object.h"
#include "quib/palette.h"
#include "quib/primitives.h"
#include "quib/selection.h"
#include "quib/undo.h"

// The names of the tree below an object, as "name name(child child)".
inline std::string scene_tree(QBObject *o) {
  std::string s;
  for (listitem *l = o->children; l; l = l->next) {
    QBObject *k = (QBObject *)l->data;
    if (!s.empty()) s += " ";
    s += k->name ? k->name : "";
    if (k->children) s += "(" + scene_tree(k) + ")";
  }
  return s;
}

// Runs a command with its words, as the `quib` Tcl command does; returns the
// result text.
inline std::string run_command(std::vector<std::string> words) {
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(&w[0]);
  do_command((int)argv.size(), argv.data());
  const char *r = command_result_get();
  return r ? r : "";
}

// An entity handle as Tcl writes it.
inline std::string entity_handle(const void *p) { return std::to_string((long long)(intptr_t)p); }

// Empty string when consistent, else a description of the first mismatch.
inline std::string tree_inconsistency(QBObject *o) {
  std::string name = o->name ? o->name : "";
  if (list_count(o->geom.vertexlist) != o->geom.numvert) return name + ": numvert";
  if (list_count(o->geom.surfacelist) != o->geom.numsurface) return name + ": numsurface";
  if (list_count(o->children) != o->numchildren) return name + ": numchildren";
  for (listitem *l = o->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    if (list_count(s->svlist) != s->numvert) return "surface corner count";
    if (s->owner != o) return "surface owner";
    for (listitem *c = s->svlist; c; c = c->next)
      if (((SVertex *)c->data)->vertex->owner != o) return "corner vertex owner";
  }
  for (listitem *l = o->geom.vertexlist; l; l = l->next)
    if (((Vertex *)l->data)->owner != o) return "vertex owner";
  for (listitem *k = o->children; k; k = k->next) {
    QBObject *kid = (QBObject *)k->data;
    if (kid->parent != o) return "parent link";
    std::string r = tree_inconsistency(kid);
    if (!r.empty()) return r;
  }
  return "";
}

// Two quads a b c d and b e f c sharing the edge b-c, in one object "quads"
// added to `parent`.
inline QBObject *add_two_quads_into(QBObject *parent, Vertex **v = nullptr) {
  QBObject *o = qb_new_object();
  qb_object_set_name(o, "quads");
  Vertex *p[6];
  const float xy[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {2, 0}, {2, 1}};
  for (int i = 0; i < 6; i++) {
    p[i] = new_vertex_set(xy[i][0], xy[i][1], 0);
    object_add_vertex(o, p[i]);
    if (v) v[i] = p[i];
  }
  Surface *s1 = new_surface(), *s2 = new_surface();
  surface_add_quad_refs(s1, p[0], p[1], p[2], p[3]);
  surface_add_quad_refs(s2, p[1], p[4], p[5], p[2]);
  object_add_surface(o, s1);
  object_add_surface(o, s2);
  object_add_child(parent, o);
  return o;
}

// How many palette entries the process started with (the unit tests' main
// asks first, so that the count is taken before any test ran).
inline int start_palette_count() {
  static const int count = qb_get_num_palette();
  return count;
}

// Gives back what a test leaves in the process's scene state: the undo and
// redo steps (they hold items of the world, so they go first), the
// selection, the world itself (the process then has none, as at its start),
// hidden and locked, the texture table (ids only a world used) and the
// palette entries added since the start (an import maps its materials to
// the entries it finds) and the select mode the program starts in. The
// next test starts from there whatever ran before it.
inline void release_scene() {
  clear_all_undos();
  clear_all_redos();
  if (qb_get_world()) clear_selection();
  if (QBWorld *w = world_swap(nullptr)) object_delete(w);
  reset_hide_lock();
  texture_table_clear();
  palette_truncate(start_palette_count());
  selection_set_mode_raw(SELECT_MODE_GROUP);
}

class SceneTest : public ::testing::Test {
 protected:
  QBWorld *world = nullptr;
  void SetUp() override {
    init_classes();
    world = qb_set_new_world();
    hier_reset_changed_flag();
  }
  void TearDown() override {
    // A test may have put another world in place (clear_all, a load).
    world = qb_get_world();
    if (world) {
      EXPECT_EQ(tree_inconsistency(world), "");
    }
    release_scene();
    world = nullptr;
  }

  QBObject *add_cube(const char *name = "box") {
    QBObject *c = create_regular_cube();
    qb_object_set_name(c, name);
    object_add_child(world, c);
    return c;
  }

  QBObject *add_two_quads(Vertex **v = nullptr) { return add_two_quads_into(world, v); }

  // A group "group" holding two cubes "a" and "b".
  QBObject *add_group(QBObject **a = nullptr, QBObject **b = nullptr) {
    QBObject *g = (QBObject *)qb_new_group();
    qb_object_set_name(g, "group");
    object_add_child(world, g);
    QBObject *ca = create_regular_cube(), *cb = create_regular_cube();
    qb_object_set_name(ca, "a");
    qb_object_set_name(cb, "b");
    object_add_child(g, ca);
    object_add_child(g, cb);
    if (a) *a = ca;
    if (b) *b = cb;
    return g;
  }
};

#endif
