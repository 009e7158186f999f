// Little-endian binary streams: a writer that appends to a byte string and a
// checked reader that never reads past the end, bounds every string and
// checks every count against the bytes left before anything is allocated.
// The reader process hands its results back in this form.
#ifndef QUIB_FILEIO_BYTE_STREAM_H
#define QUIB_FILEIO_BYTE_STREAM_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

// Arrays go through in one copy where the host's order is the stream's.
inline bool host_is_little_endian() {
  const uint32_t one = 1;
  unsigned char first;
  std::memcpy(&first, &one, 1);
  return first == 1;
}

// A writer appends to a string, fills a block of memory given (never past
// its end: what does not fit is counted and dropped), or only counts.
class ByteWriter {
 public:
  explicit ByteWriter(std::string *out) : out_(out) {}
  ByteWriter(unsigned char *block, size_t capacity) : block_(block), capacity_(capacity) {}
  ByteWriter() = default;
  // Bytes written (or counted) so far.
  size_t size() const { return out_ ? out_->size() : size_; }
  // True for a writer that only counts.
  bool counting() const { return !out_ && !block_; }
  // Counts `size` bytes without their values (a counting writer only).
  void skip(size_t size) {
    if (counting()) size_ += size;
  }
  // False when a block was given and the bytes did not all fit.
  bool fitted() const { return out_ || !block_ || size_ <= capacity_; }
  void bytes(const void *data, size_t size) {
    if (out_) {
      out_->append(static_cast<const char *>(data), size);
      return;
    }
    if (block_ && size && size_ <= capacity_ && size <= capacity_ - size_) std::memcpy(block_ + size_, data, size);
    size_ += size;
  }
  void u8(uint8_t v) { out_->push_back((char)v); }
  void u32(uint32_t v) {
    unsigned char b[4] = {(unsigned char)v, (unsigned char)(v >> 8), (unsigned char)(v >> 16), (unsigned char)(v >> 24)};
    bytes(b, 4);
  }
  void u64(uint64_t v) {
    u32((uint32_t)v);
    u32((uint32_t)(v >> 32));
  }
  void f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    u32(bits);
  }
  void floats(const float *v, size_t n) {
    if (host_is_little_endian()) {
      bytes(v, n * 4);
      return;
    }
    for (size_t i = 0; i < n; i++) f32(v[i]);
  }
  void u32s(const uint32_t *v, size_t n) {
    if (host_is_little_endian()) {
      bytes(v, n * 4);
      return;
    }
    for (size_t i = 0; i < n; i++) u32(v[i]);
  }
  // A length and the bytes, without a terminating zero.
  void text(const char *s, size_t max_size) {
    size_t n = s ? strnlen(s, max_size) : 0;
    u32((uint32_t)n);
    bytes(s, n);
  }
  void text(const std::string &s) {
    u32((uint32_t)s.size());
    bytes(s.data(), s.size());
  }
  // A text followed by zero bytes up to a multiple of four, so that what
  // follows stays aligned.
  void text_aligned(const char *s, size_t max_size) {
    size_t n = s ? strnlen(s, max_size) : 0;
    text(s, max_size);
    static const char zeros[4] = {0, 0, 0, 0};
    bytes(zeros, (4 - n % 4) % 4);
  }

 private:
  std::string *out_ = nullptr;
  unsigned char *block_ = nullptr;
  size_t capacity_ = 0;
  size_t size_ = 0;
};

// Every read returns false once the stream is exhausted or a value is out of
// the range asked for; the first fault is kept for the message.
class ByteReader {
 public:
  ByteReader(const unsigned char *data, size_t size) : data_(data), size_(size) {}
  size_t left() const { return size_ - pos_; }
  bool at_end() const { return pos_ == size_; }
  const std::string &fault() const { return fault_; }
  bool fail(const std::string &what) {
    if (fault_.empty()) fault_ = what + " (at byte " + std::to_string(pos_) + ")";
    pos_ = size_;
    return false;
  }
  bool bytes(void *out, size_t n) {
    if (left() < n) return fail("ends early");
    if (n == 0) return true;  // an empty array may have no storage at all
    std::memcpy(out, data_ + pos_, n);
    pos_ += n;
    return true;
  }
  bool skip(size_t n) {
    if (left() < n) return fail("ends early");
    pos_ += n;
    return true;
  }
  bool u8(uint8_t *v) { return bytes(v, 1); }
  bool u32(uint32_t *v) {
    unsigned char b[4] = {0, 0, 0, 0};
    if (!bytes(b, 4)) return false;
    *v = (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
    return true;
  }
  bool u64(uint64_t *v) {
    uint32_t lo, hi;
    if (!u32(&lo) || !u32(&hi)) return false;
    *v = (uint64_t)hi << 32 | lo;
    return true;
  }
  bool f32(float *v) {
    uint32_t bits;
    if (!u32(&bits)) return false;
    std::memcpy(v, &bits, 4);
    return true;
  }
  bool floats(float *v, size_t n) {
    if (host_is_little_endian()) {
      if (left() / 4 < n) return fail("ends early");
      return bytes(v, n * 4);
    }
    for (size_t i = 0; i < n; i++)
      if (!f32(&v[i])) return false;
    return true;
  }
  bool u32s(uint32_t *v, size_t n) {
    if (host_is_little_endian()) {
      if (left() / 4 < n) return fail("ends early");
      return bytes(v, n * 4);
    }
    for (size_t i = 0; i < n; i++)
      if (!u32(&v[i])) return false;
    return true;
  }
  // A count of items of at least `item_bytes` each that must fit in what is
  // left, and at most `max`; `what` names it in the fault.
  bool count(uint32_t *n, size_t item_bytes, const char *what, uint32_t max = UINT32_MAX) {
    if (!u32(n)) return false;
    if (*n > max) return fail(std::string(what) + " " + std::to_string(*n) + " is too many");
    if (item_bytes && *n > left() / item_bytes) return fail(std::string(what) + " " + std::to_string(*n) + " exceeds the data");
    return true;
  }
  // A text of at most `max_size` bytes (no zero bytes inside).
  bool text(std::string *s, size_t max_size) {
    uint32_t n;
    if (!count(&n, 1, "text length")) return false;
    if (n > max_size) return fail("text of " + std::to_string(n) + " bytes is too long");
    s->assign(reinterpret_cast<const char *>(data_ + pos_), n);
    pos_ += n;
    if (s->find('\0') != std::string::npos) return fail("text holds a zero byte");
    return true;
  }
  // A text written by text_aligned: its zero padding is checked and passed.
  bool text_aligned(std::string *s, size_t max_size) {
    if (!text(s, max_size)) return false;
    const size_t pad = (4 - s->size() % 4) % 4;
    if (left() < pad) return fail("ends early");
    for (size_t i = 0; i < pad; i++)
      if (data_[pos_ + i] != 0) return fail("bad text padding");
    pos_ += pad;
    return true;
  }
  // The bytes at the reading place, and where that is.
  const unsigned char *here() const { return data_ + pos_; }
  size_t position() const { return pos_; }
  bool expect(const char *magic) {
    size_t n = std::strlen(magic);
    if (left() < n || std::memcmp(data_ + pos_, magic, n) != 0) return fail("wrong header");
    pos_ += n;
    return true;
  }

 private:
  const unsigned char *data_;
  size_t size_;
  size_t pos_ = 0;
  std::string fault_;
};

#endif
