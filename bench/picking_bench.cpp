// Picking in the perspective view on grids of 10^3 to 10^6 triangles (see
// bench_view.h), by both methods, against one plain frame of the same scene
// in the same run: a click (the nearest surface under the pointer, as the
// mouse picks it on a release) and a band over a quarter of the window, each
// with its change of the selection. Goal: a click answers within one frame
// time; colour picking within 1.5 x one frame.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include "bench_view.h"
#include "quib/picking.h"
#include "quib/pref_values.h"
#include "quib/selection.h"
#include "quib/undo.h"
#include "quib/view.h"

namespace {

enum Method { TRANSPARENT, OPAQUE };

// Surface select mode; one undo level, so that the changes do not pile up.
struct PickSetUp {
  int saved_levels = prefs_undo_levels2;
  PickSetUp() {
    prefs_undo_levels2 = 1;
    set_new_select_mode(SELECT_MODE_SURFACE);
  }
  ~PickSetUp() {
    clear_selection();
    clear_all_undos();
    prefs_undo_levels2 = saved_levels;
  }
};

QBViewWin *view_with_scene(benchmark::State &state) {
  QBViewWin *view = bench_view_or_skip(state);
  if (!view) return nullptr;
  scene_of(state.range(0));
  view->redraw();  // arrays built outside the timing
  glFinish();
  return view;
}

void BM_PlainFrame(benchmark::State &state) {
  QBViewWin *view = view_with_scene(state);
  if (!view) return;
  for (auto _ : state) {
    view->redraw();
    glFinish();
  }
  state.counters["triangles"] = (double)state.range(0);
}

void pick(benchmark::State &state, Method method, bool band) {
  QBViewWin *view = view_with_scene(state);
  if (!view) return;
  PickSetUp set_up;
  const int cx = view->width / 2, cy = view->height / 2;
  const int x1 = band ? cx - view->width / 4 : cx, y1 = band ? cy - view->height / 4 : cy;
  const int x2 = band ? cx + view->width / 4 : cx, y2 = band ? cy + view->height / 4 : cy;
  for (auto _ : state) {
    if (method == TRANSPARENT) window_select_transparent(x1, y1, x2, y2, view, 0, 0, band ? 0 : 1);
    else window_select_opaque(x1, y1, x2, y2, view, 0, 0);
    glFinish();
  }
  state.counters["triangles"] = (double)state.range(0);
  state.counters["selected"] = (double)qb_get_selection()->numsurface;
}

void BM_ClickTransparent(benchmark::State &state) { pick(state, TRANSPARENT, false); }
void BM_ClickOpaque(benchmark::State &state) { pick(state, OPAQUE, false); }
void BM_BandTransparent(benchmark::State &state) { pick(state, TRANSPARENT, true); }
void BM_BandOpaque(benchmark::State &state) { pick(state, OPAQUE, true); }

#define PICK_SIZES Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_PlainFrame)->PICK_SIZES;
BENCHMARK(BM_ClickTransparent)->PICK_SIZES;
BENCHMARK(BM_ClickOpaque)->PICK_SIZES;
BENCHMARK(BM_BandTransparent)->PICK_SIZES;
BENCHMARK(BM_BandOpaque)->PICK_SIZES;

}  // namespace
