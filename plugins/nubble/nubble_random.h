// The random numbers of one nubble run: seeded once, each draw an integer
// from 0 to 32767, used as the fraction draw / 32768. The generator is the
// plain linear congruence x := x * 1103515245 + 12345 (mod 2^32), answering
// bits 16..30, so a seed gives the same sequence on every machine. Tests may
// feed a fixed sequence of draws instead; it is used up before the
// generator runs.
#ifndef NUBBLE_RANDOM_H
#define NUBBLE_RANDOM_H

#include <cstddef>
#include <cstdint>
#include <vector>

class NubbleRandom {
 public:
  void seed(uint32_t value) {
    state = value;
    drawn = 0;
  }
  // The next integer, 0 .. 32767.
  int draw();
  // The next draw as a fraction: 0 <= r < 1.
  double fraction() { return draw() / 32768.0; }
  // Draws to hand out before the generator's own.
  void feed(const std::vector<int> &draws) {
    fed = draws;
    next_fed = 0;
  }
  // How many draws were taken since the seed.
  size_t count() const { return drawn; }

 private:
  uint32_t state = 1;
  size_t drawn = 0;
  std::vector<int> fed;
  size_t next_fed = 0;
};

#endif
