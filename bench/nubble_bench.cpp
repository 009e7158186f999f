// The nubble tool:
// - a run with the dialog's default settings and a fixed seed on 10^3 to
//   10^5 selected quads (separate squares in one object; the result is
//   deleted outside the timing). Counter: microseconds per selected face.
// - a template taken from a custom object of 10^3 to 10^5 vertices (a grid
//   of quads): copy, stand and fill. Counter: microseconds per vertex. The
//   peer is the same fill finding each corner's vertex entry by a search
//   from the front of the vertex list, as a map-less fill would (10^3 and
//   10^4 only: it grows with the square of the size).
// Goal: linear growth of ours (flat counters over the decades).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench_scene.h"
#include "model/selection/selection_walk.h"
#include "nubble_engine.h"
#include "nubble_feedback.h"
#include "nubble_settings.h"
#include "nubble_templates.h"
#include "quib/hierarchy.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/vertex.h"

namespace {

void quiet() {
  nubble_feedback.dialog = [](const char *) {};
  nubble_feedback.status = [](const char *) {};
  nubble_feedback.progress = [](int) {};
  nubble_feedback.escape = []() { return 0; };
  nubble_feedback.script = [](const char *) {};
}

// An object of `quads` separate unit squares facing +Y (side by side, a gap
// between them), not in the scene.
QBObject *squares(int64_t quads) {
  QBObject *o = qb_new_object();
  const int row = (int)std::ceil(std::sqrt((double)quads));
  for (int64_t q = 0; q < quads; q++) {
    const float x = 1.5f * (float)(q % row), z = 1.5f * (float)(q / row);
    const float corners[4][2] = {{x, z + 1}, {x + 1, z + 1}, {x + 1, z}, {x, z}};
    Surface *s = new_surface();
    for (int c = 0; c < 4; c++) {
      Vertex *v = new_vertex_set(corners[c][0], 0, corners[c][1]);
      object_add_vertex_head(o, v);
      surface_add_vertex(s, v, c == 1 || c == 2 ? 1.f : 0.f, c >= 2 ? 1.f : 0.f);
    }
    object_add_surface_head(o, s);
  }
  object_calc_normals_force(o);
  return o;
}

// A connected grid of about `vertices` vertices (shared corners), a wavy
// height field, not in the scene.
QBObject *grid(int64_t vertices) {
  const int n = (int)std::lround(std::sqrt((double)vertices)), k = n - 1;
  QBObject *o = qb_new_object();
  std::vector<Vertex *> v((size_t)n * n);
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++) {
      v[(size_t)j * n + i] = new_vertex_set((float)i, 0.3f * std::sin(0.2f * (float)(i + j)), (float)j);
      object_add_vertex_head(o, v[(size_t)j * n + i]);
    }
  for (int j = 0; j < k; j++)
    for (int i = 0; i < k; i++) {
      Surface *s = new_surface();
      const size_t a = (size_t)j * n + i;
      for (size_t c : {a, a + n, a + n + 1, a + 1}) surface_add_vertex(s, v[c], 0, 0);
      object_add_surface_head(o, s);
    }
  object_calc_normals_force(o);
  return o;
}

void BM_NubbleRun(benchmark::State &state) {
  bench_scene_once();
  quiet();
  QBObject *o = squares(state.range(0));
  object_add_child(qb_get_world(), o);
  selection_set_mode_raw(SELECT_MODE_SURFACE);
  clear_selection();
  listitem *faces = nullptr;
  listitem *tail = nullptr;
  for (listitem *l = o->geom.surfacelist; l; l = l->next) tail = list_add_item_fast(&faces, tail, l->data);
  qb_selection_select_surfacelist(faces);
  list_free(&faces);
  wynnubble_settings s;
  wynnubble_settings_init(&s);
  s.random_seed = 12345;
  s.separate_objects = false;
  s.divided_bevel_frequency = 0.9f;
  s.use_builtin_shapes = true;
  s.use_custom_shapes = false;
  s.fit_custom_shapes = false;
  for (auto _ : state) {
    listitem *result = wynnubble_apply(&s, false);
    state.PauseTiming();
    if (!result) state.SkipWithError("nothing made");
    else
      object_delete((QBObject *)result->data);  // the top object with all under it
    list_free(&result);
    state.ResumeTiming();
  }
  clear_selection();
  selection_set_mode_raw(SELECT_MODE_GROUP);
  object_delete(o);
  state.counters["us_per_face"] =
      benchmark::Counter((double)state.range(0) * 1e-6, benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}
BENCHMARK(BM_NubbleRun)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

void BM_NubbleCustomTemplate(benchmark::State &state) {
  bench_scene_once();
  QBObject *o = grid(state.range(0));
  const double vertices = (double)list_count(o->geom.vertexlist);
  for (auto _ : state) {
    wynnubble_template t;
    wynnubble_template_from_object(&t, o);
    benchmark::DoNotOptimize(t.faces.data());
  }
  object_delete(o);
  state.counters["us_per_vertex"] = benchmark::Counter(
      vertices * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NubbleCustomTemplate)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

// The peer: the corners' entries found by a search from the front.
void BM_NubbleCustomTemplateListSearch(benchmark::State &state) {
  bench_scene_once();
  QBObject *o = grid(state.range(0));
  const double vertices = (double)list_count(o->geom.vertexlist);
  wynnubble_template t;
  wynnubble_template_from_object(&t, o);
  for (auto _ : state) {
    std::vector<Vertex *> order;
    for (listitem *l = qb_object_get_vertexlist(t.holder); l; l = l->next) order.push_back((Vertex *)l->data);
    std::vector<int> indices;
    for (listitem *s = qb_object_get_surfacelist(t.holder); s; s = s->next)
      for (listitem *c = ((Surface *)s->data)->svlist; c; c = c->next) {
        const Vertex *v = ((SVertex *)c->data)->vertex;
        int first = -1;
        for (size_t i = 0; i < order.size() && first < 0; i++)
          if (order[i] == v) first = (int)i;
        indices.push_back(first);
      }
    benchmark::DoNotOptimize(indices.data());
  }
  object_delete(o);
  state.counters["us_per_vertex"] = benchmark::Counter(
      vertices * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NubbleCustomTemplateListSearch)->RangeMultiplier(10)->Range(1000, 10000)->Unit(benchmark::kMillisecond);

}  // namespace
