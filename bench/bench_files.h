// Shared pieces of the benchmarks that read and write files: a temporary
// folder for the files they generate, and the counters of a run against
// the import library.
#ifndef QUIB_BENCH_BENCH_FILES_H
#define QUIB_BENCH_BENCH_FILES_H

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// A folder of its own under the temporary folder ("quib_<label>_<pid>"),
// made on first use; every such folder is removed when the run ends.
inline std::filesystem::path bench_temp_folder(const std::string &label) {
  static std::vector<std::filesystem::path> *made = [] {
    auto *list = new std::vector<std::filesystem::path>;
    std::atexit([] {
      for (const auto &d : *made) std::filesystem::remove_all(d);
    });
    return list;
  }();
  auto d = std::filesystem::temp_directory_path() / ("quib_" + label + "_" + std::to_string(getpid()));
  if (std::find(made->begin(), made->end(), d) == made->end()) {
    std::filesystem::create_directories(d);
    made->push_back(d);
  }
  return d;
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
    if (!ours_step()) state.SkipWithError("ours failed");
    double t_ours = bench_seconds_since(t0);
    auto t1 = std::chrono::steady_clock::now();
    if (!library_step()) state.SkipWithError("the library failed");
    library += bench_seconds_since(t1);
    ours += t_ours;
    state.SetIterationTime(t_ours);
    after();
  }
  set_library_counters(state, ours, library);
}
template <typename Ours, typename Library>
void time_against_library(benchmark::State &state, Ours ours_step, Library library_step) {
  time_against_library(state, ours_step, library_step, [] {});
}

#endif
