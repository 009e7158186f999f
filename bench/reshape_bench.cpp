// Vertex optimization (exact duplicates joined) of 10^3 to 10^6 vertices,
// a tenth of them duplicates, against meshoptimizer's vertex remap of the
// same positions and triangles; smoothing and spherizing 10^6 vertices.
// Counters: ns per vertex.
#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include <random>
#include <vector>

#include "bench_scene.h"
#include "quib/optimize.h"
#include "quib/spline.h"
#include "quib/surface_centre.h"
#include "quib/vertex_moves.h"

namespace {

// n positions on a lattice, the last tenth copies of earlier ones, in a
// shuffled order; a triangle over every three.
struct Cloud {
  std::vector<float> xyz;
  std::vector<unsigned> triangles;
};

Cloud cloud(int n) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> cell(-5000, 5000);
  Cloud c;
  int unique = n - n / 10;
  for (int i = 0; i < unique; i++)
    for (int k = 0; k < 3; k++) c.xyz.push_back((float)cell(rng) * 0.001f);
  for (int i = unique; i < n; i++) {
    int from = std::uniform_int_distribution<int>(0, unique - 1)(rng);
    for (int k = 0; k < 3; k++) c.xyz.push_back(c.xyz[(size_t)from * 3 + (size_t)k]);
  }
  for (int i = n - 1; i > 0; i--) {
    int j = std::uniform_int_distribution<int>(0, i)(rng);
    for (int k = 0; k < 3; k++) std::swap(c.xyz[(size_t)i * 3 + (size_t)k], c.xyz[(size_t)j * 3 + (size_t)k]);
  }
  for (int i = 0; i + 2 < n; i += 3)
    for (int k = 0; k < 3; k++) c.triangles.push_back((unsigned)(i + k));
  return c;
}

QBObject *object_of(const Cloud &c) {
  bench_scene_once();
  QBObject *o = qb_new_object();
  std::vector<Vertex *> v;
  listitem *tail = nullptr;
  for (size_t i = 0; i + 2 < c.xyz.size(); i += 3) {
    v.push_back(new_vertex_set(c.xyz[i], c.xyz[i + 1], c.xyz[i + 2]));
    tail = qb_object_add_vertex_fast(o, v.back(), tail);
  }
  listitem *stail = nullptr;
  for (size_t t = 0; t + 2 < c.triangles.size(); t += 3) {
    Surface *s = new_surface();
    for (size_t k = 0; k < 3; k++) surface_add_vertex(s, v[c.triangles[t + k]], 0, 0);
    stail = object_add_surface_fast(o, s, stail);
  }
  return o;
}

void per_vertex(benchmark::State &state, int n) {
  state.counters["vertices"] = n;
  state.counters["ns_per_vertex"] =
      benchmark::Counter((double)n * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_OptimizeVertices(benchmark::State &state) {
  const int n = (int)state.range(0);
  Cloud c = cloud(n);
  for (auto _ : state) {
    state.PauseTiming();
    QBObject *o = object_of(c);
    state.ResumeTiming();
    benchmark::DoNotOptimize(object_optimize(o));
    state.PauseTiming();
    object_free(o);
    state.ResumeTiming();
  }
  per_vertex(state, n);
}
BENCHMARK(BM_OptimizeVertices)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

// The peer: the same positions and triangles through meshoptimizer.
void BM_OptimizeVerticesMeshoptimizer(benchmark::State &state) {
  const int n = (int)state.range(0);
  Cloud c = cloud(n);
  std::vector<unsigned> remap((size_t)n);
  for (auto _ : state) {
    size_t unique = meshopt_generateVertexRemap(remap.data(), c.triangles.data(), c.triangles.size(), c.xyz.data(),
                                                (size_t)n, 3 * sizeof(float));
    benchmark::DoNotOptimize(unique);
  }
  per_vertex(state, n);
}
BENCHMARK(BM_OptimizeVerticesMeshoptimizer)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

// A k x k grid of quads: its vertices and their surfaces' centres.
void BM_SmoothVertices(benchmark::State &state) {
  const int k = (int)state.range(0);
  QBObject *grid = bench_grid(k);
  for (listitem *l = grid->geom.surfacelist; l; l = l->next) qb_surface_calc_centre((Surface *)l->data);
  for (auto _ : state) smooth_vertices(grid->geom.vertexlist);
  per_vertex(state, grid->geom.numvert);
  object_free(grid);
}
BENCHMARK(BM_SmoothVertices)->Arg(100)->Arg(316)->Arg(1000)->Unit(benchmark::kMillisecond);

// The command on a selected grid: the positions recorded, then moved.
void BM_Spherize(benchmark::State &state) {
  const int k = (int)state.range(0);
  QBObject *grid = bench_grid_world(k);
  set_new_select_mode(SELECT_MODE_OBJECT);
  qb_select_object(grid);
  for (auto _ : state) {
    selected_vertices_spherize();
    state.PauseTiming();
    clear_all_undos();
    state.ResumeTiming();
  }
  per_vertex(state, grid->geom.numvert);
  clear_selection();
}
BENCHMARK(BM_Spherize)->Arg(100)->Arg(316)->Arg(1000)->Unit(benchmark::kMillisecond);

// Surface > Reshape > Spline on a k x k grid with every surface selected, a
// fresh grid each round (the command replaces the corners it splines).
void BM_Spline(benchmark::State &state) {
  const int k = (int)state.range(0);
  const int steps = prefs_spline_steps;
  prefs_spline_steps = 4;
  int numvert = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QBObject *grid = bench_grid_world(k);
    numvert = grid->geom.numvert;
    select_all();
    state.ResumeTiming();
    spline_selected();
  }
  prefs_spline_steps = steps;
  per_vertex(state, numvert);
  clear_selection();
}
BENCHMARK(BM_Spline)->Arg(100)->Arg(316)->Unit(benchmark::kMillisecond);

}  // namespace
