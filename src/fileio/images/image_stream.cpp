// Decoded images to and from our binary stream (byte_stream.h).
#include "fileio/images/image_stream.h"

#include "fileio/io/byte_stream.h"

// Writes an image as a magic tag, width, height, depth and raw pixels, and reads that layout back,
// refusing sizes that disagree with the bytes present.
static const char kMagic[] = "QBIMAGE1";

std::string encode_image(int width, int height, int depth, const unsigned char *pixels) {
  std::string out;
  ByteWriter w(&out);
  // Leaves out the terminating zero: 9 - 1 = 8 bytes.
  w.bytes(kMagic, sizeof kMagic - 1);
  w.u32((uint32_t)width);
  w.u32((uint32_t)height);
  w.u32((uint32_t)depth);
  w.bytes(pixels, (size_t)width * (size_t)height * (size_t)depth);
  return out;
}

const unsigned char *decode_image(const unsigned char *data, size_t size, int *width, int *height, int *depth,
                                  std::string *error) {
  ByteReader r(data, size);
  uint32_t w = 0, h = 0, d = 0;
  if (r.expect(kMagic) && r.u32(&w) && r.u32(&h) && r.u32(&d)) {
    // With both sides below 2^31 and depth at most 4, the 64-bit product below cannot wrap.
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF || (d != 3 && d != 4)) {
      r.fail("bad image size");
    } else if ((uint64_t)w * h * d != r.left()) {
      r.fail("pixel bytes do not match the size");
    } else {
      *width = (int)w;
      *height = (int)h;
      *depth = (int)d;
      // Points into data, so it lasts no longer than the caller's buffer.
      return data + (size - r.left());
    }
  }
  if (error) *error = r.fault();
  return nullptr;
}
