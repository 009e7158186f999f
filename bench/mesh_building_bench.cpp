// Polygon reduction of a bumpy grid by half its vertices against
// meshoptimizer's simplifier reducing the same triangles to the same
// triangle count, and Delaunay triangulation of scattered points against
// qhull's qdelaunay (a process reading the points from a file, so its time
// includes start-up and parsing). Counters: ns per triangle or point.
#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench_files.h"
#include "bench_rows.h"
#include "quib/delaunay.h"
#include "quib/entity.h"
#include "quib/mesh.h"
#include "quib/object.h"
#include "quib/reduce.h"
#include "quib/vertex.h"

namespace {

// An n x n grid of vertices on a wavy surface, two triangles per cell.
QBObject *wavy_grid(int n) {
  // The vertices are made first, row by row, so that the vertex in column i of row j sits at index
  // j * n + i of v. The triangles then point at these shared vertices rather than at copies, which
  // is what joins neighbouring cells into one surface. A side of n gives 2 * (n - 1) * (n - 1)
  // triangles.
  init_classes();
  QBObject *o = qb_new_object();
  std::vector<Vertex *> v;
  // Each fast add takes the tail returned by the one before, starting from null, so the calls must
  // stay chained in this order.
  listitem *tail = nullptr;
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++) {
      float x = (float)i / (float)n, y = (float)j / (float)n;
      v.push_back(new_vertex_set(x, y, 0.05f * std::sin(12 * x) * std::cos(9 * y)));
      tail = qb_object_add_vertex_fast(o, v.back(), tail);
    }
  listitem *stail = nullptr;
  for (int j = 0; j + 1 < n; j++)
    for (int i = 0; i + 1 < n; i++) {
      // With n = 4, j = 1, i = 2 the corners are a = 6, b = 7, c = 11, d = 10. Both triangles use
      // the diagonal a-c and run the same way round, so their orientations agree.
      const int a = j * n + i, b = a + 1, c = a + n + 1, d = a + n;
      for (auto t : {std::vector<int>{a, b, c}, std::vector<int>{a, c, d}}) {
        Surface *s = new_surface();
        for (int k : t) surface_add_vertex(s, v[(size_t)k], 0, 0);
        stail = object_add_surface_fast(o, s, stail);
      }
    }
  return o;
}

// Half the triangles is the number of cells, its root the cells along a side, and the final 1
// turns cells into vertices. 10000 gives 71 cells and 72 vertices, hence 10082 triangles: the
// counters therefore use the real count, not the argument.
int side_for(int64_t triangles) { return (int)std::lround(std::sqrt((double)triangles / 2)) + 1; }

// Today the reduction of 10^6 triangles runs for minutes and Delaunay of
// 10^5 points too: those rows wait for their algorithms (the peer of the
// reduction needs our result for its target, so it waits as well).
const int64_t kReduceCap = 100000;
const char kReduceSlow[] = "the reduction above 10^5 triangles takes minutes today";
const int64_t kDelaunayCap = 10000;
const char kDelaunaySlow[] = "Delaunay above 10^4 points takes minutes today";

void BM_Reduce(benchmark::State &state) {
  if (skip_slow_row(state, kReduceCap, kReduceSlow)) return;
  QBObject *grid = wavy_grid(side_for(state.range(0)));
  const int64_t triangles = grid->geom.numsurface;
  for (auto _ : state) {
    // Every iteration reduces the same grid, so the result is a separate object with its own
    // release.
    QBObject *r = object_reduce(grid, 50);
    // Releasing the result is kept out of the measured time.
    state.PauseTiming();
    object_free(r);
    state.ResumeTiming();
  }
  state.counters["triangles"] = (double)triangles;
  // The rate flag multiplies by the iterations and divides by the time, and the inversion turns
  // that into time per triangle; 1e-9 makes it nanoseconds. 10082 triangles at 10 ms an iteration
  // give about 992.
  state.counters["ns_per_triangle"] = benchmark::Counter((double)triangles * 1e-9,
                                                         benchmark::Counter::kIsIterationInvariantRate |
                                                             benchmark::Counter::kInvert);
  object_free(grid);
}

// The peer: the same grid's triangles to the triangle count our reduction
// leaves.
void BM_ReducePeerMeshopt(benchmark::State &state) {
  if (skip_slow_row(state, kReduceCap, kReduceSlow)) return;
  QBObject *grid = wavy_grid(side_for(state.range(0)));
  // Run once, outside the timed loop, only to learn the triangle count.
  QBObject *ours = object_reduce(grid, 50);
  // meshoptimizer counts indices, not triangles: 5000 triangles make a target of 15000.
  const size_t target = 3 * (size_t)ours->geom.numsurface;
  object_free(ours);
  QBMesh_t *mesh = qb_object_to_mesh(grid);
  std::vector<float> positions;
  for (int i = 0; i < mesh->num_vertices; i++)
    positions.insert(positions.end(), {mesh->vertices[i].x, mesh->vertices[i].y, mesh->vertices[i].z});
  std::vector<unsigned> indices;
  for (int t = 0; t < mesh->num_triangles; t++)
    for (int k = 0; k < 3; k++) indices.push_back((unsigned)mesh->triangles[t].v[k]);
  // The simplifier needs room for the full input index count, not just for the target.
  std::vector<unsigned> out(indices.size());
  for (auto _ : state) {
    // The error limit of 1.0 is relative to the mesh extents, loose enough that the index target
    // should normally decide where it stops.
    size_t n = meshopt_simplify(out.data(), indices.data(), indices.size(), positions.data(),
                                (size_t)mesh->num_vertices, 3 * sizeof(float), target, 1.0f);
    benchmark::DoNotOptimize(n);
  }
  state.counters["triangles"] = (double)mesh->num_triangles;
  state.counters["ns_per_triangle"] = benchmark::Counter((double)mesh->num_triangles * 1e-9,
                                                         benchmark::Counter::kIsIterationInvariantRate |
                                                             benchmark::Counter::kInvert);
  qb_mesh_free(mesh);
  object_free(grid);
}

void scattered(int n, std::vector<double> *a, std::vector<double> *b) {
  // The fixed seed gives both Delaunay benchmarks identical points for a given n.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0, 100);
  a->resize((size_t)n);
  b->resize((size_t)n);
  for (int i = 0; i < n; i++) (*a)[(size_t)i] = u(rng), (*b)[(size_t)i] = u(rng);
}

void BM_Delaunay(benchmark::State &state) {
  if (skip_slow_row(state, kDelaunayCap, kDelaunaySlow)) return;
  std::vector<double> a, b;
  scattered((int)state.range(0), &a, &b);
  std::vector<int> triangles;
  const char *message = nullptr;
  for (auto _ : state) benchmark::DoNotOptimize(delaunay_triangles(a, b, &triangles, &message));
  state.counters["ns_per_point"] = benchmark::Counter((double)a.size() * 1e-9,
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

void BM_DelaunayPeerQdelaunay(benchmark::State &state) {
  std::vector<double> a, b;
  scattered((int)state.range(0), &a, &b);
  const std::string file = (bench_folder() / "delaunay_points.txt").string();
  FILE *f = std::fopen(file.c_str(), "w");
  if (!f) {
    state.SkipWithError("cannot write the points");
    return;
  }
  // qhull's input format: the dimension, the number of points, then one point per line. 17
  // significant digits let each double be read back exactly.
  std::fprintf(f, "2\n%zu\n", a.size());
  for (size_t i = 0; i < a.size(); i++) std::fprintf(f, "%.17g %.17g\n", a[i], b[i]);
  // Closing flushes the buffered points, which must be on file before the command reads them.
  std::fclose(f);
  // The options ask for the vertex indices of each region and for triangulated output; the printed
  // result is discarded.
  const std::string command = "qdelaunay i Qt < " + file + " > /dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("qdelaunay failed");
  state.counters["ns_per_point"] = benchmark::Counter((double)a.size() * 1e-9,
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_Reduce)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReducePeerMeshopt)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Delaunay)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
// Wall-clock time matters here, because the work happens in a child process whose CPU time is not
// counted as this one's.
BENCHMARK(BM_DelaunayPeerQdelaunay)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
