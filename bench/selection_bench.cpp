// Select all on one object of n vertices as an undo step, then undo and
// redo: the time of the whole cycle and the memory the recorded step holds
// per selected vertex. A selection step keeps one list node and one order
// number per selected item, never a copy of the geometry, so the cost grows
// as O(n) and the bytes per item stay constant.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <vector>

#include "model/selection/selection_walk.h"
#include "model/world.h"
#include "quib/entity.h"
#include "quib/hierarchy.h"
#include "quib/object.h"
#include "quib/pref_values.h"
#include "quib/selection.h"
#include "quib/undo.h"
#include "quib/undo_steps.h"

namespace {

size_t heap_in_use() { return mallinfo2().uordblks; }

QBObject *make_scene(int n) {
  static bool classes = false;
  if (!classes) {
    init_classes();
    classes = true;
  }
  QBWorld *old = qb_get_world();
  clear_all_undos();
  clear_all_redos();
  if (old) object_delete(old);
  QBWorld *world = qb_set_new_world();
  QBObject *o = qb_new_object();
  object_add_child(world, o);
  std::vector<float> xyz(3 * (size_t)n);
  for (int i = 0; i < n; i++) {
    xyz[3 * i] = (float)(i % 1000);
    xyz[3 * i + 1] = (float)(i / 1000);
    xyz[3 * i + 2] = 0;
  }
  qb_object_add_vertices_from_float_array(o, xyz.data(), n);
  selection_set_mode_raw(SELECT_MODE_VERTEX);
  clear_selection();
  return o;
}

// select_all (recorded), undo, redo.
void BM_SelectAllUndoRedo(benchmark::State &state) {
  const int n = (int)state.range(0);
  prefs_undo_levels2 = 50;
  make_scene(n);
  double step_bytes = 0;
  for (auto _ : state) {
    select_all();
    state.PauseTiming();
    size_t before_undo = heap_in_use();
    state.ResumeTiming();
    UNDO();  // the step now holds the n-item selection to redo
    state.PauseTiming();
    step_bytes = (double)(heap_in_use() - before_undo);
    state.ResumeTiming();
    REDO();
    state.PauseTiming();
    clear_all_undos();
    clear_all_redos();
    clear_selection();
    state.ResumeTiming();
  }
  state.counters["vertices"] = n;
  state.counters["step_bytes_per_vertex"] = step_bytes / n;
  state.SetComplexityN(n);
}
BENCHMARK(BM_SelectAllUndoRedo)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)->Complexity();

// Recording "clear selection" over n selected vertices: the step's snapshot.
void BM_RecordClearSelection(benchmark::State &state) {
  const int n = (int)state.range(0);
  make_scene(n);
  double step_bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    select_all();
    clear_all_undos();
    size_t before = heap_in_use();
    state.ResumeTiming();
    clear_selection_refresh();
    state.PauseTiming();
    step_bytes = (double)(heap_in_use() - before);
    clear_all_undos();
    state.ResumeTiming();
  }
  state.counters["step_bytes_per_vertex"] = step_bytes / n;
  state.SetComplexityN(n);
}
BENCHMARK(BM_RecordClearSelection)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
