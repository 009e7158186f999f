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

#include <cstdio>
#include <string>

#include "boolean_fixtures.h"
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

// admesh reads our exported union and finds nothing to repair.
TEST_F(BooleanPeer, AdmeshFindsNothingToRepair) {
  QBObject *a = box_between(0, 0, 0, 2, 2, 2), *b = box_between(1, 0.75f, 0.625f, 3, 2.75f, 2.625f);
  std::string file = temp_path("admesh_union");
  Measures mine = ours(a, b, "union", file);
  std::string command = "admesh " + file + " 2>&1";
  FILE *p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, p)) out += buffer;
  pclose(p);
  auto number_after = [&](const char *label) {
    size_t at = out.find(label);
    EXPECT_NE(at, std::string::npos) << label << "\n" << out;
    if (at == std::string::npos) return -1.0;
    at = out.find(':', at);
    return std::stod(out.substr(at + 1));
  };
  EXPECT_EQ(number_after("Edges fixed"), 0);
  EXPECT_EQ(number_after("Facets added"), 0);
  EXPECT_EQ(number_after("Number of parts"), 1);
  EXPECT_NEAR(number_after("Volume"), mine.volume, 1e-4);
  object_free(a);
  object_free(b);
}

}  // namespace
