/*
 * Keeps one table of colour entries, filled from a short list of known colours the first time an
 * entry point needs it. While a model is read, each reference sets the current colour and puts the
 * old one back afterwards, and each surface asks for a palette index, which may depend on that
 * current colour. A material is appended to the palette when first asked for, and its index is
 * kept in the entry for later surfaces. Writing goes the other way, from a material's colour to
 * the nearest known code. The table and the current colour are shared by all callers and outlive a
 * single reading.
 */
#include "brixel_colours.h"

#include "quib.h"

namespace {

// `edge` is itself a code in this list, not a colour value.
struct Defined {
  int code;
  const char *name;
  int r, g, b, transparent, edge;
};

// The order is free and gaps are allowed, since each row is stored at its own code, but a code
// must stay within 0..511 to land on its own entry. Names are not unique: "Tan" is both 19 and
// 382.
const Defined kDefined[] = {
    {0, "Black", 34, 34, 34, 0, 8},
    {1, "Blue", 0, 51, 178, 0, 9},
    {2, "Green", 0, 127, 51, 0, 10},
    {3, "Dark-Cyan", 0, 170, 170, 0, 11},
    {4, "Red", 204, 0, 0, 0, 12},
    {5, "Magenta", 255, 51, 153, 0, 13},
    {6, "Brown", 102, 51, 0, 0, 0},
    {7, "Light-Gray", 170, 170, 170, 0, 8},
    {8, "Dark-Gray", 102, 102, 88, 0, 0},
    {9, "Light-Blue", 0, 128, 255, 0, 1},
    {10, "Light-Green", 51, 255, 102, 0, 2},
    {11, "Cyan", 85, 170, 255, 0, 3},
    {12, "Light-Red", 255, 85, 85, 0, 4},
    {13, "Pink", 255, 176, 204, 0, 5},
    {14, "Yellow", 255, 229, 0, 0, 8},
    {15, "White", 255, 255, 255, 0, 8},
    {16, "Main-Color", 127, 127, 127, 0, 0},
    {17, "Pastel-Green", 102, 240, 153, 0, 2},
    {18, "Light-Yellow", 255, 255, 128, 0, 14},
    {19, "Tan", 204, 170, 102, 0, 6},
    {20, "Light-Purple", 224, 204, 240, 0, 8},
    {21, "Glow-In-The-Dark", 224, 255, 176, 0, 0},
    {22, "Purple", 153, 51, 153, 0, 8},
    {23, "Purple-Blue", 76, 0, 204, 0, 8},
    {24, "Edge-Color", 127, 127, 127, 0, 0},
    {25, "Orange-Solid", 255, 102, 0, 0, 8},
    {26, "Dark-Pink", 255, 51, 153, 0, 0},
    {27, "Lime-Green", 173, 221, 80, 0, 0},
    {28, "Tan-Solid", 204, 170, 102, 0, 0},
    {32, "Trans-Black", 80, 80, 80, 1, 8},
    {33, "Trans-Blue", 63, 63, 140, 1, 9},
    {34, "Trans-Green", 63, 103, 75, 1, 10},
    {35, "Trans-Dark_Cyan", 63, 148, 148, 1, 11},
    {36, "Trans-Red", 165, 63, 63, 1, 12},
    {37, "Trans-Magenta", 191, 89, 140, 1, 13},
    {38, "Trans-Brown", 114, 89, 63, 1, 0},
    {39, "Trans-Light-Gray", 140, 140, 140, 1, 8},
    {40, "Trans-Dark-Gray", 114, 114, 107, 1, 0},
    {41, "Trans-Light-Blue", 140, 159, 183, 1, 1},
    {42, "Trans-Light-Green", 165, 191, 63, 1, 2},
    {43, "Trans-Cyan", 106, 148, 191, 1, 3},
    {44, "Trans-Light-Red", 191, 106, 106, 1, 4},
    {45, "Trans-Pink", 191, 151, 165, 1, 5},
    {46, "Trans-Yellow", 183, 161, 63, 1, 8},
    {47, "Trans-White", 191, 191, 191, 1, 8},
    {57, "Trans-Orange", 191, 114, 63, 1, 8},
    {323, "Dark red", 102, 85, 85, 0, 12},
    {334, "Gold", 229, 114, 0, 0, 12},
    {335, "Sand red", 229, 127, 127, 0, 12},
    {373, "Sand violet", 212, 110, 161, 0, 8},
    {378, "Sand green", 110, 212, 136, 0, 8},
    {379, "Sand blue", 127, 170, 212, 0, 8},
    {382, "Tan", 212, 199, 85, 0, 8},
    {383, "Chrome", 212, 212, 212, 0, 8},
    {418, "Bright green", 25, 191, 76, 0, 2},
    {431, "Mint green", 153, 255, 178, 0, 2},
    {462, "Orange", 255, 157, 42, 0, 4},
    {494, "Yellow", 255, 229, 0, 0, 8},
    {495, "Light yellow", 255, 242, 127, 0, 8},
    {503, "Light gray", 212, 212, 212, 0, 8},
};

// The 512 codes and, after them, the grey entry for codes out of range.
ldr_colour_t table[LDR_COLOUR_COUNT + 1];
bool table_made = false;
// Never 16 or 24, because settable() refuses them; codes 16 and 24 are resolved through this
// value, so it has to be a real colour.
int current_code = 0;

void set_rgb(ldr_colour_t &e, int r, int g, int b) {
  e.r = r, e.g = g, e.b = b;
  e.fr = r / 255.0f, e.fg = g / 255.0f, e.fb = b / 255.0f;
}

void make_table() {
  if (table_made) return;
  table_made = true;
  // Every entry, the spare one included, starts as undefined grey without a material, so codes
  // missing from the list still give a usable colour.
  for (ldr_colour_t &e : table) {
    e = ldr_colour_t{"Undefined", 0, 0, 0, 0, 0, 0, 0, 0, 0, -1};
    set_rgb(e, 127, 127, 127);
  }
  for (const Defined &d : kDefined) {
    ldr_colour_t &e = table[d.code];
    e.name = d.name;
    set_rgb(e, d.r, d.g, d.b);
    e.transparent = d.transparent;
    e.edge = d.edge;
    e.defined = 1;
  }
}

bool settable(int code) { return code >= 0 && code < LDR_COLOUR_COUNT && code != LDR_MAIN_COLOUR && code != LDR_EDGE_COLOUR; }

}  // namespace

// The pointer leads into the shared table, so changes made through it last. All codes out of range
// share the spare entry and therefore one material.
ldr_colour_t *ldr_colour_entry(int code) {
  make_table();
  return &table[code >= 0 && code < LDR_COLOUR_COUNT ? code : LDR_COLOUR_COUNT];
}

int ldr_colour_material(int code, int set) {
  make_table();
  // Tested before anything else, so -1 can never mean an invalid colour; the reader passes -2 for
  // those.
  if (code == -1) return current_code;
  if (set) {
    int previous = current_code;
    // A reference coloured 16 leaves the current colour alone, so the part inherits it. Setting
    // the returned code afterwards restores the caller's colour.
    if (settable(code)) current_code = code;
    return previous;
  }
  // With current colour 4 (Red), code 16 becomes 4 and code 24 becomes 12 (Light-Red), the edge
  // listed for Red.
  if (code == LDR_MAIN_COLOUR) code = current_code;
  else if (code == LDR_EDGE_COLOUR) code = ldr_colour_entry(current_code)->edge;
  ldr_colour_t *e = ldr_colour_entry(code);
  // A palette made anew since the material was appended no longer holds it.
  if (e->palette_index >= 0 && e->palette_index < qb_get_num_palette()) return e->palette_index;
  material_template_t t;
  t.rgb[0] = e->fr, t.rgb[1] = e->fg, t.rgb[2] = e->fb;
  for (int k = 0; k < 3; k++) t.ambient[k] = 0.2f, t.specular[k] = 0.5f, t.emissive[k] = 0;
  t.shininess = 10;
  t.transparency = e->transparent ? 0.5f : 0;
  QBMaterial *m = qb_new_material_from_template(&t);
  // Falls back to palette index 1 without storing it, so the next request for this code tries
  // again.
  if (!m) return 1;
  e->palette_index = qb_palette_append_material(m);
  return e->palette_index;
}

void ldr_colours_reset(void) {
  make_table();
  for (ldr_colour_t &e : table) e.palette_index = -1;
  current_code = 0;
}

int ldr_code_for_colour(const float rgb[3], float transparency) {
  make_table();
  int best = 0;
  // Larger than any squared distance between colours in 0..1, which is at most 3, so the first
  // code that qualifies is taken.
  float best_distance = 1000000;
  for (int k = 0; k < LDR_COLOUR_COUNT; k++) {
    const ldr_colour_t &e = table[k];
    if (!e.defined || !settable(k)) continue;
    if (e.transparent && transparency < 0.1f) continue;
    if (!e.transparent && transparency > 0.1f) continue;
    float dr = rgb[0] - e.fr, dg = rgb[1] - e.fg, db = rgb[2] - e.fb;
    float d = dr * dr + dg * dg + db * db;
    // On a tie the lowest code wins: 255, 229, 0 belongs to both 14 and 494 and gives 14.
    if (d < best_distance) best_distance = d, best = k;
  }
  return best;
}
