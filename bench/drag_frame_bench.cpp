// A live drag of a 10^5-vertex selection in the perspective view: one
// motion's work (the pending offsets of the marked vertices, the normals
// around them) and the preview frame it draws, against a plain frame of the
// same scene in the same run. Goal: within 1.2x of the plain frame.
// BM_DragStepOverPlainFrame takes both in the same loop, a plain frame and
// a drag step in turn, so that both meet the same load on a shared
// machine (counter step/plain). BM_DragStepBesideStillObject does the same
// with a second grid in the picture that the drag leaves where it is.
//
// Needs an X display (run the benchmarks under xvfb-run).
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench_view.h"
#include "quib/hierarchy.h"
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

// One motion of the drag: the pending offsets, the normals that follow
// them and the preview frame.
void drag_step(QBObject *grid, float step) {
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

void end_drag(QBObject *grid) {
  for (listitem *l = grid->geom.vertexlist; l; l = l->next) ((Vertex *)l->data)->pending = Point3{0, 0, 0};
  object_update_dirty_normals(grid, 1);
}

void BM_DragFrame(benchmark::State &state) {
  QBViewWin *view = bench_view_or_skip(state);
  if (!view) return;
  QBObject *grid = selected_scene(state.range(0));
  view->redraw();
  float step = 0;
  for (auto _ : state) drag_step(grid, step += 0.01f);
  end_drag(grid);
  state.counters["vertices"] = (double)grid->geom.numvert;
}

// Draws a plain frame and a drag step of the grid in turn, each iteration,
// and sets the rows' counters: plain frame, step and the step over the frame.
void time_steps_over_frames(benchmark::State &state, QBViewWin *view, QBObject *grid) {
  view->redraw();
  glFinish();
  using Clock = std::chrono::steady_clock;
  double plain = 0, step = 0;
  int k = 0;
  for (auto _ : state) {
    const Clock::time_point t0 = Clock::now();
    view->redraw();
    glFinish();
    plain += std::chrono::duration<double>(Clock::now() - t0).count();
    const float offset = (k++ % 2) ? 0.01f : -0.01f;
    drag_step(grid, offset * 0.5f);
    Clock::time_point t1 = Clock::now();
    drag_step(grid, offset);
    step += std::chrono::duration<double>(Clock::now() - t1).count();
  }
  end_drag(grid);
  state.counters["plain_ms"] = benchmark::Counter(plain * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["step_ms"] = benchmark::Counter(step * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["step/plain"] = plain > 0 ? step / plain : 0;
}

// A plain frame and a drag step in turn (the step back and forth by the
// same small offset, so the picture covers the same pixels): the step over
// the frame. A drag draws no plain frame between its steps, so the step
// timed is the second after the plain frame (the first, untimed, finds the
// arrays the plain frame built).
void BM_DragStepOverPlainFrame(benchmark::State &state) {
  QBViewWin *view = bench_view_or_skip(state);
  if (!view) return;
  QBObject *grid = selected_scene(state.range(0));
  time_steps_over_frames(state, view, grid);
}

// The same, with a copy of the grid beside the dragged one that the drag
// leaves where it is (half a grid's width to the right, partly out of the
// picture): the still copy is drawn in the plain frame and in every step.
void BM_DragStepBesideStillObject(benchmark::State &state) {
  QBViewWin *view = bench_view_or_skip(state);
  if (!view) return;
  QBObject *grid = selected_scene(state.range(0));
  QBObject *still = object_clone(grid);
  for (listitem *l = still->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    v->x += 2.0f;
    v->flags &= ~(VERTEX_MARKED | VERTEX_SELECTED);
  }
  object_calc_normals_force(still);
  object_add_child(qb_get_world(), still);
  time_steps_over_frames(state, view, grid);
  object_remove_child(qb_get_world(), still);
  object_delete(still);
}

}  // namespace

BENCHMARK(BM_DragPlainFrame)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragFrame)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragStepOverPlainFrame)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragStepBesideStillObject)->Arg(200000)->Unit(benchmark::kMillisecond);
