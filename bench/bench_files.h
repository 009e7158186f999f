// The benchmarks' scratch folder for the files they generate: one per run,
// removed when the run ends.
#ifndef QUIB_BENCH_BENCH_FILES_H
#define QUIB_BENCH_BENCH_FILES_H

#include <unistd.h>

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

#endif
