// Editing operations on a selection of k x k quads (10^3 to 10^6 surfaces):
// extrusion by a distance, and moving, scaling and rotating the same
// selection, each recorded as its undo step. The time per selected surface
// must stay flat as the size grows (no pass over all surfaces per selected
// surface). The peer in the same run is building the same number of quads
// from scratch with the primitive builder (create_regular_mesh): extrusion
// should stay within 2x of it.
//
// Counters: ns_per_surface (shown with the unit "s": read nanoseconds) and
// undo_bytes_per_surface, the heap the recorded step keeps (lists, selection
// snapshot and the items it holds out of the scene) per selected surface.
// Each round is undone and its redo dropped outside the timing, so every
// round starts from the same scene.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "bench_scene.h"
#include "model/geometry_store.h"
#include "model/world.h"
#include "quib/entity.h"
#include "quib/extrude.h"
#include "quib/hierarchy.h"
#include "quib/object.h"
#include "quib/pref_values.h"
#include "quib/primitives.h"
#include "quib/rotate.h"
#include "quib/scale.h"
#include "quib/selection.h"
#include "quib/translate.h"
#include "quib/undo.h"

namespace {

// Freed heap stays with the process, so rounds do not time page faults.
const bool keep_heap = [] { return mallopt(M_TRIM_THRESHOLD, 1 << 30) == 1; }();

// Heap blocks in use plus live records of the geometry stores.
size_t heap_in_use() { return mallinfo2().uordblks + geom_stats().live_bytes; }

// A fresh world holding one grid, all its surfaces selected in surface mode.
QBObject *selected_grid(int k) {
  benchmark::DoNotOptimize(keep_heap);
  QBObject *grid = bench_grid_world(k);
  qb_selection_select_surfacelist(grid->geom.surfacelist);
  return grid;
}

void report(benchmark::State &state, int64_t surfaces, double undo_bytes) {
  state.counters["surfaces"] = (double)surfaces;
  state.counters["ns_per_surface"] = benchmark::Counter(
      (double)surfaces * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["undo_bytes_per_surface"] = undo_bytes / (double)surfaces;
}

// Times `op` (which records one step) on the selected grid; between rounds
// the step is undone and dropped, untimed.
template <typename Op>
void time_operation(benchmark::State &state, Op op) {
  QBObject *grid = selected_grid((int)state.range(0));
  const int64_t surfaces = grid->geom.numsurface;
  // Once untimed: the heap the step keeps while it is on the undo stack.
  op();
  size_t with_step = heap_in_use();
  clear_all_undos();
  double undo_bytes = (double)with_step - (double)heap_in_use();
  selected_grid((int)state.range(0));
  for (auto _ : state) {
    op();
    state.PauseTiming();
    UNDO();
    clear_all_redos();
    state.ResumeTiming();
  }
  report(state, surfaces, undo_bytes);
}

void BM_Extrude(benchmark::State &state) {
  time_operation(state, [] { selected_extrude_dist(0, 0, 1, 1); });
}

void BM_Move(benchmark::State &state) {
  time_operation(state, [] {
    Point3 d{0, 0, 1};
    selected_translate(&d);
  });
}

void BM_Scale(benchmark::State &state) {
  time_operation(state, [] { selected_scale(2, 1, 1); });
}

void BM_Rotate(benchmark::State &state) {
  time_operation(state, [] { rotate_selection_f(0, 30, 0); });
}

// The peer: the same number of quads built from scratch (vertices,
// surfaces, texture coordinates, normals).
void BM_BuildGrid(benchmark::State &state) {
  init_classes();
  QBObject *warm = bench_grid((int)state.range(0));
  const int64_t surfaces = warm->geom.numsurface;
  object_free(warm);
  for (auto _ : state) {
    QBObject *o = bench_grid((int)state.range(0));
    state.PauseTiming();
    object_free(o);
    state.ResumeTiming();
  }
  report(state, surfaces, 0);
}

}  // namespace

#define SIZES Arg(32)->Arg(100)->Arg(316)->Arg(1000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_BuildGrid)->SIZES;
BENCHMARK(BM_Extrude)->SIZES;
BENCHMARK(BM_Move)->SIZES;
BENCHMARK(BM_Scale)->SIZES;
BENCHMARK(BM_Rotate)->SIZES;
