// Windows bitmap files: the file header, an info header of any of the
// known sizes, a colour table or channel masks, then the rows, each padded
// to four bytes, bottom row first (or top row first when the height is
// negative).
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fileio/images/bmp_decoder.h"
#include "fileio/io/file_bytes.h"
#include "fileio/images/image_pixels.h"
#include "quib/image.h"
#include "quib/list.h"
#include "quib/texture_loader.h"

namespace {

enum { BI_RGB = 0, BI_BITFIELDS = 3 };

uint32_t le32(const unsigned char *p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}
uint32_t le16(const unsigned char *p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }

// One colour channel given by a mask, widened to 8 bits.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;

  explicit Channel(uint32_t m) : mask(m) {
    if (!m) return;
    while (!(m & 1)) {
      m >>= 1;
      shift++;
    }
    max = m;  // the mask's bits need not be contiguous; the top value still scales
  }
  unsigned char get(uint32_t pixel) const {
    if (!max) return 0;
    return (unsigned char)(((uint64_t)((pixel & mask) >> shift) * 255 + max / 2) / max);
  }
};

}  // namespace

unsigned char *bmp_decode(const unsigned char *bytes, size_t size, int *width_out, int *height_out,
                          bool *out_of_memory) {
  if (size < 14 + 12 || bytes[0] != 'B' || bytes[1] != 'M') return nullptr;
  uint32_t pixel_offset = le32(bytes + 10);
  const unsigned char *info = bytes + 14;
  uint32_t info_size = le32(info);
  if (info_size < 12 || info_size > size - 14) return nullptr;
  long long width, height;
  int bits;
  uint32_t compression = BI_RGB, colours_used = 0;
  size_t palette_entry = 4;
  if (info_size == 12) {  // the old core header
    width = le16(info + 4);
    height = le16(info + 6);
    bits = (int)le16(info + 10);
    palette_entry = 3;
  } else {
    if (info_size < 40) return nullptr;
    width = (int32_t)le32(info + 4);
    height = (int32_t)le32(info + 8);
    bits = (int)le16(info + 14);
    compression = le32(info + 16);
    colours_used = le32(info + 32);
  }
  bool top_down = height < 0;
  if (top_down) height = -height;
  if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX) return nullptr;

  // Channel masks: inside headers of 52 bytes and more, else just after the
  // 40-byte header.
  uint32_t masks[3];
  size_t table_pos = 14 + info_size;
  if (compression == BI_BITFIELDS) {
    if (bits != 16 && bits != 32) return nullptr;
    size_t at = info_size >= 52 ? 14 + 40 : 14 + info_size;
    if (at + 12 > size) return nullptr;
    for (int i = 0; i < 3; i++) masks[i] = le32(bytes + at + 4 * i);
    if (info_size < 52) table_pos += 12;
  } else if (compression == BI_RGB) {
    if (bits == 16) {
      masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
    } else {
      masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    }
  } else {
    return nullptr;  // run-length and embedded JPEG/PNG bitmaps
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return nullptr;

  // The colour table of the indexed depths.
  std::vector<unsigned char> palette;  // RGB triples
  if (bits <= 8) {
    size_t count = colours_used ? colours_used : (size_t)1 << bits;
    if (count > 256 || table_pos > size || count * palette_entry > size - table_pos)
      return nullptr;
    for (size_t i = 0; i < count; i++) {
      const unsigned char *e = bytes + table_pos + i * palette_entry;
      palette.insert(palette.end(), {e[2], e[1], e[0]});
    }
  }

  unsigned long long stride = ((unsigned long long)width * bits + 31) / 32 * 4;
  if (pixel_offset > size || stride * (unsigned long long)height > size - pixel_offset)
    return nullptr;  // the rows are not all in the file
  unsigned char *out = qb_image_alloc_pixels((int)width, (int)height, 3);
  if (!out) {
    if (out_of_memory) *out_of_memory = true;
    return nullptr;
  }

  const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
  const size_t colours = palette.size() / 3;
  for (long long r = 0; r < height; r++) {
    const unsigned char *row = bytes + pixel_offset + stride * (unsigned long long)r;
    long long out_row = top_down ? height - 1 - r : r;
    unsigned char *dst = out + (size_t)out_row * (size_t)width * 3;
    for (long long x = 0; x < width; x++, dst += 3) {
      if (bits <= 8) {
        size_t bit = (size_t)x * bits;
        unsigned index = row[bit / 8] >> (8 - bits - bit % 8) & ((1u << bits) - 1);
        if (index >= colours) {
          myfree(out);
          return nullptr;
        }
        std::memcpy(dst, &palette[index * 3], 3);
      } else if (bits == 24) {
        const unsigned char *p = row + x * 3;
        dst[0] = p[2], dst[1] = p[1], dst[2] = p[0];
      } else {
        uint32_t pixel = bits == 16 ? le16(row + x * 2) : le32(row + x * 4);
        dst[0] = red.get(pixel), dst[1] = green.get(pixel), dst[2] = blue.get(pixel);
      }
    }
  }
  *width_out = (int)width;
  *height_out = (int)height;
  return out;
}

QBImage *BMPImageLoad(const char *file_name) {
  std::vector<unsigned char> bytes = read_file_bytes(file_name);
  int width = 0, height = 0;
  bool out_of_memory = false;
  unsigned char *pixels = bmp_decode(bytes.data(), bytes.size(), &width, &height, &out_of_memory);
  if (!pixels) {
    std::fprintf(stderr, out_of_memory ? "out of memory allocating bitmap data\n" : "error opening bmp file\n");
    return nullptr;
  }
  QBImage *image = new_qbimage(file_name);
  if (!image) {
    std::fprintf(stderr, "Out of memory!\n");
    myfree(pixels);
    return nullptr;
  }
  qb_image_set_dim(image, width, height, 3);
  qb_image_set_data(image, pixels);
  return image;
}
