// A live drag of a 10^5-vertex selection in the perspective view: one
// motion's work (the pending offsets of the marked vertices, the normals
// around them) and the preview frame it draws, against a plain frame of the
// same scene in the same run. Goal: within 1.5x of the plain frame.
//
// Needs an X display (run the benchmarks under xvfb-run).
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include "bench_view.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/render.h"
#include "quib/selection.h"
#include "quib/vertex.h"
#include "quib/view.h"

namespace {

// The grid of the scene with every vertex selected in vertex mode and
// marked for the drag.
QBObject *selected_scene(long triangles) {
  scene_of(triangles);
  QBObject *grid = nullptr;
  for (listitem *l = qb_get_world()->children; l; l = l->next)
    if (((QBObject *)l->data)->parent) grid = (QBObject *)l->data;
  set_new_select_mode(SELECT_MODE_VERTEX);
  clear_selection();
  qb_selection_select_vertexlist(grid->geom.vertexlist);
  for (listitem *l = grid->geom.vertexlist; l; l = l->next) ((Vertex *)l->data)->flags |= VERTEX_MARKED;
  return grid;
}

void BM_DragPlainFrame(benchmark::State &state) {
  QBViewWin *view = bench_view_or_skip(state);
  if (!view) return;
  selected_scene(state.range(0));
  view->redraw();
  for (auto _ : state) {
    view->redraw();
    glFinish();
  }
}

void BM_DragFrame(benchmark::State &state) {
  QBViewWin *view = bench_view_or_skip(state);
  if (!view) return;
  QBObject *grid = selected_scene(state.range(0));
  view->redraw();
  float step = 0;
  for (auto _ : state) {
    step += 0.01f;
    Point3 offset = {step, 0, 0};
    for (listitem *l = grid->geom.vertexlist; l; l = l->next) {
      Vertex *v = (Vertex *)l->data;
      v->pending = offset;
      v->flags |= VERTEX_NORMALS_DIRTY;
    }
    object_update_dirty_normals(grid, 0);
    preview_translate(&offset);
    glFinish();
  }
  for (listitem *l = grid->geom.vertexlist; l; l = l->next) ((Vertex *)l->data)->pending = Point3{0, 0, 0};
  object_update_dirty_normals(grid, 1);
  state.counters["vertices"] = (double)grid->geom.numvert;
}

}  // namespace

BENCHMARK(BM_DragPlainFrame)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragFrame)->Arg(200000)->Unit(benchmark::kMillisecond);
