// Surface normals, corner normals by crease angle, and the refresh of an
// object's derived data.
//
// The corner passes first file the surfaces under their vertices in one
// flat block (for each vertex the surfaces at it, one entry per corner, in
// surface order), in two walks over the surface lists. A corner's normal is its
// surface's normal plus the normals of the other surfaces at its vertex that
// meet it within the crease angle, added from the last surface to the first,
// then normalised. The full and the incremental pass add in that same order,
// so an incremental refresh gives exactly what a full one gives, but for
// the crease angles 0 and 180: there the full pass keeps each corner's
// surface normal (0) or gives every corner the sum of all surfaces at its
// vertex (180), while the incremental pass applies the rule above as for
// any other angle (at 180 a surface facing exactly the other way is not
// added, and a surface passing the vertex twice counts once).
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "model/math/unit_length.h"
#include "model/normals_pass.h"
#include "model/parallel.h"
#include "quib/normals.h"
#include "quib/subdivision.h"
#include "quib/object.h"
#include "quib/vector.h"
#include "quib/vertex.h"

namespace {

// A surface's normal and centre; `visit(k, vertex)` is called for each
// corner k on the same walk (the full pass notes the corners' vertices
// there instead of walking the list again).
template <typename Visit>
inline void calc_normal_visiting(Surface *s, Visit visit) {
  if (s->numvert < 3) {
    int k = 0;
    for (listitem *l = s->svlist; l; l = l->next) visit(k++, ((const SVertex *)l->data)->vertex);
    s->flags &= ~SURFACE_NORMAL_DIRTY;
    return;
  }
  // Sums in double: a polygon of huge or tiny extent neither overflows nor
  // underflows into a normal that is not finite.
  double cx = 0, cy = 0, cz = 0, nx = 0, ny = 0, nz = 0;
  double p[3][3];
  int count = 0;
  for (listitem *l = s->svlist; l; l = l->next, count++) {
    const Vertex *v = ((const SVertex *)l->data)->vertex;
    visit(count, v);
    cx += v->x, cy += v->y, cz += v->z;
    double *q = p[count % 3];
    q[0] = v->x + v->pending.x;
    q[1] = v->y + v->pending.y;
    q[2] = v->z + v->pending.z;
    if (count >= 2) {
      // Runs of three successive corners, without wrapping to the first.
      const double *a = p[(count - 2) % 3], *b = p[(count - 1) % 3];
      double ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
      double wx = q[0] - a[0], wy = q[1] - a[1], wz = q[2] - a[2];
      nx += uy * wz - uz * wy;
      ny += uz * wx - ux * wz;
      nz += ux * wy - uy * wx;
    }
  }
  if (count > 0) s->centre = Point3{(float)(cx / count), (float)(cy / count), (float)(cz / count)};
  double length = std::sqrt(nx * nx + ny * ny + nz * nz);
  if (length > 0 && std::isfinite(length))
    s->normal = Point3{(float)(nx / length), (float)(ny / length), (float)(nz / length)};
  else
    s->normal = Point3{0.0f, 0.0f, 0.0f};
  s->flags &= ~SURFACE_NORMAL_DIRTY;
}

}  // namespace

void surface_calc_normal(Surface *s) {
  calc_normal_visiting(s, [](int, const Vertex *) {});
}

namespace {

float crease_limit(const QBObject *o) { return std::cos(o->crease_angle * 3.1415927f / 180.0f); }

// Index fields = list positions; returns the vertex count.
int number_vertices(QBObject *o) {
  int n = 0;
  for (listitem *l = o->geom.vertexlist; l; l = l->next) ((Vertex *)l->data)->index = n++;
  return n;
}

// For each vertex slot the ordinals of the surfaces at it, one entry per
// corner, ascending: surfaces [first[s], first[s + 1]) of `surface`.
struct Around {
  std::vector<int> first;
  std::vector<int> surface;
};

template <typename SlotOf>
Around surfaces_around(QBObject *o, int slots, SlotOf slot_of) {
  Around a;
  a.first.assign((size_t)slots + 2, 0);
  for (listitem *sl = o->geom.surfacelist; sl; sl = sl->next)
    for (listitem *l = ((Surface *)sl->data)->svlist; l; l = l->next) {
      int s = slot_of(((SVertex *)l->data)->vertex);
      if (s >= 0) a.first[(size_t)s + 2]++;
    }
  for (size_t i = 2; i < a.first.size(); i++) a.first[i] += a.first[i - 1];
  a.surface.resize((size_t)a.first.back());
  // first[s + 1] serves as slot s's fill cursor and ends as its end.
  int f = 0;
  for (listitem *sl = o->geom.surfacelist; sl; sl = sl->next, f++)
    for (listitem *l = ((Surface *)sl->data)->svlist; l; l = l->next) {
      int s = slot_of(((SVertex *)l->data)->vertex);
      if (s >= 0) a.surface[(size_t)a.first[(size_t)s + 1]++] = f;
    }
  a.first.pop_back();
  return a;
}

// The smoothed normal of the corners of surface f at a vertex whose
// surfaces are [around_b, around_e): f's normal plus every other surface's
// that meets it within the limit, from the last to the first.
Point3 smoothed(const std::vector<Point3> &normals, const int *around_b, const int *around_e, int f,
                float limit) {
  const Point3 &n = normals[(size_t)f];
  Point3 sum = n;
  for (const int *r = around_e; r != around_b;) {
    int other = *--r;
    if (other == f) continue;
    const Point3 &m = normals[(size_t)other];
    if (n.x * m.x + n.y * m.y + n.z * m.z > limit) {
      sum.x += m.x;
      sum.y += m.y;
      sum.z += m.z;
    }
  }
  scale_to_unit_length(&sum);
  return sum;
}

std::vector<Point3> surface_normals(QBObject *o) {
  std::vector<Point3> normals;
  normals.reserve((size_t)o->geom.numsurface);
  for (listitem *sl = o->geom.surfacelist; sl; sl = sl->next) normals.push_back(((Surface *)sl->data)->normal);
  return normals;
}

// Every corner at a vertex with a slot gets the normal of its surface
// smoothed with the surfaces at that vertex.
template <typename SlotOf>
void smooth_corners(QBObject *o, const Around &around, SlotOf slot_of) {
  std::vector<Point3> normals = surface_normals(o);
  float limit = crease_limit(o);
  int f = 0;
  for (listitem *sl = o->geom.surfacelist; sl; sl = sl->next, f++)
    for (listitem *l = ((Surface *)sl->data)->svlist; l; l = l->next) {
      SVertex *c = (SVertex *)l->data;
      int v = slot_of(c->vertex);
      if (v < 0) continue;
      const int *b = around.surface.data() + around.first[(size_t)v];
      const int *e = around.surface.data() + around.first[(size_t)v + 1];
      c->normal = smoothed(normals, b, e, f, limit);
    }
}

// Every corner of the object is up to date: no vertex is left dirty.
void clear_dirty_vertices(QBObject *o) {
  for (listitem *l = o->geom.vertexlist; l; l = l->next) ((Vertex *)l->data)->flags &= ~VERTEX_NORMALS_DIRTY;
}

// Every corner of the object.
void full_corner_pass(QBObject *o) {
  if (!o->geom.surfacelist) return;
  float crease = o->crease_angle;
  if (crease == 0.0f) {
    for (listitem *sl = o->geom.surfacelist; sl; sl = sl->next) {
      Surface *s = (Surface *)sl->data;
      for (listitem *l = s->svlist; l; l = l->next) ((SVertex *)l->data)->normal = s->normal;
    }
    clear_dirty_vertices(o);
    return;
  }
  int count = number_vertices(o);
  auto slot_of = [o, count](const Vertex *v) {
    return v->owner == o && v->index >= 0 && v->index < count ? v->index : -1;
  };
  if (crease == 180.0f) {
    // One normal per vertex: the sum over all its corners' surfaces.
    std::vector<Point3> sums((size_t)count, Point3{0, 0, 0});
    std::vector<char> used((size_t)count, 0);
    for (listitem *sl = o->geom.surfacelist; sl; sl = sl->next) {
      const Point3 &n = ((Surface *)sl->data)->normal;
      for (listitem *l = ((Surface *)sl->data)->svlist; l; l = l->next) {
        int v = slot_of(((SVertex *)l->data)->vertex);
        if (v < 0) continue;
        sums[(size_t)v].x += n.x, sums[(size_t)v].y += n.y, sums[(size_t)v].z += n.z;
        used[(size_t)v] = 1;
      }
    }
    for (int v = 0; v < count; v++)
      if (used[(size_t)v]) scale_to_unit_length(&sums[(size_t)v]);
    for (listitem *sl = o->geom.surfacelist; sl; sl = sl->next)
      for (listitem *l = ((Surface *)sl->data)->svlist; l; l = l->next) {
        SVertex *c = (SVertex *)l->data;
        int v = slot_of(c->vertex);
        if (v >= 0) c->normal = sums[(size_t)v];
      }
    clear_dirty_vertices(o);
    return;
  }
  smooth_corners(o, surfaces_around(o, count, slot_of), slot_of);
  clear_dirty_vertices(o);
}

// The object's dirty vertices in list order, each tagged through its
// scratch link with its slot + 1 until untag() runs.
struct DirtyVertices {
  std::vector<Vertex *> list;
  explicit DirtyVertices(QBObject *o) {
    for (listitem *l = o->geom.vertexlist; l; l = l->next) {
      Vertex *v = (Vertex *)l->data;
      if (!(v->flags & VERTEX_NORMALS_DIRTY)) continue;
      list.push_back(v);
      v->scratch = (void *)(uintptr_t)list.size();
    }
  }
  static int slot(const Vertex *v) { return v->scratch ? (int)(uintptr_t)v->scratch - 1 : -1; }
  void untag() {
    for (Vertex *v : list) v->scratch = nullptr;
  }
};

void smooth_dirty_corners_parallel(QBObject *o, int count);
constexpr size_t kParallelDirty = 16384;

// Corners at dirty vertices only. With `consume` the dirty bits are cleared.
// True when there was something to recompute.
bool incremental_corner_pass(QBObject *o, bool consume) {
  if (!o->geom.surfacelist) return false;
  DirtyVertices dirty(o);
  if (dirty.list.empty()) return false;
  if (dirty.list.size() >= kParallelDirty)
    smooth_dirty_corners_parallel(o, (int)dirty.list.size());
  else
    smooth_corners(o, surfaces_around(o, (int)dirty.list.size(), DirtyVertices::slot), DirtyVertices::slot);
  dirty.untag();
  if (consume)
    for (Vertex *v : dirty.list) v->flags &= ~VERTEX_NORMALS_DIRTY;
  return true;
}

// Steps that recompute what is flagged: dirty surfaces, then the corners
// at dirty vertices. Whatever changed is announced (qb_object_touch).
void calc_normals_of(const std::vector<Surface *> &surfaces, bool keep_flag);

void recompute_flagged(QBObject *o) {
  std::vector<Surface *> dirty;
  for (listitem *sl = o->geom.surfacelist; sl; sl = sl->next) {
    Surface *s = (Surface *)sl->data;
    if (s->flags & SURFACE_NORMAL_DIRTY) dirty.push_back(s);
  }
  bool changed = !dirty.empty();
  calc_normals_of(dirty, false);
  if (incremental_corner_pass(o, true)) changed = true;
  if (changed) qb_object_touch(o);
}

// ---- The full pass of a big object, spread over the threads ----
//
// The same sums in the same order as the serial pass: the surfaces around a
// vertex are filed by all threads at once and then sorted into surface
// order, which is the order the serial filing gives.

constexpr int kParallelSurfaces = 16384;
constexpr size_t kGrain = 2048;

// The surfaces around each of `count` vertex slots, over the threads
// (with `serial` on the calling thread): for slot v, around[first[v]] ..
// around[first[v + 1] - 1] in surface order (a counting sort by slot, each
// run then sorted unless filed in surface order already). `slots_of(f,
// add)` calls add(v) for the slot v >= 0 of each corner of surface f; it is
// called twice for each surface and must give the same slots both times.
template <typename SlotsOf>
void file_surfaces_around(size_t nf, int count, SlotsOf slots_of, std::vector<int> &first,
                          std::vector<int> &around, bool serial = false) {
  auto surfaces = [&](auto body) {
    if (serial)
      body(0, nf);
    else
      parallel_for(nf, kGrain, body);
  };
  auto take = [serial](int &n) { return serial ? n++ : __atomic_fetch_add(&n, 1, __ATOMIC_RELAXED); };
  // first[v + 2] counts, then first[v + 1] serves as the fill cursor of slot v.
  first.assign((size_t)count + 2, 0);
  surfaces([&](size_t b, size_t e) {
    for (size_t f = b; f < e; f++) slots_of(f, [&](int v) { take(first[(size_t)v + 2]); });
  });
  for (size_t i = 2; i < first.size(); i++) first[i] += first[i - 1];
  around.assign((size_t)first.back(), 0);
  surfaces([&](size_t b, size_t e) {
    for (size_t f = b; f < e; f++) slots_of(f, [&](int v) { around[(size_t)take(first[(size_t)v + 1])] = (int)f; });
  });
  first.pop_back();
  if (serial) return;
  parallel_for((size_t)count, kGrain, [&](size_t b, size_t e) {
    for (size_t v = b; v < e; v++) std::sort(around.begin() + first[v], around.begin() + first[v + 1]);
  });
}

// `vertices` may be null: then the list is walked when the pass needs it.
// With `serial` everything runs on the calling thread (a small object:
// handing its pieces to the threads costs more than they save).
//
// Each surface's corner list is walked twice: once to compute its normal and
// note the slot of each corner's vertex in a flat array (the surfaces
// around each vertex are then filed from that array, without the lists),
// and once more to write the corners' normals.
void full_pass_over(QBObject *o, const std::vector<Surface *> &surfaces, const std::vector<Vertex *> *given,
                    bool serial) {
  const size_t nf = surfaces.size();
  if (nf == 0) return;
  const float crease = o->crease_angle;
  std::vector<Vertex *> walked;
  if (!given) {
    walked.reserve((size_t)o->geom.numvert);
    for (listitem *l = o->geom.vertexlist; l; l = l->next) walked.push_back((Vertex *)l->data);
  }
  const std::vector<Vertex *> &vertices = given ? *given : walked;
  auto ranges = [serial](size_t n, const std::function<void(size_t, size_t)> &body) {
    if (serial)
      body(0, n);
    else
      parallel_for(n, kGrain, body);
  };
  auto clear_dirty = [&] {
    ranges(vertices.size(), [&](size_t b, size_t e) {
      for (size_t i = b; i < e; i++) vertices[i]->flags &= ~VERTEX_NORMALS_DIRTY;
    });
  };
  if (crease == 0.0f) {
    ranges(nf, [&](size_t b, size_t e) {
      for (size_t f = b; f < e; f++) {
        Surface *s = surfaces[f];
        surface_calc_normal(s);
        for (listitem *l = s->svlist; l; l = l->next) ((SVertex *)l->data)->normal = s->normal;
      }
    });
    clear_dirty();
    return;
  }
  ranges(vertices.size(), [&](size_t b, size_t e) {
    for (size_t i = b; i < e; i++) vertices[i]->index = (int)i;
  });
  const int count = (int)vertices.size();
  auto slot_of = [o, count](const Vertex *v) {
    return v->owner == o && v->index >= 0 && v->index < count ? v->index : -1;
  };
  // Where each surface's corners start in the flat arrays (from the corner
  // counts the surfaces keep, which match their lists).
  std::vector<size_t> start(nf + 1);
  start[0] = 0;
  for (size_t f = 0; f < nf; f++) start[f + 1] = start[f] + surfaces[f]->numvert;
  std::vector<int> slots(start[nf]);
  std::vector<Point3> normals(nf);
  std::atomic<bool> uneven{false};
  ranges(nf, [&](size_t b, size_t e) {
    for (size_t f = b; f < e; f++) {
      Surface *s = surfaces[f];
      int *at = slots.data() + start[f];
      const int have = (int)(start[f + 1] - start[f]);
      int walked_corners = 0;
      // The slots are noted on the walk that computes the normal.
      calc_normal_visiting(s, [&](int k, const Vertex *v) {
        if (k < have) at[k] = slot_of(v);
        walked_corners = k + 1;
      });
      normals[f] = s->normal;
      if (walked_corners != have) uneven.store(true, std::memory_order_relaxed);
    }
  });
  if (uneven) {
    // A corner count that does not match its list: the serial pass, which
    // gives the same normals, walks the lists themselves.
    full_corner_pass(o);
    return;
  }
  std::vector<int> first, around;
  file_surfaces_around(
      nf, count,
      [&](size_t f, auto add) {
        for (size_t k = start[f]; k < start[f + 1]; k++)
          if (slots[k] >= 0) add(slots[k]);
      },
      first, around, serial);
  // The corners' normals, from their vertex slots noted above.
  auto each_corner = [&](auto normal_at) {
    ranges(nf, [&](size_t b, size_t e) {
      for (size_t f = b; f < e; f++) {
        size_t k = start[f];
        for (listitem *l = surfaces[f]->svlist; l && k < start[f + 1]; l = l->next, k++) {
          int v = slots[k];
          if (v >= 0) ((SVertex *)l->data)->normal = normal_at(f, v);
        }
      }
    });
  };
  if (crease == 180.0f) {
    std::vector<Point3> sums((size_t)count, Point3{0, 0, 0});
    ranges((size_t)count, [&](size_t b, size_t e) {
      for (size_t v = b; v < e; v++) {
        if (first[v] == first[v + 1]) continue;
        Point3 &sum = sums[v];
        for (int k = first[v]; k < first[v + 1]; k++) {
          const Point3 &n = normals[(size_t)around[(size_t)k]];
          sum.x += n.x, sum.y += n.y, sum.z += n.z;
        }
        scale_to_unit_length(&sum);
      }
    });
    each_corner([&](size_t, int v) { return sums[(size_t)v]; });
    clear_dirty();
    return;
  }
  const float limit = crease_limit(o);
  each_corner([&](size_t f, int v) {
    return smoothed(normals, around.data() + first[(size_t)v], around.data() + first[(size_t)v + 1], (int)f, limit);
  });
  clear_dirty();
}

// The corners at the `count` dirty vertices (tagged by DirtyVertices) over
// the threads: the same surfaces around each vertex in the same order, so
// the same normals as smooth_corners gives them (a drag of many vertices
// recomputes them at every step).
void smooth_dirty_corners_parallel(QBObject *o, int count) {
  std::vector<Surface *> surfaces;
  surfaces.reserve((size_t)o->geom.numsurface);
  for (listitem *sl = o->geom.surfacelist; sl; sl = sl->next) surfaces.push_back((Surface *)sl->data);
  const size_t nf = surfaces.size();
  auto each_surface = [&](const std::function<void(size_t, Surface *)> &fn) {
    parallel_for(nf, kGrain, [&](size_t b, size_t e) {
      for (size_t f = b; f < e; f++) fn(f, surfaces[f]);
    });
  };
  std::vector<int> first, around;
  file_surfaces_around(
      nf, count,
      [&](size_t f, auto add) {
        for (listitem *l = surfaces[f]->svlist; l; l = l->next) {
          int v = DirtyVertices::slot(((SVertex *)l->data)->vertex);
          if (v >= 0) add(v);
        }
      },
      first, around);
  std::vector<Point3> normals(nf);
  parallel_for(nf, kGrain, [&](size_t b, size_t e) {
    for (size_t f = b; f < e; f++) normals[f] = surfaces[f]->normal;
  });
  const float limit = crease_limit(o);
  each_surface([&](size_t f, Surface *s) {
    for (listitem *l = s->svlist; l; l = l->next) {
      SVertex *c = (SVertex *)l->data;
      int v = DirtyVertices::slot(c->vertex);
      if (v < 0) continue;
      c->normal = smoothed(normals, around.data() + first[(size_t)v], around.data() + first[(size_t)v + 1],
                           (int)f, limit);
    }
  });
}

// The normals of the surfaces (over the threads when there are many);
// with `keep_flag` they stay flagged.
void calc_normals_of(const std::vector<Surface *> &surfaces, bool keep_flag) {
  parallel_for(surfaces.size(), kGrain, [&](size_t b, size_t e) {
    for (size_t i = b; i < e; i++) {
      surface_calc_normal(surfaces[i]);
      if (keep_flag) surfaces[i]->flags |= SURFACE_NORMAL_DIRTY;
    }
  });
}

void full_refresh_parallel(QBObject *o) {
  std::vector<Surface *> surfaces;
  surfaces.reserve((size_t)o->geom.numsurface);
  for (listitem *sl = o->geom.surfacelist; sl; sl = sl->next) surfaces.push_back((Surface *)sl->data);
  full_pass_over(o, surfaces, nullptr, false);
}

QBObject *highest_built_copy(QBObject *o) {
  for (int k = (int)o->subdiv_levels_built; k > 0; k--)
    if (k <= QB_MAX_SUBDIV_LEVELS && o->subdivisions[k - 1]) return o->subdivisions[k - 1];
  return nullptr;
}

}  // namespace

void QBObject::mark_dirty_surfaces() {
  number_vertices(this);
  DirtyVertices dirty(this);
  if (dirty.list.empty()) return;
  // Only the ring around the vertices that were dirty on entry: the marks
  // made here do not spread further. With every vertex dirty (a new
  // object) that is every surface with corners.
  const bool all = (int)dirty.list.size() == geom.numvert;
  for (listitem *sl = geom.surfacelist; sl; sl = sl->next) {
    Surface *s = (Surface *)sl->data;
    if (all) {
      if (s->svlist) s->flags |= SURFACE_NORMAL_DIRTY;
      continue;
    }
    bool touched = false;
    for (listitem *l = s->svlist; l && !touched; l = l->next)
      touched = DirtyVertices::slot(((SVertex *)l->data)->vertex) >= 0;
    if (!touched) continue;
    s->flags |= SURFACE_NORMAL_DIRTY;
    for (listitem *l = s->svlist; l; l = l->next) ((SVertex *)l->data)->vertex->flags |= VERTEX_NORMALS_DIRTY;
  }
  dirty.untag();
  for (Vertex *v : dirty.list) v->index = 0;
}

void QBObject::update_normals() {
  mark_dirty_surfaces();
  recompute_flagged(this);
  flags &= ~OBJECT_NORMALS_DIRTY;
  if (QBObject *copy = highest_built_copy(this)) {
    recompute_flagged(copy);
    copy->flags &= ~OBJECT_NORMALS_DIRTY;
  }
}

// QBObject::refresh; a caller that has the object's surfaces and vertices at
// hand in list order passes them (else null) for a big object's full pass.
static void refresh_object(QBObject *o, const std::vector<Surface *> *surfaces,
                           const std::vector<Vertex *> *vertices) {
  if (o->flags & (OBJECT_CHANGED | OBJECT_NORMALS_DIRTY)) qb_object_touch(o);
  if (o->flags & OBJECT_CHANGED) {
    o->flags &= ~OBJECT_CHANGED;
    o->flags |= OBJECT_SUBDIV_DIRTY | OBJECT_EDGES_DIRTY;
  }
  // Copies of a mesh whose vertices only moved follow it; copies of a
  // changed topology are rebuilt when next asked for.
  if (o->subdivision_level != 0 && !(o->flags & OBJECT_SUBDIV_DIRTY)) o->refresh_subdivision();
  if (o->flags & OBJECT_NORMALS_DIRTY) {
    const bool big = o->geom.numsurface >= kParallelSurfaces && qb_worker_count() > 1;
    if (surfaces) {
      // The lists at hand spare the walks that find each corner's vertex.
      full_pass_over(o, *surfaces, vertices, !big);
    } else if (big) {
      full_refresh_parallel(o);
    } else {
      for (listitem *sl = o->geom.surfacelist; sl; sl = sl->next) surface_calc_normal((Surface *)sl->data);
      full_corner_pass(o);
    }
    o->flags &= ~OBJECT_NORMALS_DIRTY;
    return;
  }
  o->update_normals();
}

void QBObject::refresh() { refresh_object(this, nullptr, nullptr); }

void object_update_dirty_normals(QBObject *object, int flag) {
  std::vector<Surface *> dirty;
  for (listitem *sl = object->geom.surfacelist; sl; sl = sl->next) {
    Surface *s = (Surface *)sl->data;
    if (s->flags & SURFACE_NORMAL_DIRTY) dirty.push_back(s);
  }
  calc_normals_of(dirty, flag == 0);
  incremental_corner_pass(object, flag != 0);
  if (flag != 0) object->flags &= ~OBJECT_NORMALS_DIRTY;
  qb_object_touch(object);
  if (QBObject *copy = highest_built_copy(object)) object_update_dirty_normals(copy, flag);
}

void qb_object_refresh_all(QBObject *o, const std::vector<Surface *> &surfaces, const std::vector<Vertex *> &vertices) {
  o->flags |= OBJECT_NORMALS_DIRTY;
  refresh_object(o, &surfaces, &vertices);
}

void QBObject::refresh_subdivision() {
  const int built = subdiv_levels_built < (int)QB_MAX_SUBDIV_LEVELS ? (int)subdiv_levels_built : (int)QB_MAX_SUBDIV_LEVELS;
  for (int k = 0; k < built; k++) qb_position_subdivided_vertices(subdivisions[k]);
  if (built == 0) return;
  // The copy shown gets the refresh of its own normals: the ring around
  // the vertices that moved, or all of them after a crease-angle change.
  if (QBObject *copy = qb_object_get_subdivision(this)) copy->refresh();
}

void QBObject::update_subdivision_vertex_positions() {
  const int built = subdiv_levels_built < (int)QB_MAX_SUBDIV_LEVELS ? (int)subdiv_levels_built : (int)QB_MAX_SUBDIV_LEVELS;
  for (int k = 0; k < built; k++) qb_position_subdivided_vertices(subdivisions[k]);
  for (listitem *l = children; l; l = l->next) ((QBObject *)l->data)->update_subdivision_vertex_positions();
}

void QBObject::update_subdivision_marked_vertex_positions() {
  const int built = subdiv_levels_built < (int)QB_MAX_SUBDIV_LEVELS ? (int)subdiv_levels_built : (int)QB_MAX_SUBDIV_LEVELS;
  for (int k = 0; k < built; k++) qb_position_subdivided_marked_vertices(subdivisions[k]);
  for (listitem *l = children; l; l = l->next) ((QBObject *)l->data)->update_subdivision_marked_vertex_positions();
}

void qb_object_refresh_subdivision(QBObject *object) { object->refresh_subdivision(); }

void qb_objectlist_refresh_subdivisions(listitem *objects) {
  for (listitem *l = objects; l; l = l->next) ((QBObject *)l->data)->refresh_subdivision();
}

void qb_object_refresh(QBObject *object) { object->refresh(); }

void qb_objectlist_refresh(listitem *objects) {
  for (listitem *l = objects; l; l = l->next) ((QBObject *)l->data)->refresh();
}

void object_calc_normals(QBObject *object) {
  object->refresh();
  for (listitem *l = object->children; l; l = l->next) object_calc_normals((QBObject *)l->data);
}

static void collect_tree(QBObject *object, std::vector<QBObject *> &out) {
  out.push_back(object);
  for (listitem *l = object->children; l; l = l->next) collect_tree((QBObject *)l->data, out);
}

// Each object's full pass reads and writes only that object's records, so
// the objects of a tree are spread over the threads: big ones one after the
// other (each spread over the threads itself), the small ones side by side.
void object_calc_normals_force_with(QBObject *object, const ListsAtHand &at_hand) {
  std::vector<QBObject *> objects;
  collect_tree(object, objects);
  auto refresh_object = [&](QBObject *o) {
    const std::vector<Surface *> *surfaces = nullptr;
    const std::vector<Vertex *> *vertices = nullptr;
    if (at_hand && at_hand(o, &surfaces, &vertices))
      qb_object_refresh_all(o, *surfaces, *vertices);
    else
      o->refresh();
  };
  std::vector<QBObject *> small;
  long small_surfaces = 0;
  for (QBObject *o : objects) {
    o->flags |= OBJECT_NORMALS_DIRTY;
    if (o->geom.numsurface >= kParallelSurfaces) {
      refresh_object(o);
    } else {
      small.push_back(o);
      small_surfaces += o->geom.numsurface;
    }
  }
  auto refresh = [&](size_t i) { refresh_object(small[i]); };
  // Handing work to the threads costs more than a few small objects' pass.
  if (small.size() >= 16 && small_surfaces >= kParallelSurfaces / 4)
    parallel_tasks(small.size(), refresh);
  else
    for (size_t i = 0; i < small.size(); i++) refresh(i);
}

void object_calc_normals_force(QBObject *object) { object_calc_normals_force_with(object, nullptr); }

void objectlist_calc_normals(listitem *objects) {
  for (listitem *l = objects; l; l = l->next) object_calc_normals((QBObject *)l->data);
}

void objectlist_calc_normals_force(listitem *objects) {
  for (listitem *l = objects; l; l = l->next) object_calc_normals_force((QBObject *)l->data);
}

void recalc_normals_all(void) { object_calc_normals_force(qb_get_world()); }

void qb_object_refresh_subdivision_material(QBObject *object) {
  const unsigned int kept = SURFACE_SMOOTH | SURFACE_TWOSIDED;
  for (int k = 0; k < (int)object->subdiv_levels_built && k < QB_MAX_SUBDIV_LEVELS; k++) {
    QBObject *copy = object->subdivisions[k];
    if (!copy) continue;
    for (listitem *sl = copy->geom.surfacelist; sl; sl = sl->next) {
      Surface *s = (Surface *)sl->data;
      if (!s->source) continue;
      s->col = s->source->col;
      s->flags = (s->flags & ~kept) | (s->source->flags & kept);
    }
  }
}
