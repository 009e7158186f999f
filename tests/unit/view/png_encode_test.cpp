/*
 * Checks the RGB encoder by decoding its output without a PNG library: read_png walks the chunks,
 * joins the compressed data, inflates it with zlib and returns the raw rows, with the image's size
 * coming back through its two pointers. The tests then compare those rows with bytes written out
 * by hand. Input with no pixels must give an empty vector.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "view/png_encode.h"

namespace {

// PNG stores its integers high byte first. The casts come before the shifts because a byte of 0x80
// or more, promoted to int, would be shifted into the sign bit.
uint32_t be32(const unsigned char *p) {
  return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// Walks the chunks, checks every CRC, and returns the inflated image data.
std::vector<unsigned char> read_png(const std::vector<unsigned char> &png, uint32_t *w,
                                    uint32_t *h) {
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_EQ(std::memcmp(png.data(), signature, 8), 0);
  std::vector<unsigned char> idat;
  size_t at = 8;
  bool ended = false;
  while (at + 12 <= png.size()) {
    uint32_t size = be32(&png[at]);
    const unsigned char *type = &png[at + 4];
    // The CRC covers the type and the data but not the length field, hence 4 + size.
    uLong crc = crc32(crc32(0L, Z_NULL, 0), type, 4 + size);
    EXPECT_EQ(crc, be32(&png[at + 8 + size])) << std::string((const char *)type, 4);
    if (!std::memcmp(type, "IHDR", 4)) {
      *w = be32(type + 4);
      *h = be32(type + 8);
      EXPECT_EQ(type[12], 8);  // bit depth
      EXPECT_EQ(type[13], 2);  // RGB
    } else if (!std::memcmp(type, "IDAT", 4)) {
      idat.insert(idat.end(), type + 4, type + 4 + size);
    } else if (!std::memcmp(type, "IEND", 4)) {
      ended = true;
    }
    at += 12 + size;
  }
  EXPECT_TRUE(ended);
  EXPECT_EQ(at, png.size());
  // Each row has a filter byte ahead of its pixels: 3 by 2 pixels take (3 * 3 + 1) * 2 = 20 bytes.
  std::vector<unsigned char> raw((size_t)(*w * 3 + 1) * *h);
  uLongf raw_size = raw.size();
  EXPECT_EQ(uncompress(raw.data(), &raw_size, idat.data(), idat.size()), Z_OK);
  EXPECT_EQ(raw_size, raw.size());
  return raw;
}

// GL reads rows bottom first; the PNG holds them top first.
TEST(PngEncode, RowsComeOutTopFirst) {
  const int w = 3, h = 2;
  const unsigned char rgb[w * h * 3] = {1, 2, 3, 4, 5, 6, 7, 8, 9,  // bottom row
                                        10, 11, 12, 13, 14, 15, 16, 17, 18};
  std::vector<unsigned char> png = png_encode_rgb(rgb, w, h, true);
  ASSERT_FALSE(png.empty());
  uint32_t pw = 0, ph = 0;
  std::vector<unsigned char> raw = read_png(png, &pw, &ph);
  EXPECT_EQ(pw, 3u);
  EXPECT_EQ(ph, 2u);
  const unsigned char want[] = {0, 10, 11, 12, 13, 14, 15, 16, 17, 18,
                                0, 1,  2,  3,  4,  5,  6,  7,  8,  9};
  EXPECT_EQ(std::vector<unsigned char>(want, want + sizeof want), raw);
  // Top first input stays in order.
  raw = read_png(png_encode_rgb(rgb, w, h, false), &pw, &ph);
  // Byte 0 is the row's filter type, so the first pixel starts at 1.
  EXPECT_EQ(raw[1], 1);
}

TEST(PngEncode, EmptyImagesAreRefused) {
  const unsigned char px[3] = {0, 0, 0};
  EXPECT_TRUE(png_encode_rgb(px, 0, 1, true).empty());
  EXPECT_TRUE(png_encode_rgb(px, 1, -1, true).empty());
  EXPECT_TRUE(png_encode_rgb(nullptr, 1, 1, true).empty());
}

}  // namespace
