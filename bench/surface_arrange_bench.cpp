// Orienting the surfaces of a closed mesh from one seed, and combining and
// flattening a selected grid, each as its undo step, at 10^3 to 10^6
// surfaces. The time per surface must stay flat as the size grows: the
// orientation is one breadth-first walk over the edge table, combining
// walks the outline through hash tables, flattening is one pass over the
// corners. The peer in the same run is building the object's edge table
// (qb_object_get_edge_array), the least any walk across edges must do.
//
// Counter: ns_per_surface (shown with the unit "s": read nanoseconds). Each
// round is undone and its redo dropped outside the timing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <utility>
#include <vector>

#include "bench_scene.h"
#include "quib/edge.h"
#include "quib/normals.h"
#include "quib/surface_arrange.h"
#include "quib/surface_tools.h"

namespace {

void report(benchmark::State &state, int64_t surfaces) {
  state.counters["surfaces"] = (double)surfaces;
  state.counters["ns_per_surface"] = benchmark::Counter(
      (double)surfaces * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A closed k x k torus of quads in a fresh world, every other quad wound
// the wrong way; surface mode, nothing selected.
QBObject *torus_world(int k) {
  bench_grid_world(2);
  QBObject *world = qb_get_world();
  object_delete((QBObject *)world->children->data);
  std::vector<float> positions;
  std::vector<int> quads;
  for (int i = 0; i < k; i++)
    for (int j = 0; j < k; j++) {
      const float a = 6.2831853f * (float)i / (float)k, b = 6.2831853f * (float)j / (float)k;
      positions.push_back((3 + std::cos(b)) * std::cos(a));
      positions.push_back((3 + std::cos(b)) * std::sin(a));
      positions.push_back(std::sin(b));
    }
  for (int i = 0; i < k; i++)
    for (int j = 0; j < k; j++) {
      int q[4] = {i * k + j, ((i + 1) % k) * k + j, ((i + 1) % k) * k + (j + 1) % k, i * k + (j + 1) % k};
      if ((i + j) % 2) std::swap(q[1], q[3]);
      quads.insert(quads.end(), q, q + 4);
    }
  QBObject *torus = bench_quad_object(positions, quads);
  object_add_child(world, torus);
  qb_object_refresh(torus);
  clear_selection();
  return torus;
}

void BM_OrientAdjacent(benchmark::State &state) {
  QBObject *torus = torus_world((int)state.range(0));
  listitem seed = {torus->geom.surfacelist->data, nullptr};
  qb_selection_select_surfacelist(&seed);
  for (auto _ : state) {
    selected_surface_orient_adjacent();
    state.PauseTiming();
    UNDO();
    clear_all_redos();
    state.ResumeTiming();
  }
  report(state, torus->geom.numsurface);
}

void BM_OrientPeerEdgeTable(benchmark::State &state) {
  QBObject *torus = torus_world((int)state.range(0));
  for (auto _ : state) {
    QBArray *edges = qb_object_get_edge_array(torus);
    state.PauseTiming();
    qb_edgearray_free(edges);
    state.ResumeTiming();
  }
  report(state, torus->geom.numsurface);
}

template <typename Op>
void time_on_selected_grid(benchmark::State &state, Op op) {
  QBObject *grid = bench_grid_world((int)state.range(0));
  qb_selection_select_surfacelist(grid->geom.surfacelist);
  const int64_t surfaces = grid->geom.numsurface;
  for (auto _ : state) {
    op();
    state.PauseTiming();
    UNDO();
    clear_all_redos();
    state.ResumeTiming();
  }
  report(state, surfaces);
}

void BM_Combine(benchmark::State &state) {
  time_on_selected_grid(state, [] { selected_combine_surfaces(); });
}

void BM_Flatten(benchmark::State &state) {
  time_on_selected_grid(state, [] { selected_flatten_surfaces(); });
}

}  // namespace

#define SIZES Arg(32)->Arg(100)->Arg(316)->Arg(1000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_OrientPeerEdgeTable)->SIZES;
BENCHMARK(BM_OrientAdjacent)->SIZES;
BENCHMARK(BM_Combine)->SIZES;
BENCHMARK(BM_Flatten)->SIZES;
