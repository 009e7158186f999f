// Deleting half of a k x k grid's surfaces, and copying then pasting a
// selection of the same size range (10^3 to 10^6 surfaces), each through
// its command with its undo step. The time per surface must stay flat as
// the size grows: no pass over all surfaces per deleted or copied surface.
// Counter ns_per_surface (shown with the unit "s": read nanoseconds).
// Each round is undone outside the timing, so every round starts from the
// same scene.
#include <benchmark/benchmark.h>

#include "bench_scene.h"
#include "model/world.h"
#include "quib/clipboard.h"
#include "quib/delete.h"
#include "quib/entity.h"
#include "quib/hierarchy.h"
#include "quib/object.h"
#include "quib/pref_values.h"
#include "quib/primitives.h"
#include "quib/selection.h"
#include "quib/undo.h"

namespace {

// A fresh world holding one k x k grid; surface mode with every other
// surface selected (or all of them).
QBObject *grid_with_selection(int k, bool half) {
  clipboard_clear();
  QBObject *grid = bench_grid_world(k);
  listitem *chosen = nullptr;
  int i = 0;
  for (listitem *l = grid->geom.surfacelist; l; l = l->next, i++)
    if (!half || i % 2 == 0) list_add_item_head(&chosen, l->data);
  qb_selection_select_surfacelist(chosen);
  list_free(&chosen);
  return grid;
}

void report(benchmark::State &state, double surfaces) {
  state.counters["surfaces"] = surfaces;
  state.counters["ns_per_surface"] = benchmark::Counter(
      surfaces * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_DeleteHalf(benchmark::State &state) {
  QBObject *grid = grid_with_selection((int)state.range(0), true);
  const double surfaces = grid->geom.numsurface;
  for (auto _ : state) {
    delete_all_selected();
    state.PauseTiming();
    UNDO();
    clear_all_redos();
    state.ResumeTiming();
  }
  report(state, surfaces);
}

// Copy of the whole grid's selection, then one paste (two undo steps
// undone between rounds).
void BM_CopyPaste(benchmark::State &state) {
  QBObject *grid = grid_with_selection((int)state.range(0), false);
  const double surfaces = grid->geom.numsurface;
  for (auto _ : state) {
    clipboard_copy();
    clipboard_paste();
    state.PauseTiming();
    UNDO();
    clear_all_redos();
    state.ResumeTiming();
  }
  clipboard_clear();
  report(state, surfaces);
}

}  // namespace

#define SIZES Arg(32)->Arg(100)->Arg(316)->Arg(1000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_DeleteHalf)->SIZES;
BENCHMARK(BM_CopyPaste)->SIZES;
