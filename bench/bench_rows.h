// Rows whose algorithm is too slow today for a whole benchmark run to end
// in its time stay registered, but are skipped above a size cap unless the
// environment sets QUIB_BENCH_SLOW (to anything but 0). A cap goes once its
// algorithm is fast.
#ifndef QUIB_BENCH_BENCH_ROWS_H
#define QUIB_BENCH_BENCH_ROWS_H

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

inline bool bench_slow_rows_wanted() {
  const char *v = std::getenv("QUIB_BENCH_SLOW");
  return v && *v && std::strcmp(v, "0") != 0;
}

// True (and the row skipped, saying why) when the row's size, range(0),
// is above the cap and slow rows are not wanted.
inline bool skip_slow_row(benchmark::State &state, int64_t cap, const char *why) {
  if (state.range(0) <= cap || bench_slow_rows_wanted()) return false;
  const std::string message = std::string("skipped: ") + why + " (QUIB_BENCH_SLOW=1 runs it)";
  state.SkipWithError(message.c_str());
  return true;
}

#endif
