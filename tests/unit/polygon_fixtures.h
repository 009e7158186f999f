// Meshes for the tool plug-in tests: objects built from a point list and
// faces of point indexes (shared vertices, so neighbouring faces share
// edges), boxes with outward faces, the undo round trip of one tool run,
// and message boxes caught from the console.
#ifndef QUIB_TESTS_POLYGON_FIXTURES_H
#define QUIB_TESTS_POLYGON_FIXTURES_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <functional>
#include <string>
#include <vector>

#include "model/feedback.h"
#include "quib/model_file.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/vertex.h"
#include "selection_fixtures.h"

class PolygonToolTest : public SelectionTest {
 protected:
  // An object of the faces over the points (each face a list of point
  // indexes, corners with u = x, v = y), normals computed, added to `parent`
  // (the world when null).
  QBObject *add_mesh(const char *name, const std::vector<Point3> &points, const std::vector<std::vector<int>> &faces,
                     QBObject *parent = nullptr) {
    QBObject *o = qb_new_object();
    if (name) qb_object_set_name(o, name);
    std::vector<Vertex *> v;
    for (const Point3 &p : points) {
      v.push_back(new_vertex_set(p.x, p.y, p.z));
      object_add_vertex(o, v.back());
    }
    for (const std::vector<int> &f : faces) {
      Surface *s = new_surface();
      for (int i : f) surface_add_vertex(s, v[i], points[i].x, points[i].y);
      object_add_surface(o, s);
    }
    object_calc_normals_force(o);
    object_add_child(parent ? parent : world, o);
    return o;
  }

  // A box between the two corners, its six quads facing outwards.
  QBObject *add_box(const char *name, Point3 lo, Point3 hi, QBObject *parent = nullptr) {
    std::vector<Point3> p;
    for (int i = 0; i < 8; i++) p.push_back({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
    return add_mesh(name, p,
                    {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}}, parent);
  }

  static void select_objects(std::initializer_list<QBObject *> objects, int mode = SELECT_MODE_OBJECT) {
    select_mode_raw_and_clear(mode);
    listitem *l = nullptr;
    for (QBObject *o : objects) list_add_item(&l, o);
    qb_selection_select_objectlist(l);
    list_free(&l);
  }

  // The message boxes a call shows (one per line).
  static std::string boxes_of(const std::function<void()> &call) {
    testing::internal::CaptureStderr();
    call();
    std::string out = testing::internal::GetCapturedStderr(), boxes;
    const std::string tag = "Quib Message: ";
    for (size_t at = out.find(tag); at != std::string::npos; at = out.find(tag, at + 1)) {
      size_t end = out.find('\n', at);
      boxes += out.substr(at + tag.size(), end - at - tag.size()) + "\n";
    }
    return boxes;
  }

  static std::vector<QBObject *> children_of(QBObject *o) {
    std::vector<QBObject *> c;
    for (listitem *l = o->children; l; l = l->next) c.push_back((QBObject *)l->data);
    return c;
  }

  // Runs the tool as one step and checks the round trip: undo gives the
  // first scene with the very same objects in the tree, redo the tool's
  // result. Returns with the tool's result in place.
  void expect_round_trip(const std::function<void()> &tool) {
    const SceneSnapshot before = take_scene_snapshot();
    const std::vector<QBObject *> objects_before = all_objects();
    const int steps = undo_count;
    tool();
    ASSERT_EQ(undo_count, steps + 1) << "the tool recorded no step";
    const SceneSnapshot after = take_scene_snapshot();
    UNDO();
    EXPECT_EQ(scene_difference(before, take_scene_snapshot()), "");
    EXPECT_EQ(all_objects(), objects_before);
    REDO();
    EXPECT_EQ(scene_difference(after, take_scene_snapshot()), "");
  }

  // Saves the world as a model file, reads it back and counts the vertex
  // coordinates that came back non-finite (and the vertices read).
  static int non_finite_after_save(int *vertices_read) {
    const std::string file = "/tmp/polygon_tool_" + std::to_string(getpid()) + ".qb";
    EXPECT_EQ(write_qb_object(file.c_str(), qb_get_world()), 1);
    QBObject *top = readfile_qb2(file.c_str());
    std::remove(file.c_str());
    int bad = 0;
    *vertices_read = 0;
    std::function<void(QBObject *)> walk = [&](QBObject *o) {
      for (listitem *l = o->geom.vertexlist; l; l = l->next, ++*vertices_read) {
        Vertex *v = (Vertex *)l->data;
        bad += !std::isfinite(v->x) + !std::isfinite(v->y) + !std::isfinite(v->z);
      }
      for (listitem *l = o->children; l; l = l->next) walk((QBObject *)l->data);
    };
    if (top) {
      walk(top);
      object_free(top);
    }
    return bad;
  }

  std::vector<QBObject *> all_objects() {
    std::vector<QBObject *> out;
    std::function<void(QBObject *)> walk = [&](QBObject *o) {
      for (listitem *l = o->children; l; l = l->next) {
        out.push_back((QBObject *)l->data);
        walk((QBObject *)l->data);
      }
    };
    walk(world);
    return out;
  }

  static std::vector<Surface *> surfaces_of(QBObject *o) {
    std::vector<Surface *> s;
    for (listitem *l = o->geom.surfacelist; l; l = l->next) s.push_back((Surface *)l->data);
    return s;
  }
  // The corner counts of the object's surfaces, sorted.
  static std::vector<int> corner_counts(QBObject *o) {
    std::vector<int> n;
    for (Surface *s : surfaces_of(o)) n.push_back(s->numvert);
    std::sort(n.begin(), n.end());
    return n;
  }
};

#endif
