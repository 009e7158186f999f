// What picking shares between its methods and the pick pass that draws the
// scene for them, and its arithmetic that needs no GL context.
#ifndef QUIB_VIEW_PICKING_INTERNAL_H
#define QUIB_VIEW_PICKING_INTERNAL_H

// The pick under way, as the pick pass sees it.
struct PickPassState {
  // Set by render_pick_tree for its walk: the pick volume in clip space
  // (projection times modelview, with the pick rectangle's matrix), so that
  // items wholly outside it, which cannot be found, are left out.
  bool clip_ready;
  double clip[16];
  // A transparent pick of every item in a rectangle (no nearest item): an
  // item wholly inside the volume is found for certain and is named without
  // being drawn for GL (see pick_name_certain).
  bool certain_inside;
  // A colour pick: the rectangle read back, GL window coordinates.
  int colour_rect[4];
};
extern PickPassState pick_pass;

// Names an item that a transparent pick finds for certain: it takes its
// place in the pick table's order but is not drawn for GL.
void pick_name_certain(void *item);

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
