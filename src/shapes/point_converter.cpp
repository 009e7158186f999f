// The point converter: primitives in, vertices and surfaces of one object out.
#include "shapes/point_converter.h"

#include <cstdio>
#include <cstring>

#include "quib/normals.h"

// A closed line not yet added belongs to the converter alone and is freed here; added surfaces are
// left to the object.
QBPointConverter::~QBPointConverter() {
  if (surface_ && !surface_added_) surface_free(surface_);
  if (object_) object_free(object_);
}

// Also resets merging and the crease angle, so set_merge and set_crease_angle must be called after
// it.
void QBPointConverter::create(int type) {
  object_ = new_object(type);
  surface_tail_ = nullptr;
  merge_ = false;
  table_.clear();
  used_ = 0;
  crease_angle_ = -1;
}

// Vertices added before this call are not in the table, so later points do not merge with them.
void QBPointConverter::set_merge() { merge_ = true; }

// The slot is taken from the low bits, so the shifts fold the high bits down into them. Equal keys
// give equal hashes.
uint64_t QBPointConverter::hash_of(const Key &k) {
  uint64_t h = k.x * 0x9E3779B97F4A7C15ull;
  h ^= (h >> 29) + k.y * 0xBF58476D1CE4E5B9ull;
  h ^= (h >> 31) + k.z * 0x94D049BB133111EBull;
  return h ^ (h >> 32);
}

// The probe ends at an empty slot, which exists because find_or_insert keeps at least half of them
// free. The size is a power of two, so the mask wraps the index: in a table of 256, slot 255 is
// followed by 0.
Vertex *QBPointConverter::find(const Key &k) const {
  if (table_.empty()) return nullptr;
  const size_t mask = table_.size() - 1;
  for (size_t i = hash_of(k) & mask;; i = (i + 1) & mask) {
    if (!table_[i]) return nullptr;
    if (key_of(table_[i]) == k) return table_[i];
  }
}

Vertex *QBPointConverter::find_or_insert(Vertex *v, bool *inserted) {
  // Grows before searching: an empty table becomes 256 slots, and with 128 of them used the next
  // call doubles it to 512.
  if ((used_ + 1) * 2 > table_.size()) {
    std::vector<Vertex *> old;
    old.swap(table_);
    table_.assign(old.empty() ? 256 : old.size() * 2, nullptr);
    const size_t mask = table_.size() - 1;
    // The slot depends on the table size, so each vertex is placed anew. Positions in the old
    // table are distinct, so no keys need comparing.
    for (Vertex *o : old) {
      if (!o) continue;
      size_t i = hash_of(key_of(o)) & mask;
      while (table_[i]) i = (i + 1) & mask;
      table_[i] = o;
    }
  }
  const Key k = key_of(v);
  const size_t mask = table_.size() - 1;
  size_t i = hash_of(k) & mask;
  for (; table_[i]; i = (i + 1) & mask) {
    if (key_of(table_[i]) == k) {
      *inserted = false;
      return table_[i];
    }
  }
  // The table holds the pointer and works out the key from the vertex each time, so a vertex must
  // not move while it is in here.
  table_[i] = v;
  used_++;
  *inserted = true;
  return v;
}

QBPointConverter::Key QBPointConverter::key_of(float x, float y, float z) {
  // Exact positions; +0 and -0 are one position, as == says.
  float c[3] = {x == 0 ? 0.0f : x, y == 0 ? 0.0f : y, z == 0 ? 0.0f : z};
  Key k;
  // The bits are compared, not the values, so two NaNs with the same bits are one position here.
  std::memcpy(&k.x, &c[0], 4);
  std::memcpy(&k.y, &c[1], 4);
  std::memcpy(&k.z, &c[2], 4);
  return k;
}

void QBPointConverter::begin(int code, int two_sided, int smooth) {
  // A closed line left open by a missing end is kept, not lost.
  if (surface_ && !surface_added_) end();
  // Overwritten only after the leftover line is closed, since end() gives that line the flags of
  // its own primitive.
  code_ = code;
  two_sided_ = two_sided;
  smooth_ = smooth;
  surface_added_ = false;
  surface_ = nullptr;
  switch (code) {
    case QB_PRIM_LINE_LOOP:
      surface_ = new_surface();
      surface_set_type(surface_, SURFACE_CLOSED_LINE);
      break;
    case QB_PRIM_TRIANGLES:
    case QB_PRIM_QUADS:
    case QB_PRIM_QUAD_STRIP:
      count_ = 0;
      break;
    case QB_PRIM_TRIANGLE_STRIP:
      parity_ = 0;
      // A null slot means that corner has not arrived yet; place() tests for it instead of
      // counting.
      slots_[0] = slots_[1] = slots_[2] = nullptr;
      break;
    case QB_PRIM_TRIANGLE_FAN:
      slots_[0] = slots_[1] = slots_[2] = nullptr;
      break;
    default:
      std::printf("QBPointConverter: unsupported polygon ID %d\n", code);
      code_ = -1;
      break;
  }
}

Vertex *QBPointConverter::add_vertex(Vertex *v, int add) {
  // Without an object the vertex is handed back untouched and stays the caller's.
  if (!object_ || !v) return v;
  if (code_ < 0) {
    // After an unsupported begin: nothing joins the object.
    if (merge_ && find(key_of(v)) == v) return v;
    // A vertex found in the table belongs to the object and was returned above; freeing it here
    // would leave the object with a dead pointer.
    vertex_free(v);
    return nullptr;
  }
  if (merge_) {
    bool inserted;
    Vertex *there = find_or_insert(v, &inserted);
    if (inserted) {
      // When v itself is already in the table, neither branch runs: it is not added a second time
      // and not freed.
      object_add_vertex_head(object_, v);
    } else if (there != v) {
      vertex_free(v);
      v = there;
    }
  } else if (add) {
    object_add_vertex_head(object_, v);
  }
  place(v);
  return v;
}

Vertex *QBPointConverter::add_point(float x, float y, float z, int add) {
  // A point already there needs no vertex made and freed again.
  if (merge_ && object_ && code_ >= 0) {
    if (Vertex *there = find(key_of(x, y, z))) {
      place(there);
      return there;
    }
  }
  return add_vertex(new_vertex_set(x, y, z), add);
}

void QBPointConverter::place(Vertex *v) {
  switch (code_) {
    case QB_PRIM_LINE_LOOP:
      surface_add_vertex(surface_, v, 0, 0);
      break;
    case QB_PRIM_TRIANGLES:
      slots_[count_++] = v;
      // Corners short of a full triangle are dropped when the next begin resets the count.
      if (count_ == 3) {
        emit(slots_[0], slots_[1], slots_[2], nullptr);
        count_ = 0;
      }
      break;
    case QB_PRIM_TRIANGLE_STRIP:
      slots_[0] = slots_[1];
      slots_[1] = slots_[2];
      slots_[2] = v;
      if (slots_[0]) {
        // Every second triangle is reversed so that all face the same way: points 0, 1, 2, 3 give
        // (0, 1, 2) and then (3, 2, 1).
        if (parity_)
          emit(slots_[2], slots_[1], slots_[0], nullptr);
        else
          emit(slots_[0], slots_[1], slots_[2], nullptr);
        parity_ = !parity_;
      }
      break;
    case QB_PRIM_TRIANGLE_FAN:
      // Slot 0 keeps the hub and the other two slide along the rim: points 0, 1, 2, 3 give (0, 1,
      // 2) and (0, 2, 3).
      if (!slots_[0]) {
        slots_[0] = v;
      } else {
        slots_[1] = slots_[2];
        slots_[2] = v;
        if (slots_[1]) emit(slots_[0], slots_[1], slots_[2], nullptr);
      }
      break;
    case QB_PRIM_QUADS:
      slots_[count_++] = v;
      if (count_ == 4) {
        emit(slots_[0], slots_[1], slots_[2], slots_[3]);
        count_ = 0;
      }
      break;
    case QB_PRIM_QUAD_STRIP:
      slots_[count_++] = v;
      if (count_ == 4) {
        // A strip delivers its points in parallel pairs, so the second pair is swapped to go round
        // the quad. Points 0 to 5 give (0, 1, 3, 2) and (2, 3, 5, 4), the shared pair being moved
        // down in between.
        emit(slots_[0], slots_[1], slots_[3], slots_[2]);
        slots_[0] = slots_[2];
        slots_[1] = slots_[3];
        count_ = 2;
      }
      break;
    default:
      break;
  }
}

void QBPointConverter::emit(Vertex *a, Vertex *b, Vertex *c, Vertex *d) {
  Surface *s = new_surface();
  surface_add_vertex(s, a, 0, 0);
  surface_add_vertex(s, b, 0, 0);
  surface_add_vertex(s, c, 0, 0);
  if (d) surface_add_vertex(s, d, 0, 0);
  surface_set_twosided(s, two_sided_);
  surface_set_shading(s, smooth_);
  surface_tail_ = object_add_surface_fast(object_, s, surface_tail_);
}

// Only a closed line has work left here, as the other primitives add their surfaces while points
// arrive.
void QBPointConverter::end() {
  if (surface_ && !surface_added_ && object_) {
    surface_set_twosided(surface_, two_sided_);
    surface_set_shading(surface_, smooth_);
    surface_tail_ = object_add_surface_fast(object_, surface_, surface_tail_);
  }
  surface_added_ = true;
  surface_ = nullptr;
}

QBObject *QBPointConverter::take_object() {
  QBObject *o = object_;
  object_ = nullptr;
  // The vertices leave with the object, so the table must not keep pointers to them. With object_
  // null, later vertices join nothing until create is called again.
  table_.clear();
  used_ = 0;
  if (!o) return nullptr;
  if (crease_angle_ >= 0) qb_object_set_crease_angle(o, (float)crease_angle_);
  object_calc_normals(o);
  return o;
}
