// The 3D convex hull of 10^3 to 10^6 random points in a ball, against
// libqhull (reentrant, in process) on the same points in the same run.
// Goal: within 2x of qhull at 10^5. Both are timed from the points to the
// finished list of triangles; the grid conversion and qhull's coordinate
// array are made outside the timing. Counter: faces of the hull.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <vector>

extern "C" {
#include <libqhull_r/libqhull_r.h>
}

#include "shapes/convex_hull.h"

namespace {

std::vector<Point3> ball_points(int n) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> c(-1, 1);
  std::vector<Point3> out;
  out.reserve((size_t)n);
  while ((int)out.size() < n) {
    Point3 p = {c(rng), c(rng), c(rng)};
    if (p.x * p.x + p.y * p.y + p.z * p.z <= 1) out.push_back(p);
  }
  return out;
}

void BM_ConvexHull_Quib(benchmark::State &state) {
  std::vector<HullPoint> grid;
  for (const Point3 &p : ball_points((int)state.range(0))) grid.push_back(convex_hull_grid_point(p));
  std::vector<HullTriangle> faces;
  for (auto _ : state) {
    if (convex_hull_3d(grid, &faces) != 1) state.SkipWithError("no hull");
    benchmark::DoNotOptimize(faces.data());
  }
  state.counters["faces"] = (double)faces.size();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ConvexHull_Qhull(benchmark::State &state) {
  // The same grid points, in model units.
  std::vector<coordT> coords;
  for (const Point3 &p : ball_points((int)state.range(0))) {
    HullPoint g = convex_hull_grid_point(p);
    for (int k = 0; k < 3; k++) coords.push_back((coordT)g[(size_t)k] / 100000);
  }
  int faces = 0;
  for (auto _ : state) {
    qhT context;
    qhT *qh = &context;
    qh_zero(qh, stderr);
    int failed = qh_new_qhull(qh, 3, (int)state.range(0), coords.data(), False, (char *)"qhull Qt", nullptr, stderr);
    if (failed) state.SkipWithError("qhull failed");
    // The triangles, as ours are handed back.
    faces = 0;
    facetT *facet;
    FORALLfacets { faces++; }
    qh_freeqhull(qh, !qh_ALL);
    int curlong, totlong;
    qh_memfreeshort(qh, &curlong, &totlong);
  }
  state.counters["faces"] = faces;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_ConvexHull_Quib)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvexHull_Qhull)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
