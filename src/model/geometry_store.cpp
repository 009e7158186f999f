// Record stores: chunks of records of one kind, handed out in address
// order, found again from any address through a two-level page map. A freed
// record is one bit in its chunk's free set, and free records are handed
// out again lowest address first, chunk by chunk: a big build after big
// frees writes its records in address order (as into a fresh chunk) instead
// of following a list through records scattered by the frees, a cache miss
// for each; and freeing a record without a live mark never touches it.
//
// Memory: chunks below 2 MB come from a pool of 2 MB regions and go back to
// it (they are reused, not returned to the system); chunks of 2 MB and more
// are mapped on their own, aligned for huge pages; when their store is
// emptied they are kept for the next big build up to 1 GB (the first touch
// of fresh pages costs more than filling them) and unmapped beyond that or
// on geom_trim. Under the address sanitizer chunks are heap blocks (so
// the leak checker sees what records point to), freed records are poisoned
// and kept out of reuse for a while, so a stale record pointer is caught.
#include "model/geometry_store.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "model/parallel.h"
#include "quib/object.h"
#include "quib/vertex.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUIB_STORE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUIB_STORE_ASAN 1
#endif
#endif

#ifdef QUIB_STORE_ASAN
#include <sanitizer/asan_interface.h>
#define STORE_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define STORE_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define STORE_POISON(p, n) ((void)(p), (void)(n))
#define STORE_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

// The exported records keep their sizes: a store lays them out back to back.
static_assert(sizeof(Vertex) == 96, "Vertex record size");
static_assert(sizeof(Surface) == 64, "Surface record size");
static_assert(sizeof(SVertex) == 48, "SVertex record size");
static_assert(sizeof(listitem) == 16, "listitem record size");

namespace {

constexpr unsigned kGranuleShift = 16;  // 64 KB: the smallest chunk and its alignment
constexpr size_t kGranule = size_t(1) << kGranuleShift;
constexpr size_t kHuge = size_t(2) << 20;  // chunks this big are mapped alone, on huge pages
constexpr size_t kMaxGrowth = size_t(32) << 20;
constexpr unsigned kLeafBits = 18;
constexpr unsigned kAddressBits = 47;
constexpr size_t kTopSize = size_t(1) << (kAddressBits - kGranuleShift - kLeafBits);
constexpr size_t kLeafSize = size_t(1) << kLeafBits;
#ifdef QUIB_STORE_ASAN
constexpr size_t kQuarantine = 256;  // freed records wait this long before reuse
#endif

struct KindInfo {
  uint32_t size;
  int mark;  // offset of the live mark, -1 for kinds without one
};

// Constant, so that records can be made before any dynamic initialisation.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
constexpr KindInfo kind_info[GEOM_KINDS] = {
    {sizeof(Vertex), (int)offsetof(Vertex, alive)},
    {sizeof(Surface), (int)offsetof(Surface, alive)},
    {sizeof(SVertex), -1},
    {sizeof(listitem), -1},
};
#pragma GCC diagnostic pop

}  // namespace

struct GeomChunk {
  char *base;
  size_t bytes;
  size_t capacity;  // records it holds
  size_t used;      // records handed out from it (in address order)
  GeomStore *store;
  GeomChunk *next;  // the store's chunks of this kind
  uint32_t record;
  uint8_t kind;
  // Its free records (below `used`): one bit each, made at the first free;
  // how many; the word below which no bit is set; and the link of the
  // part's chunks that hold free records.
  uint64_t *free_bits = nullptr;
#ifdef QUIB_STORE_ASAN
  uint64_t *waiting_bits = nullptr;  // its records in the quarantine
#endif
  size_t free = 0;
  size_t free_from = 0;
  GeomChunk *next_free = nullptr;
};
using Chunk = GeomChunk;

struct GeomStore {
  struct Part {
    Chunk *current = nullptr;  // the chunk records are cut from
    Chunk *chunks = nullptr;
    Chunk *free_chunks = nullptr;  // the chunks holding free records
    size_t free_count = 0;         // free records ready for reuse
#ifdef QUIB_STORE_ASAN
    std::deque<char *> quarantine;  // freed, not yet free for reuse
#endif
    size_t live = 0;
    size_t next_bytes = kGranule;
  } part[GEOM_KINDS];
  int holds = 0;     // scopes and objects holding it
  size_t extra = 0;  // weight blocks of its vertices on the heap
  // Blocks kept with the store (its vertices' weights), cut from slabs
  // given back when the store is emptied.
  struct Slab {
    char *base;
    size_t bytes;
  };
  std::vector<Slab> slabs;
  size_t slab_used = 0;  // bytes cut from the last slab
  size_t kept = 0;       // blocks cut and not yet given back
  size_t next_slab = kGranule;
  GeomStore *prev = nullptr, *next = nullptr;  // every store, for the statistics

  size_t live() const {
    size_t n = 0;
    for (const Part &p : part) n += p.live;
    return n;
  }
};

namespace {

// ---- Page map: 64 KB granule -> chunk ----

std::atomic<std::atomic<Chunk *> *> page_top[kTopSize];
std::mutex page_mutex;

Chunk *page_lookup(const void *p) {
  uintptr_t a = (uintptr_t)p;
  if (a >> kAddressBits) return nullptr;
  uintptr_t g = a >> kGranuleShift;
  std::atomic<Chunk *> *leaf = page_top[g >> kLeafBits].load(std::memory_order_acquire);
  if (!leaf) return nullptr;
  return leaf[g & (kLeafSize - 1)].load(std::memory_order_acquire);
}

void page_set(const char *base, size_t bytes, Chunk *chunk) {
  std::lock_guard<std::mutex> lock(page_mutex);
  for (uintptr_t g = (uintptr_t)base >> kGranuleShift, e = ((uintptr_t)base + bytes) >> kGranuleShift; g < e; g++) {
    std::atomic<Chunk *> *leaf = page_top[g >> kLeafBits].load(std::memory_order_relaxed);
    if (!leaf) {
      // A heap block, so that the leak checker follows it.
      leaf = (std::atomic<Chunk *> *)std::calloc(kLeafSize, sizeof(std::atomic<Chunk *>));
      if (!leaf) std::abort();
      page_top[g >> kLeafBits].store(leaf, std::memory_order_release);
    }
    leaf[g & (kLeafSize - 1)].store(chunk, std::memory_order_release);
  }
}

// ---- Chunk memory ----
//
// From the system: mappings aligned for the page map (and for huge pages
// when big); under the address sanitizer heap blocks instead, so the leak
// checker follows the pointers records hold.

#ifdef QUIB_STORE_ASAN
char *system_get(size_t bytes, size_t align, bool) {
  // aligned_alloc wants a whole number of alignments.
  char *p = (char *)std::aligned_alloc(align, (bytes + align - 1) & ~(align - 1));
  if (!p) std::abort();
  return p;
}
void system_put(char *p, size_t) { std::free(p); }
#else
char *system_get(size_t bytes, size_t align, bool huge) {
  size_t span = bytes + align;
  char *raw = (char *)mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) std::abort();
  char *p = (char *)(((uintptr_t)raw + align - 1) & ~(uintptr_t)(align - 1));
  if (p > raw) munmap(raw, (size_t)(p - raw));
  char *end = p + bytes, *raw_end = raw + span;
  if (raw_end > end) munmap(end, (size_t)(raw_end - end));
  if (huge) madvise(p, bytes, MADV_HUGEPAGE);
  return p;
}
void system_put(char *p, size_t bytes) { munmap(p, bytes); }
#endif

std::mutex pool_mutex;
char *pool[5];  // free chunks of 64 KB << k, k = 0..4, linked through their first bytes

int pool_class(size_t bytes) {
  int k = 0;
  while ((kGranule << k) < bytes) k++;
  return k;
}

// Big chunks given back are kept for the next big build, up to a limit:
// the first touch of fresh memory costs more than filling it.
constexpr size_t kCacheLimit = size_t(1) << 30;
struct BigCache {
  std::multimap<size_t, char *> chunks;
  size_t bytes = 0;
};
BigCache &big_cache() {
  static BigCache *c = new BigCache;
  return *c;
}

// A chunk of at least `*bytes`; `*bytes` becomes its size (a kept big chunk
// up to twice as big may be handed out whole).
char *memory_get(size_t *bytes_io) {
  size_t bytes = *bytes_io;
  std::unique_lock<std::mutex> lock(pool_mutex);
  if (bytes >= kHuge) {
    BigCache &c = big_cache();
    auto it = c.chunks.lower_bound(bytes);
    if (it != c.chunks.end() && it->first <= 2 * bytes) {
      char *p = it->second;
      *bytes_io = it->first;
      c.bytes -= it->first;
      c.chunks.erase(it);
      return p;
    }
    lock.unlock();
    return system_get(bytes, kHuge, true);
  }
  int k = pool_class(bytes);
  if (!pool[k]) {
    // Small chunks are cut from 2 MB regions and never go back.
    char *region = system_get(kHuge, kGranule, false);
    for (size_t off = kHuge; off > 0; off -= bytes) {
      *(char **)(region + off - bytes) = pool[k];
      pool[k] = region + off - bytes;
    }
  }
  char *p = pool[k];
  pool[k] = *(char **)p;
  return p;
}

void memory_put(char *p, size_t bytes) {
  std::unique_lock<std::mutex> lock(pool_mutex);
  if (bytes >= kHuge) {
    BigCache &c = big_cache();
    if (c.bytes + bytes <= kCacheLimit) {
      c.chunks.emplace(bytes, p);
      c.bytes += bytes;
      return;
    }
    lock.unlock();
    system_put(p, bytes);
    return;
  }
  int k = pool_class(bytes);
  *(char **)p = pool[k];
  pool[k] = p;
}

// Gives the big chunks kept for reuse back to the system.
void memory_trim() {
  std::lock_guard<std::mutex> lock(pool_mutex);
  BigCache &c = big_cache();
  for (auto &e : c.chunks) system_put(e.second, e.first);
  c.chunks.clear();
  c.bytes = 0;
}

// Big chunks start on a huge page and end on a granule: huge pages cover
// their whole 2 MB stretches, and at most a granule is left unused.
size_t round_chunk(size_t bytes) {
  if (bytes >= kHuge) return (bytes + kGranule - 1) & ~(kGranule - 1);
  size_t b = kGranule;
  while (b < bytes) b <<= 1;
  return b;
}

// ---- Stores ----

std::mutex registry_mutex;
GeomStore *registry = nullptr;

GeomStore &shared_store() {
  static GeomStore *s = [] {
    GeomStore *store = geom_store_new();
    store->holds = 1;  // never goes away
    return store;
  }();
  return *s;
}

thread_local GeomStore *current_store = nullptr;

Chunk *open_chunk(GeomStore *s, GeomKind kind, size_t bytes) {
  GeomStore::Part &part = s->part[kind];
  if (bytes == 0) {
    bytes = part.next_bytes;
    if (part.next_bytes < kMaxGrowth) part.next_bytes *= 2;
  }
  bytes = round_chunk(bytes);
  Chunk *c = new Chunk;
  c->base = memory_get(&bytes);
  c->bytes = bytes;
  c->record = kind_info[kind].size;
  c->capacity = bytes / c->record;
  c->used = 0;
  c->store = s;
  c->kind = (uint8_t)kind;
  c->next = part.chunks;
  part.chunks = c;
  part.current = c;
  STORE_POISON(c->base, bytes);
  page_set(c->base, bytes, c);
  return c;
}

void close_chunk(Chunk *c) {
  std::free(c->free_bits);
#ifdef QUIB_STORE_ASAN
  std::free(c->waiting_bits);
#endif
  page_set(c->base, c->bytes, nullptr);
  STORE_UNPOISON(c->base, c->bytes);
  memory_put(c->base, c->bytes);
  delete c;
}

// Gives the slabs of kept blocks back.
void drop_slabs(GeomStore *s) {
  for (const GeomStore::Slab &slab : s->slabs) memory_put(slab.base, slab.bytes);
  s->slabs.clear();
  s->slab_used = 0;
  s->kept = 0;
}

// Gives every chunk back; the store stays, empty.
void store_empty(GeomStore *s) {
  for (GeomStore::Part &part : s->part) {
    for (Chunk *c = part.chunks; c;) {
      Chunk *next = c->next;
      close_chunk(c);
      c = next;
    }
    size_t next_bytes = part.next_bytes;
    part = GeomStore::Part();
    part.next_bytes = next_bytes;
  }
  s->extra = 0;
  drop_slabs(s);
}

void store_destroy(GeomStore *s) {
  store_empty(s);
  {
    std::lock_guard<std::mutex> lock(registry_mutex);
    if (s->prev) s->prev->next = s->next;
    else registry = s->next;
    if (s->next) s->next->prev = s->prev;
  }
  delete s;
}

void hold(GeomStore *s) { s->holds++; }

void let_go(GeomStore *s) {
  if (--s->holds == 0 && s->live() == 0) store_destroy(s);
}

// The record's bit in one of its chunk's bit sets (none made: 0).
bool bit_of(const uint64_t *bits, const Chunk *c, const char *p) {
  if (!bits) return false;
  const size_t i = (size_t)(p - c->base) / c->record;
  return (bits[i >> 6] >> (i & 63)) & 1;
}

#ifdef QUIB_STORE_ASAN
// Marks the record as waiting in the quarantine, or no longer.
void set_waiting(Chunk *c, const char *p, bool waiting) {
  if (!c->waiting_bits) {
    c->waiting_bits = (uint64_t *)std::calloc((c->capacity + 63) / 64, sizeof(uint64_t));
    if (!c->waiting_bits) std::abort();
  }
  const size_t i = (size_t)(p - c->base) / c->record;
  const uint64_t bit = uint64_t(1) << (i & 63);
  if (waiting) c->waiting_bits[i >> 6] |= bit;
  else c->waiting_bits[i >> 6] &= ~bit;
}
#endif

// Whether the record was freed already (for kinds without a live mark).
bool is_free(const Chunk *c, char *p) {
#ifdef QUIB_STORE_ASAN
  if (bit_of(c->waiting_bits, c, p)) return true;
#endif
  return bit_of(c->free_bits, c, p);
}

// The record becomes free for reuse (its bit set).
void set_free(Chunk *c, char *p) {
  if (!c->free_bits) {
    c->free_bits = (uint64_t *)std::calloc((c->capacity + 63) / 64, sizeof(uint64_t));
    if (!c->free_bits) std::abort();
  }
  const size_t i = (size_t)(p - c->base) / c->record, w = i >> 6;
  const uint64_t bit = uint64_t(1) << (i & 63);
  if (c->free_bits[w] & bit) return;  // already free
  c->free_bits[w] |= bit;
  if (w < c->free_from) c->free_from = w;
  GeomStore::Part &part = c->store->part[c->kind];
  if (c->free++ == 0) {
    c->next_free = part.free_chunks;
    part.free_chunks = c;
  }
  part.free_count++;
}

// A freed record: free for reuse at once, or under the address sanitizer
// after kQuarantine later frees of its kind and store.
void push_free(Chunk *c, char *p) {
#ifdef QUIB_STORE_ASAN
  GeomStore::Part &part = c->store->part[c->kind];
  part.quarantine.push_back(p);
  set_waiting(c, p, true);
  if (part.quarantine.size() <= kQuarantine) return;
  p = part.quarantine.front();
  part.quarantine.pop_front();
  c = page_lookup(p);
  set_waiting(c, p, false);
#endif
  set_free(c, p);
}

// The lowest free record of the first chunk holding any.
char *take_free(GeomStore::Part &part) {
  Chunk *c = part.free_chunks;
  size_t w = c->free_from;
  while (!c->free_bits[w]) w++;
  c->free_from = w;
  const uint64_t bits = c->free_bits[w];
  c->free_bits[w] = bits & (bits - 1);
  char *r = c->base + ((w << 6) + (size_t)__builtin_ctzll(bits)) * c->record;
  if (--c->free == 0) {
    part.free_chunks = c->next_free;
    c->next_free = nullptr;
  }
  part.free_count--;
  return r;
}

// Poisons a freed record except its live mark.
void poison_freed(char *p, const KindInfo &k) {
#ifdef QUIB_STORE_ASAN
  size_t keep_from = k.mark >= 0 ? (size_t)k.mark & ~(size_t)7 : k.size;
  if (keep_from > 0) STORE_POISON(p, keep_from);
  size_t after = k.mark >= 0 ? keep_from + 8 : k.size;
  if (after < k.size) STORE_POISON(p + after, k.size - after);
#else
  (void)p;
  (void)k;
#endif
}

}  // namespace

GeomStore *geom_store_new(void) {
  GeomStore *s = new GeomStore;
  std::lock_guard<std::mutex> lock(registry_mutex);
  s->next = registry;
  if (registry) registry->prev = s;
  registry = s;
  return s;
}

void geom_store_hold(GeomStore *store) { hold(store); }
void geom_store_let_go(GeomStore *store) { let_go(store); }

void *geom_alloc_in(GeomStore *s, GeomKind kind) {
  GeomStore::Part &part = s->part[kind];
  char *r;
  if (part.free_chunks) {
    r = take_free(part);
    STORE_UNPOISON(r, kind_info[kind].size);
  } else {
    Chunk *c = part.current;
    if (!c || c->used == c->capacity) c = open_chunk(s, kind, 0);
    r = c->base + c->used++ * c->record;
    STORE_UNPOISON(r, c->record);
  }
  part.live++;
  return r;
}

GeomStore *geom_current_store(void) { return current_store; }

// ---- Slabs of shared chunks ----

struct GeomSlab {
  GeomShared *shared = nullptr;
  char *next = nullptr, *end = nullptr;
  size_t made = 0;
  bool dry = false;  // the shared chunk is used up
};

namespace {

constexpr size_t kSlabBytes = 64 * 1024;
thread_local GeomSlab slabs[GEOM_KINDS];

}  // namespace

struct GeomSlabAccess {
  // Cuts the next slab; false when the chunk is used up.
  static bool refill(GeomSlab &slab) {
    GeomShared *sh = slab.shared;
    Chunk *c = sh->chunk_;
    if (slab.next != slab.end) leave(slab);
    size_t per = kSlabBytes / c->record;
    size_t start = __atomic_fetch_add(&c->used, per, __ATOMIC_RELAXED);
    if (start >= c->capacity) {
      slab.next = slab.end = nullptr;
      slab.dry = true;
      return false;
    }
    size_t stop = start + per < c->capacity ? start + per : c->capacity;
    slab.next = c->base + start * c->record;
    slab.end = c->base + stop * c->record;
    return true;
  }
  // Hands the unused end of the slab back to the shared chunk.
  static void leave(GeomSlab &slab) {
    if (slab.next == slab.end) return;
    std::lock_guard<std::mutex> lock(slab.shared->mutex_);
    slab.shared->leftovers_.emplace_back(slab.next, slab.end);
    slab.next = slab.end = nullptr;
  }
  static void done(GeomSlab &slab) {
    leave(slab);
    {
      std::lock_guard<std::mutex> lock(slab.shared->mutex_);
      slab.shared->made_ += slab.made;
    }
    slab = GeomSlab();
  }
  static Chunk *&chunk(GeomShared *sh) { return sh->chunk_; }
  static void finish(GeomShared *sh) {
    Chunk *c = sh->chunk_;
    if (c->used > c->capacity) c->used = c->capacity;
    GeomStore::Part &part = sh->store_->part[sh->kind_];
    part.live += sh->made_;
    const KindInfo &k = kind_info[sh->kind_];
    // Slots left at the ends of slabs were never records: free ones now.
    for (auto &range : sh->leftovers_)
      for (char *p = range.first; p < range.second; p += c->record) {
        STORE_UNPOISON(p, k.size);
        if (k.mark >= 0) p[k.mark] = 0;
        set_free(c, p);
        poison_freed(p, k);
      }
    sh->leftovers_.clear();
  }
};

GeomShared::GeomShared(GeomStore *store, GeomKind kind, size_t records) : store_(store), kind_(kind) {
  hold(store);
  chunk_ = open_chunk(store, kind, records * kind_info[kind].size);
}

void GeomShared::finish() {
  if (finished_) return;
  finished_ = true;
  GeomSlabAccess::finish(this);
  let_go(store_);
}

GeomSlabs::GeomSlabs(GeomShared *const *shared, int count) {
  for (int i = 0; i < count; i++) {
    GeomSlab &slab = slabs[shared[i]->kind_];
    slab = GeomSlab();
    slab.shared = shared[i];
  }
}

GeomSlabs::~GeomSlabs() {
  for (GeomSlab &slab : slabs)
    if (slab.shared) GeomSlabAccess::done(slab);
}

void *geom_alloc(GeomKind kind) {
  GeomSlab &slab = slabs[kind];
  if (slab.shared && (slab.next != slab.end || (!slab.dry && GeomSlabAccess::refill(slab)))) {
    char *r = slab.next;
    slab.next += kind_info[kind].size;
    slab.made++;
    STORE_UNPOISON(r, kind_info[kind].size);
    return r;
  }
  return geom_alloc_in(current_store ? current_store : &shared_store(), kind);
}

bool geom_is_record(const void *address) { return page_lookup(address) != nullptr; }

bool geom_free(void *block) {
  Chunk *c = page_lookup(block);
  if (!c) return false;
  char *p = (char *)block;
  size_t offset = (size_t)(p - c->base);
  if (offset % c->record || offset / c->record >= c->used) {
    std::printf("myfree: %p is not the start of a block - not freed\n", block);
    return true;
  }
  const KindInfo &k = kind_info[c->kind];
  if (k.mark >= 0 ? !p[k.mark] : is_free(c, p)) {
    std::printf("myfree: %p was freed before - not freed again\n", block);
    return true;
  }
  if (k.mark >= 0) p[k.mark] = 0;
  GeomStore *s = c->store;
  GeomStore::Part &part = s->part[c->kind];
  push_free(c, p);
  part.live--;
  poison_freed(p, k);
  if (s->holds == 0 && part.live == 0 && s->live() == 0) store_destroy(s);
  return true;
}

bool geom_is_live(const void *address, GeomKind kind) {
  Chunk *c = page_lookup(address);
  if (!c || c->kind != kind) return false;
  size_t offset = (size_t)((const char *)address - c->base);
  if (offset % c->record || offset / c->record >= c->used) return false;
  return ((const char *)address)[kind_info[kind].mark] != 0;
}

void geom_store_reserve(GeomStore *s, GeomKind kind, size_t count) {
  if (count == 0) return;
  GeomStore::Part &part = s->part[kind];
  Chunk *c = part.current;
  if (c && c->capacity - c->used >= count) return;
  if (part.free_count > count) return;
  open_chunk(s, kind, count * kind_info[kind].size);
}

namespace {

// Backs [begin, end) with memory, pages the system has already given
// staying as they are. Pieces of 2 MB go to the threads.
void back_with_memory(char *begin, char *end) {
#ifdef QUIB_STORE_ASAN
  (void)begin;
  (void)end;  // heap blocks, backed already
#else
  constexpr size_t kPage = 4096, kPiece = kHuge;
  char *first = (char *)((uintptr_t)begin & ~(uintptr_t)(kPage - 1));
  if (end <= first) return;
  const size_t pieces = ((size_t)(end - first) + kPiece - 1) / kPiece;
  auto back = [first, end](size_t k) {
    char *a = first + k * kPiece, *b = std::min(end, a + kPiece);
#ifdef MADV_POPULATE_WRITE
    b = (char *)(((uintptr_t)b + kPage - 1) & ~(uintptr_t)(kPage - 1));
    if (madvise(a, (size_t)(b - a), MADV_POPULATE_WRITE) == 0) return;
#endif
    // An older system: a write of what each page holds.
    for (volatile char *p = a; p < b; p += kPage) *p = *p;
  };
  if (pieces < 4) {
    for (size_t k = 0; k < pieces; k++) back(k);
    return;
  }
  parallel_tasks(pieces, back);
#endif
}

}  // namespace

void geom_store_reserve_backed(GeomStore *s, GeomKind kind, size_t count) {
  if (count == 0) return;
  geom_store_reserve(s, kind, count);
  GeomStore::Part &part = s->part[kind];
  Chunk *c = part.current;
  // Free records are reused first: only a chunk's fresh end is backed.
  if (!c || part.free_count > count || c->capacity - c->used < count) return;
  char *begin = c->base + c->used * c->record;
  back_with_memory(begin, begin + count * c->record);
}

void geom_store_merge(GeomStore *into, GeomStore *from) {
  if (!from || from == into) return;
  for (int k = 0; k < GEOM_KINDS; k++) {
    GeomStore::Part &a = into->part[k], &b = from->part[k];
    if (b.chunks) {
      Chunk *last = b.chunks;
      for (Chunk *c = b.chunks; c; c = c->next) {
        c->store = into;
        last = c;
      }
      last->next = a.chunks;
      a.chunks = b.chunks;
      // Keep cutting from whichever current chunk has more room.
      if (!a.current || (b.current && b.current->capacity - b.current->used > a.current->capacity - a.current->used))
        a.current = b.current;
    }
    if (b.free_chunks) {
      Chunk *last = b.free_chunks;
      while (last->next_free) last = last->next_free;
      last->next_free = a.free_chunks;
      a.free_chunks = b.free_chunks;
      a.free_count += b.free_count;
    }
#ifdef QUIB_STORE_ASAN
    a.quarantine.insert(a.quarantine.end(), b.quarantine.begin(), b.quarantine.end());
#endif
    a.live += b.live;
    if (b.next_bytes > a.next_bytes) a.next_bytes = b.next_bytes;
    size_t next_bytes = b.next_bytes;
    b = GeomStore::Part();
    b.next_bytes = next_bytes;
  }
  into->extra += from->extra;
  from->extra = 0;
  // Blocks kept with `from` live on with `into`; cutting goes on from
  // whichever last slab has more room.
  if (!from->slabs.empty()) {
    const size_t room_into = into->slabs.empty() ? 0 : into->slabs.back().bytes - into->slab_used;
    const size_t room_from = from->slabs.back().bytes - from->slab_used;
    if (room_into >= room_from) {
      into->slabs.insert(into->slabs.begin(), from->slabs.begin(), from->slabs.end());
    } else {
      into->slabs.insert(into->slabs.end(), from->slabs.begin(), from->slabs.end());
      into->slab_used = from->slab_used;
    }
    if (from->next_slab > into->next_slab) into->next_slab = from->next_slab;
    into->kept += from->kept;
    from->slabs.clear();
    from->slab_used = 0;
    from->kept = 0;
  }
  if (from->holds == 0) store_destroy(from);
}

GeomStore *geom_store_of_object(QBObject *object, bool create) {
  if (!object) return nullptr;
  if (!object->store && create) {
    object->store = geom_store_new();
    hold(object->store);
  }
  return object->store;
}

void geom_object_released(QBObject *object) {
  if (!object || !object->store) return;
  GeomStore *s = object->store;
  object->store = nullptr;
  let_go(s);
}

GeomScope::GeomScope(GeomStore *store) : store_(store), previous_(current_store) {
  if (store_) {
    hold(store_);
    current_store = store_;
  }
}

GeomScope::GeomScope(QBObject *object, size_t expected_records) : previous_(current_store) {
  store_ = geom_store_of_object(object, expected_records >= GEOM_OWN_STORE_RECORDS);
  if (store_) {
    hold(store_);
    current_store = store_;
  }
}

GeomScope::~GeomScope() {
  if (!store_) return;
  current_store = previous_;
  let_go(store_);
}

void *geom_store_block(const void *record, size_t bytes) {
  Chunk *c = page_lookup(record);
  if (!c || c->store == &shared_store()) return nullptr;
  GeomStore *s = c->store;
  bytes = (bytes + 15) & ~size_t(15);
  if (s->slabs.empty() || s->slabs.back().bytes - s->slab_used < bytes) {
    size_t size = std::max(s->next_slab, bytes);
    if (s->next_slab < kMaxGrowth) s->next_slab *= 2;
    size = round_chunk(size);
    char *base = memory_get(&size);
    // A big slab is backed with memory over the threads before it is
    // written block by block.
    if (size >= kHuge) back_with_memory(base, base + size);
    s->slabs.push_back({base, size});
    s->slab_used = 0;
  }
  char *p = s->slabs.back().base + s->slab_used;
  s->slab_used += bytes;
  s->kept++;
  return p;
}

void geom_store_block_done(const void *record) {
  Chunk *c = page_lookup(record);
  if (!c) return;
  GeomStore *s = c->store;
  // The last block given back: the slabs go (a subdivided copy made an
  // ordinary mesh keeps no memory for weights it no longer has).
  if (s->kept > 0 && --s->kept == 0) drop_slabs(s);
}

void geom_note_extra_block(const void *record, int delta) {
  Chunk *c = page_lookup(record);
  if (c) c->store->extra += (size_t)(long)delta;
}

// ---- Freeing whole lists ----

namespace {

// How many records of each store a set of lists holds, found with the last
// chunk of each kind remembered (records of one store lie in few chunks).
struct Tally {
  struct Entry {
    GeomStore *store;
    size_t count[GEOM_KINDS];
    bool mixed;  // a pointer of one kind into a chunk of another: never emptied in bulk
  };
  std::vector<Entry> entries;
  size_t heap = 0;  // blocks outside every store
  Chunk *last[GEOM_KINDS] = {};
  size_t last_entry[GEOM_KINDS] = {};

  Entry &entry_of(GeomStore *s) {
    for (Entry &e : entries)
      if (e.store == s) return e;
    entries.push_back(Entry{s, {0, 0, 0, 0}, false});
    return entries.back();
  }

  void add(const void *p, GeomKind kind) {
    Chunk *c = last[kind];
    if (!c || (const char *)p < c->base || (const char *)p >= c->base + c->bytes) {
      c = page_lookup(p);
      if (!c) {
        heap++;
        return;
      }
      last[kind] = c;
      last_entry[kind] = (size_t)(&entry_of(c->store) - entries.data());
    }
    Entry &e = entries[last_entry[kind]];
    if (c->kind != kind || ((size_t)((const char *)p - c->base)) % c->record) e.mixed = true;
    else e.count[kind]++;
  }

  bool whole(const Entry &e) const {
    if (e.mixed || e.store->extra) return false;
    for (int k = 0; k < GEOM_KINDS; k++)
      if (e.count[k] != e.store->part[k].live) return false;
    return true;
  }
};

struct Bulk {
  std::vector<GeomStore *> stores;
  Chunk *last = nullptr;
  bool last_bulk = false;

  bool covers(const void *p) {
    if (last && (const char *)p >= last->base && (const char *)p < last->base + last->bytes) return last_bulk;
    Chunk *c = page_lookup(p);
    if (!c) return false;
    last = c;
    last_bulk = false;
    for (GeomStore *s : stores)
      if (s == c->store) last_bulk = true;
    return last_bulk;
  }
};

void free_surface_list(listitem **list) {
  for (listitem *n = *list; n; n = n->next) surface_free((Surface *)n->data);
  list_free(list);
}

void free_vertex_list(listitem **list) {
  for (listitem *n = *list; n; n = n->next) vertex_free((Vertex *)n->data);
  list_free(list);
}

// A run of nodes of one list: counted by one thread.
struct Segment {
  listitem *first;
  size_t count;
  bool surfaces;
};

constexpr size_t kSegment = 1 << 14;
// Surfaces and vertices below which lists are freed without the count.
constexpr size_t kSmallLists = GEOM_OWN_STORE_RECORDS / 8;

// Counts the records of a run of the surface list (nodes, records, corner
// nodes and corners) or of the vertex list (nodes and records).
void tally_segment(Tally &t, const Segment &seg) {
  listitem *n = seg.first;
  for (size_t i = 0; i < seg.count; i++, n = n->next) {
    t.add(n, GEOM_NODE);
    if (!n->data) continue;
    if (!seg.surfaces) {
      t.add(n->data, GEOM_VERTEX);
      continue;
    }
    Surface *s = (Surface *)n->data;
    t.add(s, GEOM_SURFACE);
    for (listitem *c = s->svlist; c; c = c->next) {
      t.add(c, GEOM_NODE);
      if (c->data) t.add(c->data, GEOM_CORNER);
    }
  }
}

// Cuts a list into runs (a walk over its nodes only).
void cut(listitem *list, bool surfaces, std::vector<Segment> &out) {
  while (list) {
    Segment seg{list, 0, surfaces};
    while (list && seg.count < kSegment) list = list->next, seg.count++;
    out.push_back(seg);
  }
}

}  // namespace

void geom_free_lists(listitem **surfaces, listitem **vertices) {
  listitem *slist = surfaces ? *surfaces : nullptr, *vlist = vertices ? *vertices : nullptr;
  if (!slist && !vlist) return;
  // The lists are cut into runs, whose records are counted over the
  // threads when there are enough of them.
  std::vector<Segment> segments;
  cut(slist, true, segments);
  cut(vlist, false, segments);
  // Short lists, and lists that start in the shared store (where small
  // objects keep their records beside everyone else's: it is never left
  // empty by one object), go record by record: counting them costs about as
  // much as freeing them, and a store they could empty whole is small (an
  // object gets a store of its own only from GEOM_OWN_STORE_RECORDS records
  // on). Freeing record by record is right for any list.
  size_t nodes = 0;
  for (const Segment &seg : segments) nodes += seg.count;
  auto shared = [](listitem *list) {
    Chunk *c = list && list->data ? page_lookup(list->data) : nullptr;
    return !list || (c && c->store == &shared_store());
  };
  if (nodes < kSmallLists || (shared(slist) && shared(vlist))) {
    if (surfaces) free_surface_list(surfaces);
    if (vertices) free_vertex_list(vertices);
    return;
  }
  std::vector<Tally> parts(segments.size());
  auto count_run = [&](size_t k) { tally_segment(parts[k], segments[k]); };
  if (segments.size() >= 4)
    parallel_tasks(segments.size(), count_run);
  else
    for (size_t k = 0; k < segments.size(); k++) count_run(k);
  Tally tally;
  for (const Tally &part : parts) {
    tally.heap += part.heap;
    for (const Tally::Entry &e : part.entries) {
      Tally::Entry &sum = tally.entry_of(e.store);
      for (int k = 0; k < GEOM_KINDS; k++) sum.count[k] += e.count[k];
      sum.mixed |= e.mixed;
    }
  }
  Bulk bulk;
  for (const Tally::Entry &e : tally.entries)
    if (tally.whole(e)) bulk.stores.push_back(e.store);
  if (bulk.stores.empty()) {
    if (surfaces) free_surface_list(surfaces);
    if (vertices) free_vertex_list(vertices);
    return;
  }
  // What lies outside the stores that go whole is freed record by record,
  // while the stores that go whole are held so none of them goes early.
  for (GeomStore *s : bulk.stores) hold(s);
  bool all_bulk = tally.heap == 0 && bulk.stores.size() == tally.entries.size();
  for (listitem *n = all_bulk ? nullptr : slist; n;) {
    listitem *next = n->next;
    Surface *s = (Surface *)n->data;
    if (s && !bulk.covers(s)) {
      surface_free(s);
    } else if (s) {
      for (listitem *c = s->svlist; c;) {
        listitem *cnext = c->next;
        if (c->data && !bulk.covers(c->data)) myfree(c->data);
        if (!bulk.covers(c)) myfree(c);
        c = cnext;
      }
    }
    if (!bulk.covers(n)) myfree(n);
    n = next;
  }
  for (listitem *n = all_bulk ? nullptr : vlist; n;) {
    listitem *next = n->next;
    if (n->data && !bulk.covers(n->data)) vertex_free((Vertex *)n->data);
    if (!bulk.covers(n)) myfree(n);
    n = next;
  }
  for (GeomStore *s : bulk.stores) {
    store_empty(s);
    let_go(s);
  }
  if (surfaces) *surfaces = nullptr;
  if (vertices) *vertices = nullptr;
}

void geom_trim(void) { memory_trim(); }

GeomStats geom_stats(void) {
  GeomStats st{};
  for (int k = 0; k < GEOM_KINDS; k++) st.kind[k].record = kind_info[k].size;
  std::lock_guard<std::mutex> lock(registry_mutex);
  for (GeomStore *s = registry; s; s = s->next) {
    st.stores++;
    for (const GeomStore::Slab &slab : s->slabs) st.kept_bytes += slab.bytes;
    for (int k = 0; k < GEOM_KINDS; k++) {
      st.kind[k].live += s->part[k].live;
      st.live_bytes += s->part[k].live * kind_info[k].size;
      for (Chunk *c = s->part[k].chunks; c; c = c->next) {
        st.chunk_bytes += c->bytes;
        st.kind[k].chunk_bytes += c->bytes;
      }
    }
  }
  return st;
}
