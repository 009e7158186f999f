/* Packed colours: conversions between 0xRRGGBB integers and float colour
 * components in 0..1.
 *
 * Packing truncates c * 255 towards zero (no clamping: components are
 * expected in 0..1); unpacking multiplies each byte by the single-precision
 * constant 0.003921569. */
#ifndef QUIB_COLOUR_H
#define QUIB_COLOUR_H

/* 0xRRGGBB to three floats. */
void long_rgb_to_floats(long packed, float *r, float *g, float *b);
/* 0xRRGGBB to four floats (alpha 1) in rgba[0..3]. */
void long_rgb_to_floatv(long packed, float *rgba);
/* Three floats to 0xRRGGBB. */
long rgb_floats_to_long(float r, float g, float b);
/* rgb[0..2] to 0xRRGGBB. */
long rgb_floatv_to_long(const float *rgb);
/* rgb[0..2] to 0xBBGGRR (blue in the high byte). */
long rgb_floatv_to_long_sgi(const float *rgb);
/* rgb[0..2], already in 0..255, to 0xRRGGBB (truncated). */
long rgb_float255v_to_long(const float *rgb);

#endif
