// Importing through the import library: our whole import (the library's
// read in the reader process, the scene streamed back and decoded, then our
// conversion into objects, palette entries and joined vertices) against the
// library's read alone, on the same file in the same iteration; and the same
// read and conversion done inside this process, so the cost of the
// isolation shows. Files of 10^4 to 10^6 triangles (a grid, OBJ and binary
// PLY) are generated into a temporary folder on first use. Counters:
// seconds of the library alone, of the in-process import, of our import,
// the isolation's cost (ours - in-process; freeing the objects is timed in
// neither) and its share of the library's time, and the ratio ours /
// library (goal: under 1.3).
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <assimp/Importer.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "bench_files.h"
#include "fileio/assimp/assimp_import.h"
#include "fileio/isolation/reader_process.h"
#include "quib/entity.h"
#include "quib/object.h"
#include "quib/palette.h"

namespace {

// What the reader process asks of the library.
const unsigned kReadFlags = aiProcess_JoinIdenticalVertices | aiProcess_GenUVCoords |
                            aiProcess_TransformUVCoords | aiProcess_FindInstances |
                            aiProcess_ValidateDataStructure;

// A wavy grid of about `triangles` triangles (two per cell).
std::string grid_file(int64_t triangles, bool ply) {
  static std::map<std::pair<int64_t, bool>, std::string> made;
  auto key = std::make_pair(triangles, ply);
  if (made.count(key)) return made[key];
  int k = (int)std::lround(std::sqrt((double)triangles / 2));
  int n = k + 1;
  std::string name = (bench_folder() / ("grid_" + std::to_string(triangles) + (ply ? ".ply" : ".obj"))).string();
  FILE *f = std::fopen(name.c_str(), "wb");
  auto height = [](int i, int j) { return 0.25f * std::sin(0.1f * (float)i) * std::cos(0.13f * (float)j); };
  if (ply) {
    std::fprintf(f,
                 "ply\nformat binary_little_endian 1.0\nelement vertex %d\nproperty float x\nproperty float y\n"
                 "property float z\nelement face %d\nproperty list uchar int vertex_indices\nend_header\n",
                 n * n, 2 * k * k);
    for (int j = 0; j < n; j++)
      for (int i = 0; i < n; i++) {
        float p[3] = {(float)i, height(i, j), (float)j};
        std::fwrite(p, sizeof p, 1, f);
      }
    for (int j = 0; j < k; j++)
      for (int i = 0; i < k; i++) {
        int a = j * n + i;
        unsigned char three = 3;
        int t1[3] = {a, a + n, a + 1}, t2[3] = {a + 1, a + n, a + n + 1};
        std::fwrite(&three, 1, 1, f);
        std::fwrite(t1, sizeof t1, 1, f);
        std::fwrite(&three, 1, 1, f);
        std::fwrite(t2, sizeof t2, 1, f);
      }
  } else {
    std::fprintf(f, "o grid\n");
    for (int j = 0; j < n; j++)
      for (int i = 0; i < n; i++) std::fprintf(f, "v %d %g %d\n", i, height(i, j), j);
    for (int j = 0; j < k; j++)
      for (int i = 0; i < k; i++) {
        int a = j * n + i + 1;
        std::fprintf(f, "f %d %d %d\nf %d %d %d\n", a, a + n, a + 1, a + 1, a + n, a + n + 1);
      }
  }
  std::fclose(f);
  return made[key] = name;
}

void import(benchmark::State &state, bool ply) {
  init_classes();
  static bool palette = false;
  if (!palette) create_palette(), palette = true;
  // As at the program's start-up: a reader waits for the first import.
  prepare_reader();
  std::string file = grid_file(state.range(0), ply);
  double library_total = 0, inprocess_total = 0, ours_total = 0;
  long surfaces = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    {
      Assimp::Importer importer;
      const aiScene *scene = importer.ReadFile(file, kReadFlags);
      benchmark::DoNotOptimize(scene);
    }
    auto t1 = std::chrono::steady_clock::now();
    QBObject *converted = nullptr;
    {
      Assimp::Importer importer;
      const aiScene *scene = importer.ReadFile(file, kReadFlags);
      converted = scene ? assimp_scene_to_world(scene, file.c_str()) : nullptr;
    }
    auto t2 = std::chrono::steady_clock::now();
    // (Freeing the objects is not part of either import.)
    if (converted) object_delete(converted);
    auto t2b = std::chrono::steady_clock::now();
    QBObject *world = assimp_build_world(file.c_str());
    auto t3 = std::chrono::steady_clock::now();
    surfaces = world ? ((QBObject *)world->children->data)->geom.numsurface : 0;
    object_delete(world);
    double library = std::chrono::duration<double>(t1 - t0).count();
    double inprocess = std::chrono::duration<double>(t2 - t1).count();
    double ours = std::chrono::duration<double>(t3 - t2b).count();
    library_total += library;
    inprocess_total += inprocess;
    ours_total += ours;
    state.SetIterationTime(ours);
  }
  double n = (double)state.iterations();
  state.counters["library_s"] = library_total / n;
  state.counters["inprocess_s"] = inprocess_total / n;
  state.counters["ours_s"] = ours_total / n;
  state.counters["isolation_s"] = (ours_total - inprocess_total) / n;
  // The reader process's share against the library's own time (goal:
  // under 0.2 at 10^6, and under 20 ms on the smallest file).
  state.counters["isolation_ratio"] = (ours_total - inprocess_total) / library_total;
  state.counters["ratio"] = ours_total / library_total;
  state.counters["surfaces"] = (double)surfaces;
}

void BM_ImportObj(benchmark::State &state) { import(state, false); }
void BM_ImportPly(benchmark::State &state) { import(state, true); }

// At 10^6 one iteration (seconds each) keeps the whole benchmark run short.
BENCHMARK(BM_ImportObj)->RangeMultiplier(10)->Range(10000, 100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportObj)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportPly)->RangeMultiplier(10)->Range(10000, 100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportPly)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
