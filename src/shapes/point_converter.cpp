// The point converter: primitives in, vertices and surfaces of one object out.
#include "shapes/point_converter.h"

#include <cstdio>
#include <cstring>

#include "quib/normals.h"

QBPointConverter::~QBPointConverter() {
  if (surface_ && !surface_added_) surface_free(surface_);
  if (object_) object_free(object_);
}

void QBPointConverter::create(int type) {
  object_ = new_object(type);
  surface_tail_ = nullptr;
  merge_ = false;
  tree_.clear();
  crease_angle_ = -1;
}

void QBPointConverter::set_merge() { merge_ = true; }

QBPointConverter::Key QBPointConverter::key_of(const Vertex *v) {
  // Exact positions; +0 and -0 are one position, as == says.
  float c[3] = {v->x == 0 ? 0.0f : v->x, v->y == 0 ? 0.0f : v->y, v->z == 0 ? 0.0f : v->z};
  Key k;
  std::memcpy(&k.x, &c[0], 4);
  std::memcpy(&k.y, &c[1], 4);
  std::memcpy(&k.z, &c[2], 4);
  return k;
}

void QBPointConverter::begin(int code, int two_sided, int smooth) {
  // A closed line left open by a missing end is kept, not lost.
  if (surface_ && !surface_added_) end();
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
  if (!object_ || !v) return v;
  if (code_ < 0) {
    // After an unsupported begin: nothing joins the object.
    if (merge_) {
      auto found = tree_.find(key_of(v));
      if (found != tree_.end() && found->second == v) return v;
    }
    vertex_free(v);
    return nullptr;
  }
  if (merge_) {
    auto found = tree_.emplace(key_of(v), v);
    if (!found.second) {
      if (found.first->second != v) vertex_free(v);
      v = found.first->second;
    } else {
      object_add_vertex_head(object_, v);
    }
  } else if (add) {
    object_add_vertex_head(object_, v);
  }
  switch (code_) {
    case QB_PRIM_LINE_LOOP:
      surface_add_vertex(surface_, v, 0, 0);
      break;
    case QB_PRIM_TRIANGLES:
      slots_[count_++] = v;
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
        if (parity_)
          emit(slots_[2], slots_[1], slots_[0], nullptr);
        else
          emit(slots_[0], slots_[1], slots_[2], nullptr);
        parity_ = !parity_;
      }
      break;
    case QB_PRIM_TRIANGLE_FAN:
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
        emit(slots_[0], slots_[1], slots_[3], slots_[2]);
        slots_[0] = slots_[2];
        slots_[1] = slots_[3];
        count_ = 2;
      }
      break;
    default:
      break;
  }
  return v;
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
  tree_.clear();
  if (!o) return nullptr;
  if (crease_angle_ >= 0) qb_object_set_crease_angle(o, (float)crease_angle_);
  object_calc_normals(o);
  return o;
}
