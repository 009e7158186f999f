// Checked reading of binary files held in memory, little-endian or
// big-endian: every read is bounded by the bytes there are, ranges from a
// file's own offsets and counts are checked in 64 bits before anything is
// allocated for them, and names are read within their fields.
#ifndef QUIB_FILEIO_BYTE_READER_H
#define QUIB_FILEIO_BYTE_READER_H

#include <stddef.h>
#include <stdint.h>

#include <cstring>
#include <string>

template <bool BigEndian>
class EndianBytes {
 public:
  EndianBytes(const unsigned char *data, size_t size) : data_(data), size_(size) {}
  size_t size() const { return size_; }
  const unsigned char *data() const { return data_; }

  // Whether `count` records of `record` bytes from `offset` lie inside the
  // bytes; negative values never do.
  bool holds(int64_t offset, int64_t count, int64_t record = 1) const {
    if (offset < 0 || count < 0 || record < 0) return false;
    if ((uint64_t)offset > size_) return false;
    if (record && (uint64_t)count > ((uint64_t)size_ - (uint64_t)offset) / (uint64_t)record) return false;
    return true;
  }

  // Reads at a byte position; outside the bytes they give 0 (callers check
  // ranges with holds() first, this keeps a missed check harmless).
  uint8_t u8(size_t at) const { return at < size_ ? data_[at] : 0; }
  uint16_t u16(size_t at) const { return (uint16_t)bits(at, 2); }
  int16_t i16(size_t at) const { return (int16_t)(uint16_t)bits(at, 2); }
  uint32_t u32(size_t at) const { return bits(at, 4); }
  int32_t i32(size_t at) const { return (int32_t)bits(at, 4); }
  float f32(size_t at) const {
    uint32_t b = bits(at, 4);
    float f;
    std::memcpy(&f, &b, 4);
    return f;
  }
  // The text of a field of `width` bytes, up to its first zero byte.
  std::string fixed_string(size_t at, size_t width) const {
    if (at >= size_) return std::string();
    if (width > size_ - at) width = size_ - at;
    const unsigned char *p = data_ + at;
    const void *zero = std::memchr(p, 0, width);
    size_t n = zero ? (size_t)((const unsigned char *)zero - p) : width;
    return std::string((const char *)p, n);
  }
  // The zero-terminated text at `at` inside [at, end) (end is cut to the
  // bytes there are); *next is past its zero byte, or `end` when none is
  // there.
  std::string terminated_string(size_t at, size_t end, size_t *next) const {
    if (end > size_) end = size_;
    if (at >= end) {
      *next = end;
      return std::string();
    }
    const unsigned char *p = data_ + at;
    const void *zero = std::memchr(p, 0, end - at);
    size_t n = zero ? (size_t)((const unsigned char *)zero - p) : end - at;
    *next = zero ? at + n + 1 : end;
    return std::string((const char *)p, n);
  }

 private:
  uint32_t bits(size_t at, size_t n) const {
    if (at > size_ || size_ - at < n) return 0;
    uint32_t v = 0;
    for (size_t i = 0; i < n; i++) v |= (uint32_t)data_[at + i] << (8 * (BigEndian ? n - 1 - i : i));
    return v;
  }
  const unsigned char *data_;
  size_t size_;
};

using LittleEndianBytes = EndianBytes<false>;
using BigEndianBytes = EndianBytes<true>;

#endif
