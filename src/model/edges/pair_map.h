// An open-addressing map from an unordered pair of ints to an int, for the
// edge searches over index arrays (meshes, vertex positions). Sized once for
// the number of pairs it will hold; no removal.
#ifndef QUIB_MODEL_PAIR_MAP_H
#define QUIB_MODEL_PAIR_MAP_H

#include <cstdint>
#include <vector>

class PairMap {
 public:
  explicit PairMap(size_t expected) {
    size_t n = 16;
    while (n < expected * 2) n <<= 1;
    keys_.assign(n, kEmpty);
    values_.resize(n);
    mask_ = n - 1;
  }

  // The value stored for the pair (a, b) in either order, or -1.
  int find(int a, int b) const {
    uint64_t k = key(a, b);
    for (size_t i = slot(k);; i = (i + 1) & mask_) {
      if (keys_[i] == k) return values_[i];
      if (keys_[i] == kEmpty) return -1;
    }
  }

  // Stores the value for the pair unless it is present; returns the value
  // that the map holds for it afterwards.
  int insert(int a, int b, int value) {
    uint64_t k = key(a, b);
    for (size_t i = slot(k);; i = (i + 1) & mask_) {
      if (keys_[i] == k) return values_[i];
      if (keys_[i] == kEmpty) {
        keys_[i] = k;
        values_[i] = value;
        if (++count_ * 2 > keys_.size()) grow();
        return value;
      }
    }
  }

 private:
  static constexpr uint64_t kEmpty = ~(uint64_t)0;
  static uint64_t key(int a, int b) {
    uint32_t lo = (uint32_t)(a < b ? a : b), hi = (uint32_t)(a < b ? b : a);
    return ((uint64_t)hi << 32) | lo;
  }
  size_t slot(uint64_t k) const { return (size_t)((k * 0x9E3779B97F4A7C15ull) >> 17) & mask_; }
  void grow() {
    std::vector<uint64_t> keys;
    std::vector<int> values;
    keys.swap(keys_);
    values.swap(values_);
    keys_.assign(keys.size() * 2, kEmpty);
    values_.resize(keys_.size());
    mask_ = keys_.size() - 1;
    for (size_t i = 0; i < keys.size(); i++) {
      if (keys[i] == kEmpty) continue;
      size_t j = slot(keys[i]);
      while (keys_[j] != kEmpty) j = (j + 1) & mask_;
      keys_[j] = keys[i];
      values_[j] = values[i];
    }
  }
  std::vector<uint64_t> keys_;
  std::vector<int> values_;
  size_t mask_ = 0;
  size_t count_ = 0;
};

#endif
