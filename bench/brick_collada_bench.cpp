// Brick-model import and COLLADA export against the import library on the
// same mesh in the same iteration:
// - brick models of 10^3 to 10^6 triangles of a wavy grid, written inline
//   in the model or in a part the model references once; our import
//   against the library reading the same triangles as OBJ;
// - the COLLADA export of such a grid against the library exporting the
//   mesh it read from the OBJ file as COLLADA.
// Goal: near-linear growth and within 2x of the library.
// Counters: seconds of each side and their ratio.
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
#include "bench_scene.h"
#include "brixel_colours.h"
#include "brixel_reader.h"
#include "dae_writer.h"
#include "quib/hierarchy.h"
#include "quib/object.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// The grid of about `triangles` triangles as brick-model lines (inline in
// the model, or in a part it references) and as OBJ.
struct GridFiles {
  std::string inline_model, referencing_model, obj;
};

GridFiles grid_files(int64_t triangles) {
  static std::map<int64_t, GridFiles> made;
  if (made.count(triangles)) return made[triangles];
  int k = (int)std::lround(std::sqrt((double)triangles / 2));
  auto height = [](int i, int j) { return 5 * std::sin(0.1 * i) * std::cos(0.13 * j); };
  std::string base = (bench_folder() / ("bricks_" + std::to_string(triangles))).string();
  GridFiles g{base + ".ldr", base + "_ref.ldr", base + ".obj"};
  FILE *ldr = std::fopen(g.inline_model.c_str(), "w");
  FILE *part = std::fopen((base + "_part.dat").c_str(), "w");
  FILE *obj = std::fopen(g.obj.c_str(), "w");
  for (int j = 0; j <= k; j++)
    for (int i = 0; i <= k; i++) std::fprintf(obj, "v %d %g %d\n", i, height(i, j), j);
  auto corner = [&](int i, int j) {
    static char text[64];
    std::snprintf(text, sizeof text, " %d %g %d", 25 * i, -25 * height(i, j), -25 * j);
    return std::string(text);
  };
  for (int j = 0; j < k; j++)
    for (int i = 0; i < k; i++) {
      int a = j * (k + 1) + i + 1, b = a + 1, c = a + k + 1, d = c + 1;
      std::fprintf(obj, "f %d %d %d\nf %d %d %d\n", a, c, b, b, c, d);
      std::string t1 = "3 4" + corner(i, j) + corner(i, j + 1) + corner(i + 1, j) + "\n";
      std::string t2 = "3 4" + corner(i + 1, j) + corner(i, j + 1) + corner(i + 1, j + 1) + "\n";
      std::fputs(t1.c_str(), ldr), std::fputs(t2.c_str(), ldr);
      std::fputs(t1.c_str(), part), std::fputs(t2.c_str(), part);
    }
  std::fclose(ldr), std::fclose(part), std::fclose(obj);
  FILE *ref = std::fopen(g.referencing_model.c_str(), "w");
  std::fprintf(ref, "1 16 0 0 0 1 0 0 0 1 0 0 0 1 %s\n", (base + "_part.dat").c_str());
  std::fclose(ref);
  return made[triangles] = g;
}

long surfaces_below(QBObject *o) {
  long n = o->geom.numsurface;
  for (listitem *k = o->children; k; k = k->next) n += surfaces_below((QBObject *)k->data);
  return n;
}

void BM_BrickImport(benchmark::State &state) {
  bench_scene_once();
  ldr_colours_reset();
  GridFiles g = grid_files(state.range(0));
  const std::string &file = state.range(1) ? g.referencing_model : g.inline_model;
  BrixelHooks hooks;
  BrixelPaths paths{"", (bench_folder() / "BRIXEL_MPD").string()};
  double ours = 0, library = 0;
  long surfaces = 0;
  for (auto _ : state) {
    auto t = std::chrono::steady_clock::now();
    QBObject *world = brixel_read(file.c_str(), BrixelOptions{""}, paths, hooks);
    double ours_s = seconds_since(t);
    ours += ours_s;
    surfaces = surfaces_below(world);
    object_delete(world);
    t = std::chrono::steady_clock::now();
    {
      Assimp::Importer importer;
      importer.ReadFile(g.obj, 0);
    }
    library += seconds_since(t);
    state.SetIterationTime(ours_s);
  }
  double n = (double)state.iterations();
  state.counters["ours_s"] = ours / n;
  state.counters["library_s"] = library / n;
  state.counters["ratio"] = ours / library;
  state.counters["surfaces"] = (double)surfaces;
}

void BM_DaeExport(benchmark::State &state) {
  bench_scene_once();
  ldr_colours_reset();
  GridFiles g = grid_files(state.range(0));
  BrixelHooks hooks;
  BrixelPaths paths{"", (bench_folder() / "BRIXEL_MPD").string()};
  QBObject *world = brixel_read(g.inline_model.c_str(), BrixelOptions{""}, paths, hooks);
  Assimp::Importer importer;
  const aiScene *scene = importer.ReadFile(g.obj, 0);
  std::string ours_file = (bench_folder() / "ours.dae").string(), theirs_file = (bench_folder() / "theirs.dae").string();
  double ours = 0, library = 0;
  for (auto _ : state) {
    auto t = std::chrono::steady_clock::now();
    if (!dae_export(ours_file.c_str(), world)) {
      state.SkipWithError("export failed");
      break;
    }
    double ours_s = seconds_since(t);
    ours += ours_s;
    t = std::chrono::steady_clock::now();
    bool theirs_written;
    {
      Assimp::Exporter exporter;
      theirs_written = scene && exporter.Export(scene, "collada", theirs_file) == AI_SUCCESS;
    }
    if (!theirs_written) {
      state.SkipWithError("the library's export failed");
      break;
    }
    library += seconds_since(t);
    state.SetIterationTime(ours_s);
  }
  object_delete(world);
  if (library <= 0) return;
  double n = (double)state.iterations();
  state.counters["ours_s"] = ours / n;
  state.counters["library_s"] = library / n;
  state.counters["ratio"] = ours / library;
}

}  // namespace

// At 10^6 one iteration (seconds each) keeps the whole benchmark run short.
BENCHMARK(BM_BrickImport)->ArgsProduct({{1000, 10000, 100000}, {0, 1}})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BrickImport)->ArgsProduct({{1000000}, {0, 1}})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DaeExport)->RangeMultiplier(10)->Range(1000, 100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DaeExport)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
