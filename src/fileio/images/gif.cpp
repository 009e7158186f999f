// GIF files: a decoder of our own for the 87a and 89a formats (header,
// screen descriptor, colour tables, extensions, interlaced or sequential
// images packed by variable-length LZW), and the loader built on it.
//
// Everything that comes from the file is checked before it is used: the
// LZW code size, every code against the table, every colour index against
// the colour table and every image size before its pixels are allocated.
// A malformed file gives no frames, never a partial read past a buffer.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "fileio/images/gif_decoder.h"
#include "fileio/io/file_bytes.h"
#include "fileio/images/image_pixels.h"
#include "quib/image.h"
#include "quib/list.h"
#include "quib/messages.h"
#include "quib/texture_loader.h"

namespace {

constexpr int kMaxCodeBits = 12;
constexpr int kTableSize = 1 << kMaxCodeBits;

struct ByteReader {
  const unsigned char *bytes;
  size_t size;
  size_t pos = 0;

  bool read(void *out, size_t n) {
    if (size - pos < n) return false;
    std::memcpy(out, bytes + pos, n);
    pos += n;
    return true;
  }
  int byte() { return pos < size ? bytes[pos++] : -1; }
};

struct ColourTable {
  unsigned char rgb[256][3];
  int count = 0;
};

unsigned le16(const unsigned char *p) { return (unsigned)p[0] | (unsigned)p[1] << 8; }

void fault(const char *text) { std::printf("%s\n", text); }

bool gif_ReadColorMap(ByteReader &in, int count, ColourTable &table) {
  table.count = count;
  if (!in.read(table.rgb, (size_t)count * 3)) {
    fault("gif_ReadColorMap: bad colormap");
    return false;
  }
  return true;
}

// The data sub-blocks of one image or extension, joined. False when the file
// ends before the empty block that closes them.
bool gif_GetDataBlocks(ByteReader &in, std::vector<unsigned char> *out) {
  for (;;) {
    int count = in.byte();
    if (count < 0) return false;
    if (count == 0) return true;
    if (in.size - in.pos < (size_t)count) return false;
    if (out) out->insert(out->end(), in.bytes + in.pos, in.bytes + in.pos + count);
    in.pos += (size_t)count;
  }
}

// Reads an extension after its label; a graphic control extension with its
// transparency flag set gives the transparent index of the next image.
bool gif_read_extension(ByteReader &in, int label, int *transparent) {
  std::vector<unsigned char> data;
  if (!gif_GetDataBlocks(in, label == 0xF9 ? &data : nullptr)) {
    fault("divepic_read_gif: EOF inside an extension");
    return false;
  }
  if (label == 0xF9 && data.size() >= 4 && (data[0] & 1)) *transparent = data[3];
  return true;
}

// Codes are packed least significant bit first across the joined data.
struct CodeReader {
  const std::vector<unsigned char> &data;
  size_t bit = 0;

  bool get(int width, int *code) {
    if (bit + (size_t)width > data.size() * 8) return false;
    int value = 0;
    for (int i = 0; i < width; i++, bit++)
      if (data[bit >> 3] >> (bit & 7) & 1) value |= 1 << i;
    *code = value;
    return true;
  }
};

// Decodes the colour indices of one image into `indices` (at most `wanted`
// of them, each checked against the colour table).
bool gif_LWZReadBytes(const std::vector<unsigned char> &data, int code_size, int colours,
                      size_t wanted, std::vector<unsigned char> &indices) {
  const int clear = 1 << code_size, end = clear + 1;
  static uint16_t prefix[kTableSize];
  static uint16_t suffix[kTableSize];
  static uint16_t stack[kTableSize + 1];
  int width = code_size + 1, next = clear + 2, old = -1, first = 0;
  bool warned_extra = false;
  CodeReader codes{data};

  auto emit = [&](int index) {
    if (index >= colours) {
      std::printf("gif_ReadImage: colour index %d outside the colour table of %d\n", index,
                  colours);
      return false;
    }
    if (indices.size() < wanted) {
      indices.push_back((unsigned char)index);
    } else if (!warned_extra) {
      fault("gif_ReadImage: too much input data, ignoring extra...");
      warned_extra = true;
    }
    return true;
  };

  for (;;) {
    int code;
    if (!codes.get(width, &code)) {
      if (indices.size() < wanted) {
        fault("gif_GetCode: ran off the end of my bits");
        return false;
      }
      fault("gif_LWZReadBytes: missing EOD in data stream (common occurence)");
      return true;
    }
    if (code == clear) {
      width = code_size + 1;
      next = clear + 2;
      old = -1;
      continue;
    }
    if (code == end) return true;
    if (old < 0) {
      // The first code after a clear must stand for one colour.
      if (code > clear) {
        fault("circular table entry BIG ERROR");
        return false;
      }
      if (!emit(code)) return false;
      old = first = code;
      continue;
    }
    if (code > next || (code == next && next >= kTableSize)) {
      fault("circular table entry BIG ERROR");
      return false;
    }
    int in_code = code, depth = 0;
    if (code == next) {  // the string of `old` plus its own first colour
      stack[depth++] = (uint16_t)first;
      code = old;
    }
    // Every entry's prefix is an older entry, so the walk ends; the bound
    // guards the stack all the same.
    while (code > end) {
      if (depth >= kTableSize) {
        fault("circular table entry BIG ERROR");
        return false;
      }
      stack[depth++] = suffix[code];
      code = prefix[code];
    }
    first = code;
    stack[depth++] = (uint16_t)code;
    while (depth > 0)
      if (!emit(stack[--depth])) return false;
    if (next < kTableSize) {
      prefix[next] = (uint16_t)old;
      suffix[next] = (uint16_t)first;
      next++;
      if (next == 1 << width && width < kMaxCodeBits) width++;
    }
    old = in_code;
  }
}

// Reads one image after its descriptor and makes its frame.
bool gif_ReadImage(ByteReader &in, int width, int height, const ColourTable &table,
                   bool interlaced, int transparent, GifFrame *frame) {
  int code_size = in.byte();
  if (code_size < 0) {
    fault("gif_ReadImage: EOF on image data");
    return false;
  }
  // With 12-bit codes at most, the first code width is at most 12 too.
  if (code_size < 1 || code_size > kMaxCodeBits - 1) {
    std::printf("gif_ReadImage: bad code size %d\n", code_size);
    return false;
  }
  std::vector<unsigned char> data;
  if (!gif_GetDataBlocks(in, &data)) {
    fault("gif_ReadImage: EOF on image data");
    return false;
  }
  int depth = transparent >= 0 ? 4 : 3;
  if (width <= 0 || height <= 0 || (long long)width * height * depth > INT_MAX) {
    fault("gif_ReadImage: Not enough memory to create Dive pic");
    return false;
  }
  size_t wanted = (size_t)width * (size_t)height;
  std::vector<unsigned char> indices;
  if (!gif_LWZReadBytes(data, code_size, table.count, wanted, indices)) return false;
  if (indices.size() < wanted) {
    fault("gif_ReadImage: error reading image");
    return false;
  }
  unsigned char *pixels = qb_image_alloc_pixels(width, height, depth);
  if (!pixels) {
    fault("gif_ReadImage: Not enough memory to create Dive pic");
    return false;
  }
  // File rows come top first, interlaced in four passes; frame rows are
  // stored bottom row first.
  static const int pass_start[4] = {0, 4, 2, 1}, pass_step[4] = {8, 8, 4, 2};
  int pass = 0, row = 0;
  for (int r = 0; r < height; r++) {
    int file_row = r;
    if (interlaced) {
      while (row >= height) {
        pass++;
        row = pass_start[pass];
      }
      file_row = row;
      row += pass_step[pass];
    }
    const unsigned char *src = &indices[(size_t)r * (size_t)width];
    unsigned char *dst = pixels + (size_t)(height - 1 - file_row) * (size_t)width * depth;
    for (int x = 0; x < width; x++, dst += depth) {
      std::memcpy(dst, table.rgb[src[x]], 3);
      if (depth == 4) dst[3] = src[x] == transparent ? 0 : 255;
    }
  }
  frame->width = width;
  frame->height = height;
  frame->depth = depth;
  frame->pixels = pixels;
  return true;
}

GifFrame *fail(std::vector<GifFrame> &frames, int *frame_count) {
  for (GifFrame &f : frames) myfree(f.pixels);
  *frame_count = 0;
  return nullptr;
}

}  // namespace

GifFrame *gif_decode(const unsigned char *bytes, size_t size, const char *name,
                     int *frame_count) {
  ByteReader in{bytes, size};
  std::vector<GifFrame> frames;
  *frame_count = 0;
  unsigned char header[6];
  if (!in.read(header, 6)) {
    fault("divepic_read_gif: error reading magic number");
    return nullptr;
  }
  if (std::memcmp(header, "GIF", 3) != 0) {
    std::printf("divepic_read_gif: not a GIF file %s\n", name);
    return nullptr;
  }
  if (std::memcmp(header + 3, "87a", 3) != 0 && std::memcmp(header + 3, "89a", 3) != 0) {
    fault("divepic_read_gif: bad version number, not '87a' or '89a'");
    return nullptr;
  }
  unsigned char screen[7];
  if (!in.read(screen, 7)) {
    fault("divepic_read_gif: failed to read screen descriptor");
    return nullptr;
  }
  ColourTable global;
  if ((screen[4] & 0x80) && !gif_ReadColorMap(in, 2 << (screen[4] & 7), global)) {
    fault("divepic_read_gif: error reading global colormap");
    return nullptr;
  }
  int transparent = -1;
  for (;;) {
    int c = in.byte();
    if (c < 0) {
      fault("divepic_read_gif: EOF on image data");
      return fail(frames, frame_count);
    }
    if (c == ';') break;
    if (c == '!') {
      int label = in.byte();
      if (label < 0) {
        fault("divepic_read_gif: EOF on extention function code");
        return fail(frames, frame_count);
      }
      if (!gif_read_extension(in, label, &transparent)) return fail(frames, frame_count);
      continue;
    }
    if (c != ',') {
      std::printf("divepic_read_gif: bogus character 0x%02x, ignoring\n", c);
      continue;
    }
    unsigned char desc[9];
    if (!in.read(desc, 9)) {
      fault("divepic_read_gif: couldn't read left/top/width/height");
      return fail(frames, frame_count);
    }
    ColourTable local;
    const ColourTable *table = &global;
    if (desc[8] & 0x80) {
      if (!gif_ReadColorMap(in, 2 << (desc[8] & 7), local)) {
        fault("divepic_read_gif: error reading local colormap");
        return fail(frames, frame_count);
      }
      table = &local;
    }
    GifFrame frame;
    if (!gif_ReadImage(in, (int)le16(desc + 4), (int)le16(desc + 6), *table,
                       (desc[8] & 0x40) != 0, transparent, &frame))
      return fail(frames, frame_count);
    frames.push_back(frame);
    transparent = -1;  // a graphic control extension covers one image
  }
  if (frames.empty()) return nullptr;
  GifFrame *out = (GifFrame *)myalloc((int)(frames.size() * sizeof(GifFrame)));
  if (!out) {
    fault("divepic_read_gif: No more memory!");
    return fail(frames, frame_count);
  }
  std::memcpy(out, frames.data(), frames.size() * sizeof(GifFrame));
  *frame_count = (int)frames.size();
  return out;
}

GifFrame *divepic_read_gif(const char *file_name, int *frame_count) {
  *frame_count = 0;
  std::vector<unsigned char> bytes = read_file_bytes(file_name);
  return gif_decode(bytes.data(), bytes.size(), file_name, frame_count);
}

void gif_free_frames(GifFrame *frames, int frame_count) {
  if (!frames) return;
  for (int i = 0; i < frame_count; i++) myfree(frames[i].pixels);
  myfree(frames);
}

QBImage *GIFImageLoad(const char *file_name) {
  int count = 0;
  GifFrame *frames = divepic_read_gif(file_name, &count);
  if (!frames) {
    message_dialog("gif load failed - %s", file_name);
    return nullptr;
  }
  QBImage *image = new_qbimage(file_name);
  if (!image) {
    fault("gifimg_init: No more memory!");
    gif_free_frames(frames, count);
    return nullptr;
  }
  qb_image_set_dim(image, frames[0].width, frames[0].height, frames[0].depth);
  qb_image_set_data(image, frames[0].pixels);
  frames[0].pixels = nullptr;  // the image owns them now
  gif_free_frames(frames, count);
  return image;
}
