// A small PNG writer: one IHDR, one zlib-compressed IDAT (filter 0), IEND.
#include "view/png_encode.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>

// Builds a complete PNG file in memory from tightly packed 8-bit RGB rows. png_encode_rgb gathers
// the rows into one buffer, compresses it whole, then appends the signature and chunks through
// put_chunk, which writes its length and CRC high byte first with put32. Nothing reaches the
// output before compression succeeds, so an empty vector means refused input or failed
// compression.
static void put32(std::vector<unsigned char> &out, uint32_t v) {
  out.push_back((unsigned char)(v >> 24));
  out.push_back((unsigned char)(v >> 16));
  out.push_back((unsigned char)(v >> 8));
  out.push_back((unsigned char)v);
}

static void put_chunk(std::vector<unsigned char> &out, const char *type,
                      const unsigned char *data, size_t size) {
  put32(out, (uint32_t)size);
  // Taken after the length is written, because the CRC covers the type and data but not the
  // length.
  size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  if (size) out.insert(out.end(), data, data + size);
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, out.data() + start, (uInt)(out.size() - start));
  put32(out, (uint32_t)crc);
}

std::vector<unsigned char> png_encode_rgb(const unsigned char *rgb, int width, int height,
                                          bool bottom_first) {
  std::vector<unsigned char> out;
  if (!rgb || width <= 0 || height <= 0) return out;
  const size_t row = (size_t)width * 3;
  // Each row gains one leading filter byte: 2 by 3 pixels need (6 + 1) * 3 = 21 bytes.
  std::vector<unsigned char> raw((row + 1) * (size_t)height);
  for (int y = 0; y < height; y++) {
    // With height 3 and bottom_first, output row 0 reads source row 2.
    const int source = bottom_first ? height - 1 - y : y;
    unsigned char *dst = &raw[(row + 1) * (size_t)y];
    dst[0] = 0;  // filter: none
    std::memcpy(dst + 1, rgb + row * (size_t)source, row);
  }
  // Starts as the worst-case size; compress2 replaces it with the actual length, which the IDAT
  // chunk must use instead of packed.size().
  uLongf packed_size = compressBound((uLong)raw.size());
  std::vector<unsigned char> packed(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), (uLong)raw.size(), 6) != Z_OK) return out;

  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.insert(out.end(), signature, signature + 8);
  unsigned char header[13];
  const uint32_t w = (uint32_t)width, h = (uint32_t)height;
  const unsigned char ihdr[13] = {(unsigned char)(w >> 24), (unsigned char)(w >> 16),
                                  (unsigned char)(w >> 8),  (unsigned char)w,
                                  (unsigned char)(h >> 24), (unsigned char)(h >> 16),
                                  (unsigned char)(h >> 8),  (unsigned char)h,
                                  8, 2, 0, 0, 0};  // 8 bits, RGB, deflate, no filter set, no interlace
  std::memcpy(header, ihdr, sizeof header);
  put_chunk(out, "IHDR", header, sizeof header);
  put_chunk(out, "IDAT", packed.data(), packed_size);
  put_chunk(out, "IEND", nullptr, 0);
  return out;
}
