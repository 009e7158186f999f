// The view the view benchmarks draw into and the scenes they draw: a
// perspective view in a 640 x 480 Togl widget (needs an X display: run the
// benchmarks under xvfb-run) and grids of triangles in front of its camera.
#ifndef QUIB_BENCH_BENCH_VIEW_H
#define QUIB_BENCH_BENCH_VIEW_H

#include <benchmark/benchmark.h>

#include <vector>

class QBViewWin;

// The perspective view, made once; null without a display.
QBViewWin *bench_view();

// The view for a benchmark that draws; without one the benchmark is
// skipped (it needs an X display with GLX) and null comes back.
QBViewWin *bench_view_or_skip(benchmark::State &state);

// A rows x cols grid of quads split into triangles over [-2, 2]^2 at z = 0,
// in front of the default camera: 2 * rows * cols triangles.
struct Grid {
  int rows, cols;
  std::vector<float> triangles;  // 9 floats a triangle
};
Grid make_grid(long count);

// The scene of the view: one object holding the grid's triangles, sharing
// vertices as a modeller would. Built once per size; the other sizes leave
// the world.
void scene_of(long count);

#endif
