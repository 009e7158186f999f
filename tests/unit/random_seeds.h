// Where the seeds of a property test start: QUIB_SEED_FROM, else 1. A long
// run outside CI sets it past the seeds earlier runs took, so that it meets
// inputs no run has tried; the count of seeds comes from each test's own
// variable.
#ifndef QUIB_TESTS_RANDOM_SEEDS_H
#define QUIB_TESTS_RANDOM_SEEDS_H

#include <cstdlib>

inline unsigned first_seed() {
  const char *from = std::getenv("QUIB_SEED_FROM");
  const unsigned long n = from ? std::strtoul(from, nullptr, 10) : 0;
  return n > 0 ? (unsigned)n : 1u;
}

#endif
