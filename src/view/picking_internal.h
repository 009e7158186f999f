// Arithmetic of picking that needs no GL context: the growth of the select
// buffer and the colour code of a pick name.
#ifndef QUIB_VIEW_PICKING_INTERNAL_H
#define QUIB_VIEW_PICKING_INTERNAL_H

// The select buffer's size after an overflow: doubled, or 0 when doubling
// passes the largest size GL accepts (a GLsizei).
int select_buffer_grown_size(int size);

// Bit counts of the colour channels of a context, and the largest value of
// each (2^bits - 1; a channel without bits counts 1 so that nothing is
// divided by 0).
struct ColourPickBits {
  int red, green, blue, alpha;
  float red_max, green_max, blue_max, alpha_max;
};
ColourPickBits colour_pick_bits(int red, int green, int blue, int alpha);
// The colour (r, g, b, a from 0 to 1) that draws pick name n.
void colour_pick_encode(unsigned n, const ColourPickBits &bits, float rgba[4]);
// The pick name of a pixel read back as four bytes.
unsigned colour_pick_decode(const unsigned char rgba[4], const ColourPickBits &bits);

#endif
