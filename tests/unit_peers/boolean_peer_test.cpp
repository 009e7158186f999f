// The solid boolean against outside peers: CGAL's corefinement computes the
// union, intersection and difference of the same two meshes, read from the
// STL files our exporter writes; volume, area and closedness must agree
// (vertex lists are not compared: the two methods cut differently). admesh
// checks our exported result: nothing to repair, the same volume.
#include <gtest/gtest.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Polygon_mesh_processing/orientation.h>
#include <CGAL/Polygon_mesh_processing/IO/polygon_mesh_io.h>
#include <CGAL/Surface_mesh.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "boolean_fixtures.h"
#include "boolean_shapes.h"
#include "fileio/exports/stl_export.h"
#include "model/feedback.h"
#include "object_fixtures.h"
#include "quib/boolean.h"
#include "quib/edge.h"
#include "quib/pref_values.h"
#include "quib/selection.h"
#include "quib/undo.h"

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;
namespace PMP = CGAL::Polygon_mesh_processing;

struct Measures {
  double volume, area;
  bool closed;
};

Mesh read_stl(const std::string &path) {
  Mesh m;
  EXPECT_TRUE(PMP::IO::read_polygon_mesh(path, m)) << path;
  return m;
}

Measures measure(const Mesh &m) {
  return {CGAL::to_double(PMP::volume(m)), CGAL::to_double(PMP::area(m)), CGAL::is_closed(m)};
}

std::string temp_path(const std::string &name) {
  return testing::TempDir() + "boolean_peer_" + name + ".stl";
}

class BooleanPeer : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    clear_all_undos();
    clear_selection();
    set_new_select_mode(SELECT_MODE_OBJECT);
  }
  void TearDown() override {
    clear_all_undos();
    set_new_select_mode(SELECT_MODE_GROUP);
    SceneTest::TearDown();
  }

 public:
  // Ours: the result of the word on copies of a and b, written as STL.
  Measures ours(QBObject *a, QBObject *b, const char *word, const std::string &file) {
    QBObject *ca = object_clone(a), *cb = object_clone(b);
    object_add_child(world, ca);
    object_add_child(world, cb);
    clear_selection();
    qb_select_object(ca);
    qb_select_object(cb);
    std::string w = word;
    char name[] = "boolean";
    char *argv[] = {name, &w[0]};
    EXPECT_EQ(command_do_boolean(2, argv), 1);
    QBObject *r = (QBObject *)list_end(world->children)->data;
    EXPECT_EQ(write_stl_binary(file.c_str(), r), 1);
    Measures m{object_volume(r), object_area(r), qb_object_is_closed(r) != 0};
    clear_all_undos();
    while (world->children) object_delete((QBObject *)world->children->data);
    return m;
  }
};

TEST_F(BooleanPeer, SameVolumeAreaAndClosednessAsCorefinement) {
  int div = prefs_num_surface_div;
  prefs_num_surface_div = 16;
  Point3 c1{0, 0, 0}, c2{0.3125f, 0.1875f, 0.25f}, r1{1, 1, 1}, r2{0.75f, 0.75f, 0.75f};
  QBObject *a = add_sphere_size_centre(&r1, &c1), *b = add_sphere_size_centre(&r2, &c2);
  prefs_num_surface_div = div;
  ASSERT_EQ(write_stl_binary(temp_path("a").c_str(), a), 1);
  ASSERT_EQ(write_stl_binary(temp_path("b").c_str(), b), 1);
  struct {
    const char *word;
    int kind;  // 0 union, 1 intersection, 2 difference
  } cases[] = {{"union", 0}, {"intersect", 1}, {"subtract", 2}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.word);
    Mesh ma = read_stl(temp_path("a")), mb = read_stl(temp_path("b")), out;
    bool done = c.kind == 0   ? PMP::corefine_and_compute_union(ma, mb, out)
                : c.kind == 1 ? PMP::corefine_and_compute_intersection(ma, mb, out)
                              : PMP::corefine_and_compute_difference(ma, mb, out);
    ASSERT_TRUE(done);
    Measures peer = measure(out);
    Measures mine = ours(a, b, c.word, temp_path(c.word));
    EXPECT_TRUE(peer.closed);
    EXPECT_TRUE(mine.closed);
    EXPECT_NEAR(mine.volume, peer.volume, 1e-5 * peer.volume);
    // What we wrote reads back as the same closed solid.
    Measures back = measure(read_stl(temp_path(c.word)));
    EXPECT_TRUE(back.closed);
    EXPECT_NEAR(back.volume, mine.volume, 1e-5 * peer.volume);
    // The area of what we wrote (triangulated as exported): a fan from the
    // first corner overstates the non-convex polygons the result keeps.
    EXPECT_NEAR(back.area, peer.area, 1e-5 * peer.area);
  }
  object_free(a);
  object_free(b);
}

// What admesh reports on an STL file: the number after each label.
struct AdmeshReport {
  std::string text;
  double number_after(const char *label) const {
    size_t at = text.find(label);
    if (at == std::string::npos) return -1;
    at = text.find(':', at);
    return std::stod(text.substr(at + 1));
  }
};

AdmeshReport admesh(const std::string &file) {
  AdmeshReport r;
  std::string command = "admesh " + file + " 2>&1";
  FILE *p = popen(command.c_str(), "r");
  if (!p) return r;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, p)) r.text += buffer;
  pclose(p);
  return r;
}

// admesh reads our exported union and finds nothing to repair.
TEST_F(BooleanPeer, AdmeshFindsNothingToRepair) {
  QBObject *a = box_between(0, 0, 0, 2, 2, 2), *b = box_between(1, 0.75f, 0.625f, 3, 2.75f, 2.625f);
  std::string file = temp_path("admesh_union");
  Measures mine = ours(a, b, "union", file);
  AdmeshReport out = admesh(file);
  EXPECT_EQ(out.number_after("Edges fixed"), 0) << out.text;
  EXPECT_EQ(out.number_after("Facets added"), 0) << out.text;
  EXPECT_EQ(out.number_after("Number of parts"), 1) << out.text;
  EXPECT_NEAR(out.number_after("Volume"), mine.volume, 1e-4) << out.text;
  object_free(a);
  object_free(b);
}

// Box, cylinder, sphere and torus pairs, placed as the property test
// places them (general and on the grid, where faces touch and lie in one
// plane): CGAL's corefinement of the same two meshes gives the same volume
// and area; what we export is closed, and admesh finds nothing to repair.
void check_placement(BooleanPeer &fixture, unsigned seed) {
  using namespace boolean_shapes;
  {
    const Placement p = placement_of_seed(seed);
    SCOPED_TRACE("seed " + std::to_string(seed) + ": " + p.describe());
    QBObject *a = build(make_shape(p.ka), p.a), *b = build(make_shape(p.kb), p.b);
    ASSERT_EQ(write_stl_binary(temp_path("table_a").c_str(), a), 1);
    ASSERT_EQ(write_stl_binary(temp_path("table_b").c_str(), b), 1);
    const double scale = std::max(object_volume(a), object_volume(b));
    const double area_scale = object_area(a) + object_area(b);
    struct {
      const char *word;
      int kind;
    } cases[] = {{"union", 0}, {"intersect", 1}, {"subtract", 2}};
    for (const auto &c : cases) {
      SCOPED_TRACE(c.word);
      Mesh ma = read_stl(temp_path("table_a")), mb = read_stl(temp_path("table_b")), out;
      bool done = c.kind == 0   ? PMP::corefine_and_compute_union(ma, mb, out)
                  : c.kind == 1 ? PMP::corefine_and_compute_intersection(ma, mb, out)
                                : PMP::corefine_and_compute_difference(ma, mb, out);
      ASSERT_TRUE(done);
      Measures peer = measure(out);
      std::string file = temp_path(std::string("table_") + c.word);
      Measures mine = fixture.ours(a, b, c.word, file);
      EXPECT_NEAR(mine.volume, peer.volume, 1e-5 * scale);
      if (out.number_of_faces() == 0) {
        EXPECT_NEAR(mine.volume, 0, 1e-6 * scale);
        continue;
      }
      EXPECT_TRUE(peer.closed);
      EXPECT_TRUE(mine.closed);
      Measures back = measure(read_stl(file));
      EXPECT_TRUE(back.closed);
      EXPECT_NEAR(back.area, peer.area, 1e-5 * area_scale);
      AdmeshReport report = admesh(file);
      EXPECT_EQ(report.number_after("Edges fixed"), 0) << report.text;
      EXPECT_EQ(report.number_after("Facets added"), 0) << report.text;
      EXPECT_EQ(report.number_after("Facets removed"), 0) << report.text;
    }
    object_free(a);
    object_free(b);
  }
}

TEST_F(BooleanPeer, PlacementTableMatchesCorefinement) {
  // Seeds of the property test: general and grid placements of every pair
  // of shapes that overlap.
  for (unsigned seed : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 25, 26, 57,
                        60, 63, 82, 98, 144})
    check_placement(*this, seed);
}

}  // namespace
