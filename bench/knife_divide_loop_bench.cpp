// The knife and divide-loop tools on a ring of quads around a cylinder
// (10^3 to 10^6 quads, one quad high), the whole ring selected:
// - divide loop splits every quad lengthwise (object mode);
// - the knife, a plane rectangle across the middle of the cylinder, cuts
//   every upright edge and slices every quad (the words "1 0 0").
// The ring is made and put into the scene outside the timing; each run is
// one undoable step on a fresh ring. No outside program does these exact
// operations, so there is no peer. Counter: microseconds per quad.
// Goal: near-linear growth (flat counters over the decades).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench_scene.h"
#include "knife_step.h"
#include "model/selection/selection_walk.h"
#include "quib/hierarchy.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/undo.h"
#include "ringsplit_step.h"

namespace {

// A ring of n quads around the z axis, radius n / 100 (quads about
// 0.06 wide), z from 0 to 1.
QBObject *ring(int64_t n) {
  std::vector<float> p;
  std::vector<int> q;
  const double r = (double)n / 100;
  for (int64_t i = 0; i < n; i++) {
    const double a = 2 * M_PI * (double)i / (double)n;
    for (float z : {0.f, 1.f}) {
      p.push_back((float)(r * std::cos(a)));
      p.push_back((float)(r * std::sin(a)));
      p.push_back(z);
    }
  }
  for (int64_t i = 0; i < n; i++) {
    const int a = (int)(2 * i), b = (int)(2 * ((i + 1) % n));
    q.insert(q.end(), {a, b, b + 1, a + 1});
  }
  QBObject *o = bench_quad_object(p, q);
  object_calc_normals_force(o);
  return o;
}

// Puts a fresh ring alone in the world, selected in object mode (the steps
// of the previous run dropped first).
QBObject *fresh_ring(int64_t n) {
  clear_all_undos();
  clear_all_redos();
  QBWorld *world = qb_get_world();
  selection_set_mode_raw(SELECT_MODE_OBJECT);
  clear_selection();
  while (world->children) object_delete((QBObject *)world->children->data);
  QBObject *o = ring(n);
  object_add_child(world, o);
  return o;
}

void select_only(QBObject *o) {
  clear_selection();
  qb_select_object(o);
}

void per_quad(benchmark::State &state) {
  state.counters["us_per_quad"] = benchmark::Counter(
      (double)state.range(0) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_DivideLoopRing(benchmark::State &state) {
  bench_scene_once();
  prefs_undo_levels2 = 100;
  for (auto _ : state) {
    state.PauseTiming();
    select_only(fresh_ring(state.range(0)));
    state.ResumeTiming();
    wynringsplit_go();
  }
  fresh_ring(1);
  per_quad(state);
}
BENCHMARK(BM_DivideLoopRing)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

void BM_KnifeRing(benchmark::State &state) {
  bench_scene_once();
  prefs_undo_levels2 = 100;
  std::string a = "1", b = "0", c = "0";
  char name[] = "wynknife_go";
  char *argv[] = {name, &a[0], &b[0], &c[0]};
  for (auto _ : state) {
    state.PauseTiming();
    fresh_ring(state.range(0));
    // The knife: a rectangle at z = 0.5 wider than the ring.
    const float w = (float)state.range(0) / 50;
    QBObject *knife = bench_quad_object({-w, -w, 0.5f, w, -w, 0.5f, w, w, 0.5f, -w, w, 0.5f}, {0, 1, 2, 3});
    object_calc_normals_force(knife);
    object_add_child(qb_get_world(), knife);
    select_only(knife);
    wynknife_set();
    select_only((QBObject *)qb_get_world()->children->data);
    state.ResumeTiming();
    wynknife_go(4, argv);
  }
  wynknife_forget();
  fresh_ring(1);
  per_quad(state);
}
BENCHMARK(BM_KnifeRing)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

}  // namespace
