// The sculpt-map, NMF and T3D exporters on wavy grids of 10^3 to 10^6
// triangles whose texture coordinates cover the unit square:
// - the sculpt map alone (no program here writes one): its raster is fixed,
//   so the time per triangle should stay flat as the grid grows;
// - NMF against the import library exporting the same grid as binary STL,
//   T3D against it exporting text STL, in the same iteration (the grid read
//   from an OBJ file outside the timing).
// Counters: seconds of ours and of the library, their ratio (goal for NMF:
// 1.5 or under), and our nanoseconds per triangle. Every writer saves
// through the safe save, which flushes the file to disk: at the small sizes
// that flush is most of our time, and the library's export has none.
#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "bench_files.h"
#include "bench_keep.h"
#include "bench_scene.h"
#include "nmf_writer.h"
#include "quib/normals.h"
#include "sculpt_map.h"
#include "t3d_writer.h"

namespace {

// The grid's height as bench_write_grid_obj writes it.
float height(int i, int j) { return (float)(0.25 * std::sin(0.1 * i) * std::cos(0.13 * j)); }

int side_of(int64_t triangles) { return std::max(1, (int)std::lround(std::sqrt((double)triangles / 2))); }

// The grid as an OBJ file of triangles (made once per size).
std::string obj_file(int64_t triangles) {
  static std::map<int64_t, std::string> made;
  if (made.count(triangles)) return made[triangles];
  std::string name = (bench_folder() / ("tri_grid_" + std::to_string(triangles) + ".obj")).string();
  FILE *f = std::fopen(name.c_str(), "wb");
  std::fprintf(f, "o grid\n");
  bench_write_grid_obj(f, side_of(triangles));
  std::fclose(f);
  return made[triangles] = name;
}

// The same grid in a world of its own (made once per size and kept until
// another size or another kept scene is asked for).
QBWorld *grid_world = nullptr;
int64_t grid_world_triangles = 0;

void release_grid_world() {
  if (grid_world) object_delete(grid_world);
  grid_world = nullptr;
}

QBWorld *world_with_grid(int64_t triangles) {
  bench_scene_once();
  bench_keep(release_grid_world);
  if (grid_world && grid_world_triangles == triangles) return grid_world;
  release_grid_world();
  QBWorld *world = qb_new_world();
  QBObject *o = qb_new_object();
  qb_object_set_name(o, "grid");
  int k = side_of(triangles), n = k + 1;
  std::vector<Vertex *> v((size_t)n * n);
  listitem *tail = nullptr;
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++) {
      v[(size_t)j * n + i] = new_vertex_set((float)i, height(i, j), (float)j);
      tail = qb_object_add_vertex_fast(o, v[(size_t)j * n + i], tail);
    }
  tail = nullptr;
  auto corner = [&](Surface *s, size_t at) {
    surface_add_vertex(s, v[at], (float)(at % n) / k, (float)(at / n) / k);
  };
  for (int j = 0; j < k; j++)
    for (int i = 0; i < k; i++) {
      size_t a = (size_t)j * n + i;
      const size_t t[2][3] = {{a, a + n, a + 1}, {a + 1, a + n, a + n + 1}};
      for (const auto &corners : t) {
        Surface *s = new_surface();
        for (size_t c : corners) corner(s, c);
        tail = object_add_surface_fast(o, s, tail);
      }
    }
  object_add_child(world, o);
  object_calc_normals_force(o);
  grid_world_triangles = triangles;
  return grid_world = world;
}

// The triangle count and our nanoseconds per triangle (from ours_s).
void per_triangle(benchmark::State &state, double seconds_per_iteration) {
  int k = side_of(state.range(0));
  double triangles = 2.0 * k * k;
  state.counters["triangles"] = triangles;
  state.counters["ours_ns_per_triangle"] = seconds_per_iteration * 1e9 / triangles;
}

void BM_SculptMapExport(benchmark::State &state) {
  QBWorld *world = world_with_grid(state.range(0));
  std::string out = (bench_folder() / "ours.tga").string();
  double seconds = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    if (!zalsculpties_write_map(world, out.c_str(), false, false, true)) state.SkipWithError("map not written");
    double t = bench_seconds_since(t0);
    seconds += t;
    state.SetIterationTime(t);
  }
  state.counters["ours_s"] = seconds / (double)state.iterations();
  per_triangle(state, seconds / (double)state.iterations());
}

// Ours against the library exporting the grid it read in the given format.
template <typename Ours>
void against_stl(benchmark::State &state, Ours ours, const char *format) {
  QBWorld *world = world_with_grid(state.range(0));
  Assimp::Importer importer;
  const aiScene *scene = importer.ReadFile(obj_file(state.range(0)), 0);
  if (!scene) {
    state.SkipWithError("the library could not read the grid");
    return;
  }
  std::string theirs = (bench_folder() / "theirs.stl").string();
  time_against_library(
      state, [&] { return ours(world); },
      [&] {
        Assimp::Exporter exporter;
        return exporter.Export(scene, format, theirs) == AI_SUCCESS;
      });
  per_triangle(state, state.counters["ours_s"]);
}

void BM_NmfExport(benchmark::State &state) {
  std::string out = (bench_folder() / "ours.nmf").string();
  against_stl(state, [&](QBWorld *world) { return nmf_write_file(out.c_str(), world) == 1; }, "stlb");
}

void BM_T3dExport(benchmark::State &state) {
  std::string out = (bench_folder() / "ours.t3d").string();
  against_stl(state, [&](QBWorld *world) { return t3d_write_file(out.c_str(), world) == 1; }, "stl");
}

// At 10^6 one iteration (seconds each) keeps the whole benchmark run short.
BENCHMARK(BM_SculptMapExport)->RangeMultiplier(10)->Range(1000, 100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SculptMapExport)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_NmfExport)->RangeMultiplier(10)->Range(1000, 100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NmfExport)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_T3dExport)->RangeMultiplier(10)->Range(1000, 100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_T3dExport)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
