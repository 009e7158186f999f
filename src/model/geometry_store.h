// Where vertices, surfaces, corners and list nodes live.
//
// Records are handed out from stores: a store is a set of chunks (64 KB to
// 32 MB, those of 2 MB and more on huge pages), one kind of record per chunk,
// filled in address order without per-block headers. A big object has a
// store of its own; small objects and loose records share stores. A freed
// record becomes a bit in its chunk's free set, and free records are reused
// lowest address first, chunk by chunk; a store whose
// records are all freed at once (deleting an object frees its lists in one
// call) gives its chunks back in bulk instead of record by record.
//
// The plug-in interface does not change: myalloc/myfree, new_vertex and
// vertex_free, new_surface and surface_free, the list functions and the
// records' layouts are as before; myfree recognises records of a store.
//
// Which store a new record comes from: the store of the thread's innermost
// GeomScope, else the shared store (main thread only). Worker threads always
// build inside a scope of their own.
//
// A live handle is an address inside a chunk of the right kind, on a record
// boundary, below the chunk's fill mark, whose record carries the live mark:
// an O(1) test that never reads memory outside a live chunk.
#ifndef QUIB_MODEL_GEOMETRY_STORE_H
#define QUIB_MODEL_GEOMETRY_STORE_H

#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

#include "quib/list.h"

class QBObject;
struct GeomStore;

enum GeomKind { GEOM_VERTEX = 0, GEOM_SURFACE = 1, GEOM_CORNER = 2, GEOM_NODE = 3, GEOM_KINDS = 4 };

// A record of the kind from the thread's current store. Zero-filled for
// vertices and surfaces is the caller's work; the live mark is set.
void *geom_alloc(GeomKind kind);
void *geom_alloc_in(GeomStore *store, GeomKind kind);
// Gives a record back to its store; false when the block is not a record
// of any store (the caller frees it as a heap block).
bool geom_free(void *block);
// True when the address is a live record of the kind.
bool geom_is_live(const void *address, GeomKind kind);
// True when the address lies in a chunk of some store (live or not).
bool geom_is_record(const void *address);

// A new store nobody holds yet; it lives while a scope or an object holds it
// or while it has live records.
GeomStore *geom_store_new(void);
// Holds a store (it stays, even empty, until every hold is let go).
void geom_store_hold(GeomStore *store);
void geom_store_let_go(GeomStore *store);
// Makes room for `count` more records of the kind in one chunk.
void geom_store_reserve(GeomStore *store, GeomKind kind, size_t count);
// The same, and has the system back that room with memory now, over the
// threads: a big build that writes hundreds of megabytes of fresh records
// on one thread pays most of its time in page faults otherwise. The
// records' contents are left as they are.
void geom_store_reserve_backed(GeomStore *store, GeomKind kind, size_t count);
// Moves every chunk, record and free slot of `from` into `into`; `from` is
// left empty (and goes away unless something holds it).
void geom_store_merge(GeomStore *into, GeomStore *from);
// The store an object's own records come from; made when `create` is set.
GeomStore *geom_store_of_object(QBObject *object, bool create);
// Lets go of the object's store (the object is being destroyed).
void geom_object_released(QBObject *object);
// The store records made on this thread come from now (null: the shared one).
GeomStore *geom_current_store(void);

// Objects with at least this many records expected get a store of their own.
enum { GEOM_OWN_STORE_RECORDS = 4096 };

// Records made on this thread inside the scope come from the store.
class GeomScope {
 public:
  explicit GeomScope(GeomStore *store);
  // The object's own store when it has one or is expected to hold at least
  // GEOM_OWN_STORE_RECORDS records; otherwise the enclosing choice stands.
  GeomScope(QBObject *object, size_t expected_records);
  ~GeomScope();
  GeomScope(const GeomScope &) = delete;
  GeomScope &operator=(const GeomScope &) = delete;
  GeomStore *store() const { return store_; }

 private:
  GeomStore *store_ = nullptr;
  GeomStore *previous_ = nullptr;
};

// One chunk of a store that several threads cut records from, slab by
// slab (reading one section of a file over the cores). Made and finished on
// the main thread; between the two the threads take slabs through
// GeomSlabs. Records left unused at the ends of slabs become free records of
// the store.
class GeomShared {
 public:
  GeomShared(GeomStore *store, GeomKind kind, size_t records);
  ~GeomShared() { finish(); }
  GeomShared(const GeomShared &) = delete;
  GeomShared &operator=(const GeomShared &) = delete;
  // After the threads: what they made counts as the store's.
  void finish();

 private:
  friend struct GeomSlabAccess;
  friend class GeomSlabs;
  GeomStore *store_;
  GeomKind kind_;
  struct GeomChunk *chunk_;
  std::mutex mutex_;
  std::vector<std::pair<char *, char *>> leftovers_;  // unused ends of slabs
  size_t made_ = 0;
  bool finished_ = false;
};

// While it lives, records of the shared chunks' kinds made on this thread
// come from slabs of those chunks before they come from the thread's store.
class GeomSlabs {
 public:
  GeomSlabs(GeomShared *const *shared, int count);
  ~GeomSlabs();
  GeomSlabs(const GeomSlabs &) = delete;
  GeomSlabs &operator=(const GeomSlabs &) = delete;
};

// Frees the surfaces (with their corners) and the vertices of the two lists
// (either may be null) and the lists themselves. A store all of whose live
// records are among them is emptied in bulk; the rest is freed record by
// record. The lists become empty.
void geom_free_lists(listitem **surfaces, listitem **vertices);

// Counts of one kind over every store, for benchmarks and tests.
struct GeomKindStats {
  size_t live;    // records in use
  size_t record;  // bytes per record
  size_t chunk_bytes;
};
struct GeomStats {
  GeomKindStats kind[GEOM_KINDS];
  size_t stores;        // stores in existence
  size_t chunk_bytes;   // bytes of chunks held by stores
  size_t live_bytes;    // bytes of live records
  size_t kept_bytes;    // bytes of slabs held for blocks kept with stores
};
GeomStats geom_stats(void);
// Gives the memory of emptied big chunks, kept for reuse (up to 1 GB), back
// to the system.
void geom_trim(void);

// A block of `bytes` (16-byte aligned) kept with the store of the record
// at `record` until the store is emptied or goes, so that a store whose
// vertices hold weights can still be emptied in one go; null when the
// record is in the shared store or in none.
void *geom_store_block(const void *record, size_t bytes);
// A block geom_store_block gave for the record is no longer used; when it
// was the store's last, the store gives their memory back.
void geom_store_block_done(const void *record);

// Called by a vertex's weights when they take or give back their block
// (a store holding such a vertex cannot be emptied in bulk).
void geom_note_extra_block(const void *record, int delta);

#endif
