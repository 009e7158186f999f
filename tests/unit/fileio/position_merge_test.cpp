// Joining close positions: the hash grid against a comparison of every
// pair, chains to their roots, heaps of equal points, exact-position index.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "fileio/io/position_merge.h"
#include "quib/object.h"
#include "quib/entity.h"
#include "quib/vertex.h"

namespace {

// Every pair compared: j joins the root of the first earlier point within
// the tolerance on every axis.
std::vector<uint32_t> reference_merge(const std::vector<float> &p, float tol) {
  size_t n = p.size() / 3;
  std::vector<uint32_t> root(n);
  for (size_t j = 0; j < n; j++) {
    root[j] = (uint32_t)j;
    for (size_t i = 0; i < j; i++)
      if (std::fabs(p[3 * i] - p[3 * j]) <= tol && std::fabs(p[3 * i + 1] - p[3 * j + 1]) <= tol &&
          std::fabs(p[3 * i + 2] - p[3 * j + 2]) <= tol) {
        root[j] = root[i];
        break;
      }
  }
  return root;
}

TEST(PositionMerge, MatchesEveryPairComparisonOnClusteredPoints) {
  std::mt19937 random(7);
  for (float scale : {1e-6f, 3e-6f, 1.0f, 1000.0f}) {
    SCOPED_TRACE(scale);
    std::uniform_int_distribution<int> centre(0, 40);
    std::uniform_real_distribution<float> jitter(-1.5f, 1.5f);
    std::vector<float> p;
    for (int i = 0; i < 3000; i++) {
      // Points heaped around a few lattice places, jittered by about the
      // tolerance, with some exact repeats.
      float c[3] = {centre(random) * 1e-5f * scale, centre(random) * 1e-5f, (float)(i % 3) * 2e-6f};
      for (int a = 0; a < 3; a++) p.push_back(c[a] + jitter(random) * 1e-6f);
      if (i % 10 == 0) {
        p.insert(p.end(), p.end() - 3, p.end());
        i++;
      }
    }
    EXPECT_EQ(merge_close_positions(p.data(), p.size() / 3, 1e-6f), reference_merge(p, 1e-6f));
  }
}

TEST(PositionMerge, EdgeCases) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char *name;
    std::vector<float> points;
    std::vector<uint32_t> roots;
  } cases[] = {
      {"5e-7 apart join", {0, 0, 0, 5e-7f, 0, 0}, {0, 0}},
      {"2e-6 apart stay", {0, 0, 0, 2e-6f, 0, 0}, {0, 1}},
      {"a chain joins its first point", {0, 0, 0, 8e-7f, 0, 0, 1.6e-6f, 0, 0}, {0, 0, 0}},
      {"-0 and 0", {-0.0f, 0, 0, 0, -0.0f, 0}, {0, 0}},
      {"NaN stays", {nan, 0, 0, nan, 0, 0}, {0, 1}},
      {"huge coordinates", {3e30f, -3e30f, 1, 3e30f, -3e30f, 1, 3e30f, -3e30f, 2}, {0, 0, 2}},
      {"across a cell border", {3.999e-6f, 0, 0, 4.001e-6f, 0, 0}, {0, 0}},
      {"across a cell side on x", {7.9995e-6f, 0, 0, 8.0005e-6f, 0, 0}, {0, 0}},
      {"across a cell side on y, below zero", {0, -7.9995e-6f, 0, 0, -8.0005e-6f, 0}, {0, 0}},
      {"across a cell side on z, beside another", {0, 0, 2.4e-5f, 0, 0, 2.3e-5f, 0, 0, 2.41e-5f}, {0, 1, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(merge_close_positions(c.points.data(), c.points.size() / 3, 1e-6f), c.roots);
  }
}

// Points on a lattice a quarter of the tolerance apart, around the sides of
// the cells the merge files points in and far from zero, so that many pairs
// lie just within or just beyond the tolerance across a side.
TEST(PositionMerge, MatchesEveryPairComparisonAcrossCellSides) {
  std::mt19937 random(11);
  for (float origin : {0.0f, 8e-6f, -2.4e-5f, 1.0f, 0.1f, -37.5f}) {
    SCOPED_TRACE(origin);
    std::uniform_int_distribution<int> step(-40, 40);
    std::vector<float> p;
    for (int i = 0; i < 1500; i++)
      for (int a = 0; a < 3; a++) p.push_back(origin + (float)step(random) * 0.25e-6f);
    EXPECT_EQ(merge_close_positions(p.data(), p.size() / 3, 1e-6f), reference_merge(p, 1e-6f));
  }
}

// A heap of equal points (a common shape of real files: every face repeats
// its corners) joins into one without comparing the heap with itself.
TEST(PositionMerge, HeapOfEqualPoints) {
  std::vector<float> p(3 * 200000, 0.5f);
  std::vector<uint32_t> roots = merge_close_positions(p.data(), p.size() / 3, 1e-6f);
  for (uint32_t r : roots) ASSERT_EQ(r, 0u);
}

TEST(ExactPositionIndex, FindsOnlyExactPositions) {
  init_classes();
  Vertex *a = new_vertex_set(1, 2, 3), *z = new_vertex_set(0, -0.0f, 0);
  Vertex *n = new_vertex_set(std::numeric_limits<float>::quiet_NaN(), 0, 0);
  ExactPositionIndex index;
  index.add(a);
  index.add(z);
  index.add(n);
  EXPECT_EQ(index.find(1, 2, 3), a);
  EXPECT_EQ(index.find(1, 2, 3.0000005f), nullptr);
  EXPECT_EQ(index.find(-0.0f, 0, -0.0f), z);
  EXPECT_EQ(index.find(std::numeric_limits<float>::quiet_NaN(), 0, 0), nullptr);
  vertex_free(a);
  vertex_free(z);
  vertex_free(n);
}

// The index answers as a search from the front of a vertex list does: add
// keeps the first vertex at a position (vertices appended), put the newest
// (vertices put at the front). Checked against the list search over a
// growing table with many repeated positions.
TEST(ExactPositionIndex, AnswersAsTheListSearch) {
  init_classes();
  QBObject *front = qb_new_object(), *back = qb_new_object();
  ExactPositionIndex at_front, at_back;
  uint32_t seed = 7;
  for (int i = 0; i < 5000; i++) {
    seed = seed * 1103515245u + 12345u;
    Point3 p{(float)(seed >> 16 & 31), (float)(seed >> 21 & 7), 0.5f};
    Vertex *v = object_add_new_vertex_head(front, &p);
    at_front.put(v);
    Vertex *w = object_add_new_vertex(back, &p);
    at_back.add(w);
    ASSERT_EQ(at_front.find(p.x, p.y, p.z), object_find_vertex_point(front, &p));
    ASSERT_EQ(at_back.find(p.x, p.y, p.z), object_find_vertex_point(back, &p));
  }
  EXPECT_EQ(at_front.find(99, 0, 0.5f), nullptr);
  object_delete(front);
  object_delete(back);
}

}  // namespace
