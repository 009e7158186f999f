// The mapping tools, over 10^3 to 10^6 surfaces:
// - coordwrap's spherical style (7, Y axis, pole fix) on a latitude and
//   longitude sphere, all surfaces selected; the undo step is part of the
//   command and is dropped outside the timing. Counter: microseconds per
//   surface.
// - the same from subdivided positions: the map of a level-1 copy is built
//   and sorted by address each run (10^3 to 10^5 control surfaces).
// - the flat mapper's planar map by material on the same spheres, four
//   materials.
// - the bas relief grid from a texture of 10^3 to 10^6 pixels. Counter:
//   microseconds per vertex.
// No outside peer does these operations; the goal is near-linear growth
// (flat counters over the decades).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench_scene.h"
#include "coordwrap_command.h"
#include "depthmold_grid.h"
#include "flatmapper_tools.h"
#include "model/selection/selection_walk.h"
#include "quib/normals.h"
#include "quib/subdivision.h"

namespace {

void quiet(const char *) {}

// A sphere of radius 1 with about `surfaces` surfaces: quads between the
// rings of latitude, triangles at the poles. Added to the world.
QBObject *sphere(int64_t surfaces) {
  const int segments = std::max(4, (int)std::lround(std::sqrt((double)surfaces * 2)));
  const int rings = std::max(2, (int)(surfaces / segments));
  std::vector<float> positions;
  for (int r = 1; r < rings; r++) {
    const double lat = M_PI * r / rings;
    for (int s = 0; s < segments; s++) {
      const double lon = 2 * M_PI * s / segments;
      positions.insert(positions.end(), {(float)(std::sin(lat) * std::cos(lon)), (float)std::cos(lat),
                                         (float)(std::sin(lat) * std::sin(lon))});
    }
  }
  std::vector<int> quads;
  for (int r = 0; r + 2 < rings; r++)
    for (int s = 0; s < segments; s++) {
      const int a = r * segments + s, b = r * segments + (s + 1) % segments;
      quads.insert(quads.end(), {a, b, b + segments, a + segments});
    }
  QBObject *o = bench_quad_object(positions, quads);
  Vertex *top = new_vertex_set(0, 1, 0), *bottom = new_vertex_set(0, -1, 0);
  object_add_vertex(o, top);
  object_add_vertex(o, bottom);
  std::vector<Vertex *> ring;
  for (listitem *l = o->geom.vertexlist; l; l = l->next) ring.push_back((Vertex *)l->data);
  const int last = (rings - 2) * segments;
  for (int s = 0; s < segments; s++) {
    Surface *t = new_surface(), *b = new_surface();
    surface_add_vertex(t, top, 0, 0);
    surface_add_vertex(t, ring[(size_t)(s + 1) % segments], 0, 0);
    surface_add_vertex(t, ring[(size_t)s], 0, 0);
    surface_add_vertex(b, bottom, 0, 0);
    surface_add_vertex(b, ring[(size_t)last + s], 0, 0);
    surface_add_vertex(b, ring[(size_t)last + (s + 1) % segments], 0, 0);
    object_add_surface_head(o, t);
    object_add_surface_head(o, b);
  }
  object_calc_normals_force(o);
  object_add_child(qb_get_world(), o);
  return o;
}

void select_surfaces_of(QBObject *o) {
  selection_set_mode_raw(SELECT_MODE_SURFACE);
  clear_selection();
  listitem *faces = list_clone(o->geom.surfacelist);
  qb_selection_select_surfacelist(faces);
  list_free(&faces);
}

void done_with(QBObject *o) {
  clear_all_undos();
  clear_selection();
  selection_set_mode_raw(SELECT_MODE_GROUP);
  object_delete(o);
}

void per(benchmark::State &state, const char *name, double count) {
  state.counters[name] =
      benchmark::Counter(count * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void spherical(benchmark::State &state, const char *subdivided) {
  bench_scene_once();
  prefs_undo_levels2 = 10;
  coordwrap_feedback = {quiet, quiet};
  QBObject *o = sphere(state.range(0));
  const int max_polys = prefs_subdivision_max_polys;
  prefs_subdivision_max_polys = 8 * (int)state.range(0);
  if (*subdivided == '1' && !qb_object_set_subdivision_level(o, 1)) state.SkipWithError("not subdivided");
  qb_object_get_subdivision(o);  // the copy is built on first request: not in the timing
  prefs_subdivision_max_polys = max_polys;
  select_surfaces_of(o);
  std::vector<std::string> words = {"wyncoordwrap_go", "7", "100", "100", "0", "0", "0", subdivided, "1", "1"};
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(&w[0]);
  for (auto _ : state) {
    wyncoordwrap_go((int)argv.size(), argv.data());
    state.PauseTiming();
    clear_all_undos();
    state.ResumeTiming();
  }
  per(state, "us_per_surface", (double)qb_object_get_num_surfaces(o));
  done_with(o);
}

void BM_CoordwrapSpherical(benchmark::State &state) { spherical(state, "0"); }
BENCHMARK(BM_CoordwrapSpherical)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

void BM_CoordwrapSphericalSubdivided(benchmark::State &state) { spherical(state, "1"); }
BENCHMARK(BM_CoordwrapSphericalSubdivided)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

void BM_FlatmapperPlanarByMaterial(benchmark::State &state) {
  bench_scene_once();
  prefs_undo_levels2 = 10;
  flatmapper_script = quiet;
  QBObject *o = sphere(state.range(0));
  int k = 0;
  for (listitem *l = o->geom.surfacelist; l; l = l->next) surface_set_col((Surface *)l->data, 1 + k++ % 4);
  select_surfaces_of(o);
  for (auto _ : state) {
    zalflatmapper_planarmapbymaterial();
    state.PauseTiming();
    clear_all_undos();
    state.ResumeTiming();
  }
  per(state, "us_per_surface", (double)qb_object_get_num_surfaces(o));
  done_with(o);
}
BENCHMARK(BM_FlatmapperPlanarByMaterial)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

void BM_DepthmoldGrid(benchmark::State &state) {
  bench_scene_once();
  const int side = (int)std::lround(std::sqrt((double)state.range(0)));
  std::vector<unsigned char> pixels((size_t)side * side * 3);
  for (size_t i = 0; i < pixels.size(); i++) pixels[i] = (unsigned char)(i * 7 % 251);
  for (auto _ : state) {
    QBObject *o = depthmold_build_grid({pixels.data(), side, side, 3}, side, side, 10, 1);
    state.PauseTiming();
    object_delete(o);
    state.ResumeTiming();
  }
  per(state, "us_per_vertex", (double)side * side);
}
BENCHMARK(BM_DepthmoldGrid)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

}  // namespace
