// Model files: saving and loading grids of quads (with texture coordinates)
// as .qb, against Assimp reading the same mesh written as OBJ, at 10^3 to
// 10^6 quads. Prints time, MB/s, the peak memory of a load over the memory
// of the scene it loaded, the bytes each quad keeps, and the ratio of
// Assimp's time to ours. The 10^6 load runs on 1, 2, 4 and 8 threads (the
// scaling with cores), and deleting the loaded tree is timed against its
// load. Before each load, freed memory goes back to the system (ours and the
// heap's), so every load pays for touching fresh memory, as a first load
// does.
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <assimp/Importer.hpp>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "bench_files.h"
#include "bench_scene.h"
#include "model/geometry_store.h"
#include "model/parallel.h"
#include "model/world.h"
#include "quib/entity.h"
#include "quib/hierarchy.h"
#include "quib/model_file.h"
#include "quib/object.h"
#include "quib/palette.h"
#include "quib/vertex.h"

namespace {

long status_kb(const char *key) {
  std::ifstream f("/proc/self/status");
  std::string line;
  size_t n = std::strlen(key);
  while (std::getline(f, line))
    if (line.compare(0, n, key) == 0) return std::stol(line.substr(n + 1));
  return 0;
}

// Resident memory now, with freed heap and store chunks given back first.
long rss_kb() {
  malloc_trim(0);
  geom_trim();
  return status_kb("VmRSS");
}

// Resets the peak resident size, so VmHWM then tells the peak of what follows.
void reset_peak() {
  std::ofstream f("/proc/self/clear_refs");
  f << "5";
}

std::string temp_name(const char *what, int side) {
  return "/tmp/quib_bench_" + std::to_string(getpid()) + "_" + what + std::to_string(side);
}

void setup_once() { bench_scene_once(); }

// A side x side grid of quads in one object, texture coordinates per corner.
QBObject *make_grid(int side) {
  QBObject *o = qb_new_object();
  qb_object_set_name(o, "grid");
  std::vector<Vertex *> v;
  v.reserve((size_t)(side + 1) * (side + 1));
  listitem *vtail = nullptr, *stail = nullptr;
  for (int j = 0; j <= side; j++)
    for (int i = 0; i <= side; i++) {
      v.push_back(new_vertex_set(i * 0.25f, j * 0.25f, (float)((i * 7 + j * 3) % 11) * 0.125f));
      vtail = qb_object_add_vertex_fast(o, v.back(), vtail);
    }
  auto at = [&](int i, int j) { return v[(size_t)j * (side + 1) + i]; };
  float step = 1.0f / (float)side;
  for (int j = 0; j < side; j++)
    for (int i = 0; i < side; i++) {
      Surface *s = new_surface();
      surface_add_vertex(s, at(i, j), i * step, j * step);
      surface_add_vertex(s, at(i + 1, j), (i + 1) * step, j * step);
      surface_add_vertex(s, at(i + 1, j + 1), (i + 1) * step, (j + 1) * step);
      surface_add_vertex(s, at(i, j + 1), i * step, (j + 1) * step);
      stail = object_add_surface_fast(o, s, stail);
    }
  QBObject *w = new_object(OBJECT_TYPE_WORLD);
  object_add_child(w, o);
  return w;
}

long file_size(const std::string &name) {
  std::ifstream f(name, std::ios::binary | std::ios::ate);
  return (long)f.tellg();
}

std::map<int, double> qb_load_seconds, assimp_load_seconds;
std::map<int, double> qb_load_by_threads;

// Runs one timed load per iteration; reports MB/s, the peak resident
// memory during the load and the memory the loaded result occupies.
template <class Load, class Free>
void measure_load(benchmark::State &state, const std::string &file, Load load, Free release,
                  std::map<int, double> &best) {
  double fastest = 1e30;
  long peak_kb = 0, kept_kb = 0;
  for (auto _ : state) {
    long before = rss_kb();
    reset_peak();
    auto start = std::chrono::steady_clock::now();
    auto result = load();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    fastest = std::min(fastest, seconds);
    peak_kb = status_kb("VmHWM") - before;
    kept_kb = status_kb("VmRSS") - before;
    release(result);
  }
  best[(int)state.range(0)] = fastest;
  double bytes = (double)file_size(file);
  state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["file_MB"] = bytes / 1e6;
  state.counters["peak_MB"] = peak_kb / 1024.0;
  state.counters["scene_MB"] = kept_kb / 1024.0;
  state.counters["peak/scene"] = kept_kb > 0 ? (double)peak_kb / (double)kept_kb : 0;
  state.counters["quads"] = (double)state.range(0) * (double)state.range(0);
}

void BM_QbSave(benchmark::State &state) {
  setup_once();
  int side = (int)state.range(0);
  QBObject *grid = make_grid(side);
  std::string name = temp_name("save", side) + ".qb";
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    if (!write_qb_object(name.c_str(), grid)) {
      state.SkipWithError("save failed");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["MB/s"] =
      benchmark::Counter((double)file_size(name) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["quads"] = (double)side * side;
  std::remove(name.c_str());
  object_free(grid);
}

// The file of a grid, written once per size.
std::string qb_file(int side) {
  static std::map<int, std::string> made;
  if (made.count(side)) return made[side];
  std::string name = temp_name("load", side) + ".qb";
  QBObject *grid = make_grid(side);
  const bool written = write_qb_object(name.c_str(), grid);
  object_free(grid);
  if (!written) return "";  // the rows report it
  std::atexit([] {
    for (auto &f : made) std::remove(f.second.c_str());
  });
  return made[side] = name;
}

// Loads at the size on the given number of threads (0: all); reports the
// bytes each quad keeps in records.
void BM_QbLoad(benchmark::State &state) {
  setup_once();
  int side = (int)state.range(0), threads = (int)state.range(1);
  qb_set_worker_count(threads);
  std::string name = qb_file(side);
  if (name.empty()) {
    qb_set_worker_count(0);
    state.SkipWithError("the grid's file could not be written");
    return;
  }
  std::map<int, double> scratch;
  size_t records = 0;
  measure_load(
      state, name,
      [&] {
        size_t before = geom_stats().live_bytes;
        QBObject *top = readfile_qb2(name.c_str());
        records = geom_stats().live_bytes - before;
        return top;
      },
      [](QBObject *top) { if (top) object_free(top); }, threads == 0 ? qb_load_seconds : scratch);
  if (threads) qb_load_by_threads[threads] = scratch[side];
  state.counters["threads"] = threads ? threads : qb_worker_count();
  state.counters["record_B/quad"] = (double)records / ((double)side * side);
  qb_set_worker_count(0);
}

// Deleting a loaded grid, against its load in the same round.
void BM_QbDelete(benchmark::State &state) {
  setup_once();
  int side = (int)state.range(0);
  std::string name = qb_file(side);
  if (name.empty()) {
    state.SkipWithError("the grid's file could not be written");
    return;
  }
  double load_total = 0, delete_total = 0;
  for (auto _ : state) {
    rss_kb();
    auto t0 = std::chrono::steady_clock::now();
    QBObject *top = readfile_qb2(name.c_str());
    auto t1 = std::chrono::steady_clock::now();
    object_free(top);
    auto t2 = std::chrono::steady_clock::now();
    load_total += std::chrono::duration<double>(t1 - t0).count();
    double d = std::chrono::duration<double>(t2 - t1).count();
    delete_total += d;
    state.SetIterationTime(d);
  }
  state.counters["load_ms"] = 1e3 * load_total / (double)state.iterations();
  state.counters["delete_ms"] = 1e3 * delete_total / (double)state.iterations();
  state.counters["delete/load"] = delete_total / load_total;
  state.counters["quads"] = (double)side * side;
}

// Load time on one thread over the time on n threads.
void BM_QbLoadScaling(benchmark::State &state) {
  for (auto _ : state) benchmark::DoNotOptimize(state.range(0));
  int threads = (int)state.range(0);
  double one = qb_load_by_threads[1], many = qb_load_by_threads[threads];
  state.counters["threads"] = threads;
  state.counters["speedup"] = many > 0 ? one / many : 0;
}

void BM_AssimpObjLoad(benchmark::State &state) {
  int side = (int)state.range(0);
  std::string name = temp_name("assimp", side) + ".obj";
  write_grid_obj(name, side);
  measure_load(
      state, name,
      [&] {
        auto *importer = new Assimp::Importer();
        if (!importer->ReadFile(name, 0)) std::fprintf(stderr, "assimp: %s\n", importer->GetErrorString());
        return importer;
      },
      [](Assimp::Importer *importer) { delete importer; }, assimp_load_seconds);
  std::remove(name.c_str());
}

// Assimp's OBJ load time over ours, per size (the goal is at least 2).
void BM_LoadRatio(benchmark::State &state) {
  int side = (int)state.range(0);
  for (auto _ : state) benchmark::DoNotOptimize(side);
  double ours = qb_load_seconds[side], theirs = assimp_load_seconds[side];
  state.counters["assimp/qb"] = ours > 0 ? theirs / ours : 0;
  state.counters["quads"] = (double)side * side;
}

#define SIZES ->Arg(32)->Arg(100)->Arg(316)->Arg(1000)
BENCHMARK(BM_QbSave)->Arg(32)->Arg(100)->Arg(316)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
// At 10^6 one iteration (seconds each) keeps the whole benchmark run short.
BENCHMARK(BM_QbSave)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_QbLoad)
    ->Args({32, 0})->Args({100, 0})->Args({316, 0})->Args({1000, 0})
    ->Args({1000, 1})->Args({1000, 2})->Args({1000, 4})->Args({1000, 8})
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QbLoadScaling)->Arg(2)->Arg(4)->Arg(8)->Iterations(1);
BENCHMARK(BM_QbDelete)->Arg(316)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AssimpObjLoad) SIZES->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadRatio) SIZES->Iterations(1);

}  // namespace
