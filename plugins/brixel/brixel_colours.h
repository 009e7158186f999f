// The brick-model colour codes: the built-in table of 512 codes, the palette
// material made for a code on first use, the current colour of a reading,
// and the code that best matches a palette material when writing.
#ifndef QUIB_PLUGINS_BRIXEL_COLOURS_H
#define QUIB_PLUGINS_BRIXEL_COLOURS_H

enum { LDR_COLOUR_COUNT = 512, LDR_MAIN_COLOUR = 16, LDR_EDGE_COLOUR = 24 };

struct ldr_colour_t {
  const char *name;
  int r, g, b;         // 0..255
  float fr, fg, fb;    // the same divided by 255
  int transparent;
  int edge;            // code of the edge colour
  int defined;
  int palette_index;   // material made for the code, -1 until made
};

// The entry of a code; codes outside 0..511 give the undefined grey entry.
ldr_colour_t *ldr_colour_entry(int code);

// With `set` 0: the palette index for a code (16 is the current colour,
// 24 the current colour's edge colour), the material made on first use.
// With `set` 1: a code 0..511 other than 16 and 24 becomes the current
// colour and the previous current code is returned (other codes leave it).
// The code -1 returns the current code in either case.
int ldr_colour_material(int code, int set);

// Forgets the materials made (their palette indices) and sets the current
// colour to 0, as at load; for a palette that was made anew.
void ldr_colours_reset(void);

// The defined code (not 16 or 24) nearest to the colour among the codes
// whose transparency agrees: transparent codes for a transparency of 0.1
// and above, opaque ones for 0.1 and below; 0 when none qualifies.
int ldr_code_for_colour(const float rgb[3], float transparency);

#endif
