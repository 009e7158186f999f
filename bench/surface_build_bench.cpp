// Triangulating every quad of a k x k grid (10^3 to 10^6 surfaces) through
// the tessellator, against its peer in the same run: the same step with
// each quad split directly along a diagonal. Bevelling every quad of a grid
// (10^3 to 10^5). The time per surface must stay flat as the size grows;
// triangulation should stay within 2x of the direct split.
//
// Counter: ns_per_surface (shown with the unit "s": read nanoseconds). Each
// round is undone and its redo dropped outside the timing.
#include <benchmark/benchmark.h>

#include <unordered_map>

#include "bench_scene.h"
#include "quib/bevel.h"
#include "quib/normals.h"
#include "quib/triangulate.h"

namespace {

QBObject *selected_grid(int k) {
  QBObject *grid = bench_grid_world(k);
  qb_selection_select_surfacelist(grid->geom.surfacelist);
  return grid;
}

void report(benchmark::State &state, int64_t surfaces) {
  state.counters["surfaces"] = (double)surfaces;
  state.counters["ns_per_surface"] = benchmark::Counter(
      (double)surfaces * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

template <typename Op>
void time_step(benchmark::State &state, Op op) {
  QBObject *grid = selected_grid((int)state.range(0));
  const int64_t surfaces = grid->geom.numsurface;
  for (auto _ : state) {
    op();
    state.PauseTiming();
    UNDO();
    clear_all_redos();
    qb_selection_select_surfacelist(grid->geom.surfacelist);
    state.ResumeTiming();
  }
  report(state, surfaces);
}

// The peer: the triangulate step's own bookkeeping with each quad split
// along its first diagonal instead of through the tessellator.
class DirectSplit : public UndoableModifyGeometry {
 public:
  void execute() override {
    record_selection();
    listitem *whole = qb_selection_get_whole_surfaces_all();
    clear_selection();
    std::unordered_map<QBObject *, listitem *> leaving;
    listitem *tail = nullptr;
    for (listitem *l = whole; l; l = l->next) {
      Surface *s = (Surface *)l->data;
      SVertex *c[4];
      listitem *k = s->svlist;
      for (int i = 0; i < 4; i++, k = k->next) c[i] = (SVertex *)k->data;
      const int corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
      for (const auto &tri : corners) {
        Surface *t = new_surface();
        surface_copy_properties(s, t);
        for (int i : tri) surface_add_vertex(t, c[i]->vertex, c[i]->u, c[i]->v);
        object_add_surface_head(s->owner, t);
        tail = list_add_item_fast(&added_surfaces, tail, t);
      }
      list_add_item_head(&leaving[s->owner], s);
      list_add_item_head(&removed_surfaces, s);
    }
    list_free(&whole);
    for (auto &entry : leaving) {
      object_remove_surfaces(entry.first, entry.second);
      list_free(&entry.second);
    }
    qb_selection_select_by_surfaces(added_surfaces);
    selected_calc_normals();
  }
};

void BM_TriangulateQuads(benchmark::State &state) { time_step(state, [] { selected_surface_triangulate(); }); }

void BM_SplitQuadsDirectly(benchmark::State &state) {
  time_step(state, [] { add_undoable("split", new DirectSplit()); });
}

void BM_BevelQuads(benchmark::State &state) { time_step(state, [] { selected_surfaces_bevel(); }); }

}  // namespace

#define SIZES Arg(32)->Arg(100)->Arg(316)->Arg(1000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_TriangulateQuads)->SIZES;
BENCHMARK(BM_SplitQuadsDirectly)->SIZES;
BENCHMARK(BM_BevelQuads)->Arg(32)->Arg(100)->Arg(316)->Unit(benchmark::kMillisecond);
