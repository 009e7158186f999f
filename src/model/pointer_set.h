// A set of addresses with O(1) insert, erase and lookup: open addressing with
// linear probing and backward-shift deletion (no tombstones), 8 bytes a slot.
// It keeps the live vertices and surfaces, so the handle check can answer
// whether an address that comes back from Tcl still names one.
#ifndef QUIB_MODEL_POINTER_SET_H
#define QUIB_MODEL_POINTER_SET_H

#include <cstddef>
#include <cstdint>
#include <vector>

class PointerSet {
 public:
  void insert(const void *p) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    size_t mask = slots_.size() - 1;
    for (size_t i = hash(p) & mask;; i = (i + 1) & mask) {
      if (slots_[i] == p) return;
      if (!slots_[i]) {
        slots_[i] = p;
        count_++;
        return;
      }
    }
  }

  bool contains(const void *p) const {
    if (!p || slots_.empty()) return false;
    size_t mask = slots_.size() - 1;
    for (size_t i = hash(p) & mask; slots_[i]; i = (i + 1) & mask)
      if (slots_[i] == p) return true;
    return false;
  }

  void erase(const void *p) {
    if (!p || slots_.empty()) return;
    size_t mask = slots_.size() - 1;
    size_t i = hash(p) & mask;
    while (slots_[i] != p) {
      if (!slots_[i]) return;
      i = (i + 1) & mask;
    }
    // Shift later members of the probe run back so lookups never stop early.
    size_t hole = i;
    for (size_t j = (i + 1) & mask; slots_[j]; j = (j + 1) & mask) {
      size_t home = hash(slots_[j]) & mask;
      bool movable = hole <= j ? (home <= hole || home > j) : (home <= hole && home > j);
      if (movable) {
        slots_[hole] = slots_[j];
        hole = j;
      }
    }
    slots_[hole] = nullptr;
    count_--;
  }

  size_t size() const { return count_; }

 private:
  static size_t hash(const void *p) {
    uint64_t x = (uint64_t)(uintptr_t)p;
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    return (size_t)x;
  }

  void grow() {
    std::vector<const void *> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, nullptr);
    count_ = 0;
    for (const void *p : old)
      if (p) insert(p);
  }

  std::vector<const void *> slots_;
  size_t count_ = 0;
};

#endif
