// The whole-scene comparison the undo round trip relies on: items of a list
// in any order, positions within the tolerance. Items a few tolerances
// apart whose sorted order rounding changes must still each find their own
// partner, and a position moved beyond the tolerance must still show.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <tuple>
#include <vector>

#include "scene_snapshot.h"

namespace {

using Points = std::vector<std::array<float, 3>>;

// A world with one object holding the points as vertices or, with
// `surfaces`, a triangle at each point (sorted by value, as snapshots keep
// them).
SceneSnapshot scene_of(const Points &points, bool surfaces) {
  SceneSnapshot s{};
  s.world.name = "world";
  SnapshotObject o{};
  o.name = "hull";
  for (const auto &p : points) {
    if (!surfaces) {
      o.vertices.push_back({p[0], p[1], p[2], 0, 0});
      continue;
    }
    SnapshotSurface f{1, 0, 0, {}};
    f.corners.push_back({p[0], p[1], p[2], 0, 0, 0, 0});
    f.corners.push_back({p[0] + 1, p[1], p[2], 0, 0, 0, 0});
    f.corners.push_back({p[0], p[1], p[2] + 1, 0, 0, 0, 0});
    o.surfaces.push_back(f);
  }
  std::sort(o.vertices.begin(), o.vertices.end(), [](const SnapshotVertex &a, const SnapshotVertex &b) {
    return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z);
  });
  std::sort(o.surfaces.begin(), o.surfaces.end(), [](const SnapshotSurface &a, const SnapshotSurface &b) {
    return std::tie(a.corners[0].x, a.corners[0].y, a.corners[0].z) <
           std::tie(b.corners[0].x, b.corners[0].y, b.corners[0].z);
  });
  s.world.children.push_back(o);
  return s;
}

struct Case {
  const char *what;
  Points now, then;
  float share, size;
  bool equal;
};

TEST(SceneSnapshotTest, ItemsFindTheirOwnPartnersWithinTheTolerance) {
  // Three vertices of a hull on a line, 1e-4 apart, in a scene 16.75 across
  // (tolerance 1.7e-4); a turn and its undo left one x 4.8e-7 off, which
  // sorts it after the other two: paired in order, each took a neighbour
  // within the tolerance and the last was left 2.4e-4 from what remained.
  const Points line = {{-2.25f, -6.23443699f, -2.875f}, {-2.25f, -6.23429203f, -2.875f},
                       {-2.25f, -6.23453379f, -2.875f}, {5, 10.5f, 0}};
  const Points rounded = {{-2.25f, -6.23443699f, -2.875f}, {-2.25f, -6.23429203f, -2.875f},
                          {-2.24999952f, -6.23453379f, -2.875f}, {5, 10.5f, 0}};
  const Points moved = {{-2.25f, -6.23443699f, -2.875f}, {-2.25f, -6.23429203f, -2.875f},
                        {-2.25f, -6.23429203f + 2.4e-4f, -2.875f}, {5, 10.5f, 0}};
  // Nearest first pairs 0 with 0.4 and leaves 0.9 alone; 0 can take -0.5
  // instead (tolerance 1.05: share 0.1 of a scene 10.5 across). The point
  // at y 5 sorts first on one side and second on the other.
  const Points spread = {{0, 0, 0}, {0.9f, 0, 0}, {-0.6f, 5, 0}, {10, 0, 0}};
  const Points spread_back = {{-0.5f, 0, 0}, {0.4f, 0, 0}, {0.2f, 5, 0}, {10, 0, 0}};
  const Points spread_far = {{-0.5f, 0, 0}, {-0.4f, 0, 0}, {0.2f, 5, 0}, {10, 0, 0}};
  const Case cases[] = {
      {"rounded across the sort", rounded, line, 1e-5f, 16.75f, true},
      {"rounded across the sort, other way", line, rounded, 1e-5f, 16.75f, true},
      {"one moved beyond the tolerance", moved, line, 1e-5f, 16.75f, false},
      {"a partner handed on", spread, spread_back, 0.1f, 0, true},
      {"no way to pair them all", spread, spread_far, 0.1f, 0, false},
  };
  for (const Case &c : cases)
    for (bool surfaces : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (surfaces ? " (surfaces)" : " (vertices)"));
      const std::string d = scene_difference_in_scene(scene_of(c.now, surfaces), scene_of(c.then, surfaces),
                                                      c.share, c.size);
      if (c.equal)
        EXPECT_EQ(d, "");
      else
        EXPECT_NE(d, "");
    }
}

}  // namespace
