// Finishing a bake: the box-filter resampler that reduces supersampled
// images (and fits a result to a diffuse texture's size), the modulation
// with that texture, and the TGA writer.
#include <stdio.h>
#include <string.h>

#include <algorithm>

#include "texbake.h"

// Destination pixel i averages the source block that ends where its own
// block would begin ([x - f, x) with x = i * f), so pixel 0 takes source
// column (row) 0 alone: the whole image sits one destination pixel to the
// right of (above) the source. Files made so far look this way; kept.
void zalrtt_resample_image(const unsigned char *source, unsigned char *destination,
                           int sw, int sh, int sc, int dw, int dh, int dc) {
  if ((sc != 3 && sc != 4) || (dc != 3 && dc != 4)) return;
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  const float fx = (float)sw / (float)dw;
  const float fy = (float)sh / (float)dh;
  const int channels = std::min(sc, dc);
  float y = 0;
  for (int j = 0; j < dh; j++, y += fy) {
    const float row_start = std::max(0.0f, y - fy), row_end = std::min((float)sh, y);
    float x = 0;
    for (int i = 0; i < dw; i++, x += fx) {
      const float col_start = std::max(0.0f, x - fx), col_end = std::min((float)sw, x);
      long sum[4] = {0, 0, 0, 0};
      long samples = 0;
      for (float sy = row_start;; sy += 1) {
        const int r = std::min((int)sy, sh - 1);
        const unsigned char *row = source + (size_t)r * sw * sc;
        for (float sx = col_start;; sx += 1) {
          const unsigned char *p = row + (size_t)std::min((int)sx, sw - 1) * sc;
          for (int c = 0; c < channels; c++) sum[c] += p[c];
          samples++;
          if (!(sx + 1 < col_end)) break;
        }
        if (!(sy + 1 < row_end)) break;
      }
      unsigned char *d = destination + ((size_t)j * dw + i) * dc;
      for (int c = 0; c < channels; c++) d[c] = (unsigned char)(sum[c] / samples);
    }
  }
}

void zalrtt_modulate_image(const unsigned char *texture, unsigned char *image, int width,
                           int height, int tc, int ic) {
  const int channels = std::min(tc, ic);
  const size_t n = (size_t)width * height;
  for (size_t p = 0; p < n; p++) {
    const unsigned char *t = texture + p * tc;
    unsigned char *m = image + p * ic;
    for (int c = 0; c < channels; c++) m[c] = (unsigned char)(t[c] * m[c] / 255);
  }
}

int zalrtt_write_tga(const char *file_name, const unsigned char *pixels, int width, int height,
                     int channels, int stride, std::string *reason) {
  if (channels != 3 && channels != 4) {
    display_message("Unsupported file type %s.", file_name);
    if (reason) *reason = "unsupported pixel format";
    return -1;
  }
  qb_save_t *save = qb_save_open(file_name);
  if (!save) {
    display_message("Could not write to file %s.", file_name);
    if (reason) *reason = qb_save_error();
    return -2;
  }
  FILE *f = qb_save_stream(save);
  unsigned char header[18] = {0};
  header[2] = 2;  // uncompressed true colour
  header[12] = (unsigned char)(width & 0xff);
  header[13] = (unsigned char)((width >> 8) & 0xff);
  header[14] = (unsigned char)(height & 0xff);
  header[15] = (unsigned char)((height >> 8) & 0xff);
  header[16] = (unsigned char)(8 * channels);
  bool ok = fwrite(header, 1, sizeof header, f) == sizeof header;
  // One row at a time, in file order (blue, green, red, alpha).
  std::vector<unsigned char> row((size_t)width * channels);
  for (int y = 0; ok && y < height; y++) {
    const unsigned char *p = pixels + (size_t)y * width * stride;
    unsigned char *o = row.data();
    for (int x = 0; x < width; x++, p += stride, o += channels) {
      o[0] = p[2];
      o[1] = p[1];
      o[2] = p[0];
      if (channels == 4) o[3] = p[3];
    }
    ok = fwrite(row.data(), 1, row.size(), f) == row.size();
  }
  if (!ok) {
    if (reason) *reason = "the file could not be written";
    qb_save_cancel(save);
    display_message("Could not write to file %s.", file_name);
    return -2;
  }
  if (!qb_save_commit(save)) {
    if (reason) *reason = qb_save_error();
    display_message("Could not write to file %s.", file_name);
    return -2;
  }
  return 0;
}
