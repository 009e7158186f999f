// The run's generator (see the header).
#include "nubble_random.h"

int NubbleRandom::draw() {
  drawn++;
  if (next_fed < fed.size()) return fed[next_fed++] & 0x7fff;
  state = state * 1103515245u + 12345u;
  return (int)((state >> 16) & 0x7fff);
}
