// Packed 0xRRGGBB colours to and from float components.
#include "quib/colour.h"

// 1/255 as the single-precision constant every unpacking uses, so that a
// colour unpacked anywhere compares exactly with one unpacked elsewhere.
static const float byte_to_unit = 0.003921569f;

// A component becomes a byte clamped to 0..255: a stored colour may lie
// outside 0..1 (a model file can say anything), and NaN gives 0.
static int byte_of(float scaled) {
  if (!(scaled > 0)) return 0;
  if (scaled >= 255.0f) return 255;
  return (int)scaled;
}

static int unit_to_byte(float c) { return byte_of(c * 255.0f); }

void long_rgb_to_floats(long packed, float *r, float *g, float *b) {
  *r = (float)((packed >> 16) & 0xff) * byte_to_unit;
  *g = (float)((packed >> 8) & 0xff) * byte_to_unit;
  *b = (float)(packed & 0xff) * byte_to_unit;
}

void long_rgb_to_floatv(long packed, float *rgba) {
  long_rgb_to_floats(packed, &rgba[0], &rgba[1], &rgba[2]);
  rgba[3] = 1.0f;
}

long rgb_floats_to_long(float r, float g, float b) {
  return ((long)unit_to_byte(r) << 16) | ((long)unit_to_byte(g) << 8) | (long)unit_to_byte(b);
}

long rgb_floatv_to_long(const float *rgb) { return rgb_floats_to_long(rgb[0], rgb[1], rgb[2]); }

long rgb_floatv_to_long_sgi(const float *rgb) {
  return ((long)unit_to_byte(rgb[2]) << 16) | ((long)unit_to_byte(rgb[1]) << 8) |
         (long)unit_to_byte(rgb[0]);
}

long rgb_float255v_to_long(const float *rgb) {
  return ((long)byte_of(rgb[0]) << 16) | ((long)byte_of(rgb[1]) << 8) | (long)byte_of(rgb[2]);
}
