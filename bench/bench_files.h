// Shared pieces of the benchmarks that read and write files: the scratch
// folder for the files they generate (one per run, removed when the run
// ends), and the timing and counters of a run against the import library.
#ifndef QUIB_BENCH_BENCH_FILES_H
#define QUIB_BENCH_BENCH_FILES_H

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

inline std::filesystem::path bench_folder() {
  static std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("quib_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    std::atexit([] {
      std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                  ("quib_bench_" + std::to_string(getpid())));
    });
    return d;
  }();
  return dir;
}

// Seconds of ours and of the library per iteration, and their ratio.
inline void set_library_counters(benchmark::State &state, double ours_total, double library_total) {
  state.counters["library_s"] = library_total / (double)state.iterations();
  state.counters["ours_s"] = ours_total / (double)state.iterations();
  state.counters["ratio"] = ours_total / library_total;
}

inline double bench_seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// Times our step and the library's step in each iteration (ours is the
// iteration time), runs `after` untimed, and sets the counters above; a
// step that fails ends the benchmark.
template <typename Ours, typename Library, typename After>
void time_against_library(benchmark::State &state, Ours ours_step, Library library_step, After after) {
  double ours = 0, library = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    if (!ours_step()) {
      state.SkipWithError("ours failed");
      return;
    }
    double t_ours = bench_seconds_since(t0);
    auto t1 = std::chrono::steady_clock::now();
    if (!library_step()) {
      state.SkipWithError("the library failed");
      return;
    }
    library += bench_seconds_since(t1);
    ours += t_ours;
    state.SetIterationTime(t_ours);
    after();
  }
  set_library_counters(state, ours, library);
}
// The wavy grid of k x k quads as OBJ lines: (k+1)^2 vertices in the plane
// y = 0 give or take a quarter, texture coordinates over the unit square,
// two triangles per quad.
inline void bench_write_grid_obj(FILE *f, int k) {
  int n = k + 1;
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++)
      std::fprintf(f, "v %d %g %d\nvt %g %g\n", i, 0.25 * std::sin(0.1 * i) * std::cos(0.13 * j), j, (double)i / k,
                   (double)j / k);
  for (int j = 0; j < k; j++)
    for (int i = 0; i < k; i++) {
      int a = j * n + i + 1;
      std::fprintf(f, "f %d/%d %d/%d %d/%d\nf %d/%d %d/%d %d/%d\n", a, a, a + n, a + n, a + 1, a + 1, a + 1, a + 1,
                   a + n, a + n, a + n + 1, a + n + 1);
    }
}

template <typename Ours, typename Library>
void time_against_library(benchmark::State &state, Ours ours_step, Library library_step) {
  time_against_library(state, ours_step, library_step, [] {});
}

// The grid the model-file benchmarks load, side x side quads with stepped
// heights and texture coordinates following the grid, as OBJ text.
inline float bench_grid_height(int i, int j) { return (float)((i * 7 + j * 3) % 11) * 0.125f; }
inline void write_grid_obj(const std::string &name, int side) {
  FILE *f = std::fopen(name.c_str(), "w");
  for (int j = 0; j <= side; j++)
    for (int i = 0; i <= side; i++)
      std::fprintf(f, "v %g %g %g\n", i * 0.25f, j * 0.25f, bench_grid_height(i, j));
  for (int j = 0; j <= side; j++)
    for (int i = 0; i <= side; i++) std::fprintf(f, "vt %g %g\n", (float)i / side, (float)j / side);
  for (int j = 0; j < side; j++)
    for (int i = 0; i < side; i++) {
      int a = j * (side + 1) + i + 1, b = a + 1, c = b + side + 1, d = a + side + 1;
      std::fprintf(f, "f %d/%d %d/%d %d/%d %d/%d\n", a, a, b, b, c, c, d, d);
    }
  std::fclose(f);
}

#endif
