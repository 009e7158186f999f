// The scenes the benchmarks build once and keep for the rows that follow
// (grids in a world, per size): one is kept at a time. A cache that is
// about to build or hand out its scene says so with bench_keep, which first
// has the cache that held the last one free it; a cache keeps one size and
// frees it before building another. The resident size then stays bounded by
// the largest scene instead of growing with every size of every kind.
#ifndef QUIB_BENCH_BENCH_KEEP_H
#define QUIB_BENCH_BENCH_KEEP_H

inline void bench_keep(void (*release)()) {
  static void (*held)() = nullptr;
  if (held && held != release) held();
  held = release;
}

#endif
