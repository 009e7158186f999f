// VRML 1.0 import of one IndexedFaceSet of 10^4 to 10^6 quads (a grid),
// against Coin reading the same file (SoDB::readAll) in the same iteration;
// and the four VRML writers on the same mesh, in MB/s. Counters: seconds of
// Coin and of our import (reading the file, parsing, building the world,
// normals) and their ratio (goal: under 1.5, growing linearly).
#include <Inventor/SoDB.h>
#include <Inventor/SoInput.h>
#include <Inventor/nodes/SoSeparator.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "bench_files.h"
#include "fileio/io/file_bytes.h"
#include "fileio/vrml/vrml1_import.h"
#include "quib/entity.h"
#include "quib/hierarchy.h"
#include "quib/object.h"
#include "quib/palette.h"
#include "quib/vrml.h"

namespace {

// Generates wavy grid files on disk and measures import and export on them. Each benchmark first
// calls setup, then takes a path from grid_file, which writes one file per requested size and
// hands the same path to later callers in the process. The import benchmark times two readers back
// to back on that path; the export one imports the grid once and times repeated writes of the
// resulting world. Both take their own clock readings and pass them to the framework as manual
// time.
float height(int i, int j) { return 0.25f * std::sin(0.1f * (float)i) * std::cos(0.13f * (float)j); }

// A wavy grid of about `quads` quads as one Coordinate3 and one face set.
std::string grid_file(int64_t quads) {
  // Keyed by the requested count, not the rounded one, so the import and writer rows for 1000000
  // share a file.
  static std::map<int64_t, std::string> made;
  if (made.count(quads)) return made[quads];
  // k is quads per side and n points per side: 100000 gives k = 316, so 99856 quads on 317 x 317
  // points.
  int k = (int)std::lround(std::sqrt((double)quads)), n = k + 1;
  std::string name = (bench_folder() / ("grid_" + std::to_string(quads) + ".wrl")).string();
  FILE *f = std::fopen(name.c_str(), "wb");
  std::fprintf(f, "#VRML V1.0 ascii\n\nSeparator {\n  Coordinate3 { point [\n");
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++) std::fprintf(f, "    %d %g %d,\n", i, height(i, j), j);
  std::fprintf(f, "  ] }\n  IndexedFaceSet { coordIndex [\n");
  for (int j = 0; j < k; j++)
    for (int i = 0; i < k; i++) {
      // Points were written row by row with i fastest, so a + 1 is the next in x and a + n the
      // next in z. With n = 101, i = 2, j = 1 the face is 103, 204, 205, 104, counter-clockwise
      // seen from +y.
      int a = j * n + i;
      std::fprintf(f, "    %d, %d, %d, %d, -1,\n", a, a + n, a + n + 1, a + 1);
    }
  std::fprintf(f, "  ] }\n}\n");
  std::fclose(f);
  return made[quads] = name;
}

void setup() {
  init_classes();
  // The flag guards the palette and Coin start-up; init_classes runs on every call.
  static bool once = false;
  if (!once) {
    create_palette();
    SoDB::init();
    once = true;
  }
}

void BM_VrmlImport(benchmark::State &state) {
  setup();
  std::string file = grid_file(state.range(0));
  double coin_total = 0, ours_total = 0;
  long surfaces = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    {
      SoInput in;
      in.openFile(file.c_str());
      SoSeparator *root = SoDB::readAll(&in);
      if (root) {
        // Coin nodes start with a reference count of zero, so the ref and unref pair is what frees
        // the scene. This happens before t1 and counts in Coin's time.
        root->ref();
        root->unref();
      }
    }
    auto t1 = std::chrono::steady_clock::now();
    std::vector<unsigned char> bytes = read_file_bytes(file.c_str());
    VrmlImportLog log;
    QBObject *world = vrml1_import_text((const char *)bytes.data(), bytes.size(), file.c_str(), false, &log);
    auto t2 = std::chrono::steady_clock::now();
    // Read before the world is deleted; stays 0 if the import gave no world or no child.
    surfaces = world && world->children ? ((QBObject *)world->children->data)->geom.numsurface : 0;
    object_delete(world);
    double coin = std::chrono::duration<double>(t1 - t0).count();
    double ours = std::chrono::duration<double>(t2 - t1).count();
    coin_total += coin;
    ours_total += ours;
    // The reported row time is our import alone; Coin's time shows up just in the counters.
    state.SetIterationTime(ours);
  }
  state.counters["coin_s"] = coin_total / (double)state.iterations();
  state.counters["ours_s"] = ours_total / (double)state.iterations();
  // A ratio of sums, so longer iterations weigh more than in a mean of ratios.
  state.counters["ratio"] = ours_total / coin_total;
  state.counters["surfaces"] = (double)surfaces;
}

// The writers on the imported grid: MB written per second.
void export_bench(benchmark::State &state, int (*writer)(const char *, QBObject *)) {
  setup();
  std::string file = grid_file(state.range(0));
  std::vector<unsigned char> bytes = read_file_bytes(file.c_str());
  VrmlImportLog log;
  QBObject *world = vrml1_import_text((const char *)bytes.data(), bytes.size(), file.c_str(), false, &log);
  if (!world) {
    state.SkipWithError("the grid could not be read");
    return;
  }
  std::string out = (bench_folder() / "out.wrl").string();
  double seconds = 0;
  uintmax_t size = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    // A writer signals success by returning 1. Each pass writes to the same path.
    const bool written = writer(out.c_str(), world) == 1;
    auto t1 = std::chrono::steady_clock::now();
    // A failed write is no result: the row reports the error instead of
    // the time it took to fail.
    std::error_code error;
    // Queried after t1, so the size lookup stays out of the timing.
    size = written ? std::filesystem::file_size(out, error) : 0;
    if (!written || error) {
      state.SkipWithError("the file was not written");
      break;
    }
    seconds += std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  object_delete(world);
  // Nothing was timed if the first write failed, and the rate below would divide by zero.
  if (seconds <= 0) return;
  state.counters["MB"] = (double)size / 1e6;
  // For example, 50000000 bytes written twice in 4 seconds gives 25 MB/s.
  state.counters["MB_per_s"] = (double)size * (double)state.iterations() / 1e6 / seconds;
}

void BM_WriteVrml1(benchmark::State &state) { export_bench(state, write_vrml1); }
void BM_WriteInventor(benchmark::State &state) { export_bench(state, write_inventor); }
void BM_WriteVrml2(benchmark::State &state) { export_bench(state, write_vrml2); }
void BM_WriteVrml2Proto(benchmark::State &state) { export_bench(state, write_vrml2_proto); }

// UseManualTime is needed for SetIterationTime to take effect.
BENCHMARK(BM_VrmlImport)->RangeMultiplier(10)->Range(10000, 1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteVrml1)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_WriteInventor)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_WriteVrml2)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_WriteVrml2Proto)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
