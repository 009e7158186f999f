// Checks of a finished 3D hull, for diagnosis: counts, edge directions and
// convexity, printed to the error stream.
#include <cstdio>
#include <map>
#include <set>
#include <utility>

#include "shapes/convex_hull.h"

// Rebuilds the corner and edge sets from the triangles' indices alone, then holds them against the
// counts and edge directions of a closed surface, and the used corners against each face by volume
// sign. A failed test does not stop the later ones; the result is true only when they all pass.
bool convex_hull_checks(const std::vector<HullPoint> &points, const std::vector<HullTriangle> &faces, bool verbose) {
  std::set<int> used;
  std::map<std::pair<int, int>, int> directed; /* how often each corner-to-next run occurs */
  for (const HullTriangle &f : faces)
    for (int k = 0; k < 3; k++) {
      used.insert(f[(size_t)k]);
      directed[{f[(size_t)k], f[(size_t)((k + 1) % 3)]}]++;
    }
  std::set<std::pair<int, int>> undirected;
  for (const auto &d : directed) undirected.insert({std::min(d.first.first, d.first.second), std::max(d.first.first, d.first.second)});
  const int V = (int)used.size(), E = (int)undirected.size(), F = (int)faces.size();
  bool ok = true;
  if (verbose) std::fprintf(stderr, "Checks: V, E, F = %d %d %d:\t", V, E, F);
  if (V - E + F != 2) {
    std::fprintf(stderr, "Checks: V-E+F != 2\n");
    ok = false;
  } else if (verbose) {
    std::fprintf(stderr, "V-E+F = 2\t");
  }
  // Three edges per face, each shared by two, give 2E = 3F; with V-E+F = 2 that leaves F = 2V-4. A
  // tetrahedron has V=4, E=6, F=4.
  if (F != 2 * V - 4) {
    std::fprintf(stderr, "Checks: F=%d != 2V-4=%d; V=%d\n", F, 2 * V - 4, V);
    ok = false;
  } else if (verbose) {
    std::fprintf(stderr, "F = 2V-4\t");
  }
  if (2 * E != 3 * F) {
    std::fprintf(stderr, "Checks: 2E=%d != 3F=%d; E=%d, F=%d\n", 2 * E, 3 * F, E, F);
    ok = false;
  } else if (verbose) {
    std::fprintf(stderr, "2E = 3F\n");
  }
  // Each edge run once each way: by its two faces in opposite directions.
  bool consistent = true;
  for (const auto &d : directed) {
    auto back = directed.find({d.first.second, d.first.first});
    // A count of 2 means two faces run the same way along an edge; a missing reverse means an open
    // border.
    if (d.second != 1 || back == directed.end() || back->second != 1) consistent = false;
  }
  if (!consistent) {
    std::fprintf(stderr, "Checks: edges are NOT consistent.\n");
    ok = false;
  } else if (verbose) {
    std::fprintf(stderr, "Checks: edges consistent.\n");
  }
  bool convex = true;
  // A face's own corners give volume 0 and pass; points no face uses are not tested.
  for (const HullTriangle &f : faces)
    for (int v : used)
      if (convex_hull_volume_sign(points[(size_t)f[0]], points[(size_t)f[1]], points[(size_t)f[2]], points[(size_t)v]) > 0)
        convex = false;
  if (convex && verbose) std::fprintf(stderr, "Checks: convex.\n");
  return ok && convex;
}
