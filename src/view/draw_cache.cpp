// Building the drawing arrays of a polygon object (see draw_cache.h).
#include "view/draw_cache.h"

#include <GL/glu.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "quib/object.h"
#include "quib/pref_values.h"
#include "quib/render.h"
#include "quib/vertex.h"

namespace {

unsigned long builds = 0;

// Arrays of this many floats or more: the heap is trimmed after the build.
const size_t kTrimAfter = 3u << 20;

// Surfaces above this many corners are not drawn at all.
const unsigned kMaxCorners = 32768;

// Triangles of one polygon from the GLU tessellator. The edge-flag callback
// makes it hand out separate triangles; without a combine callback a polygon
// whose edges cross is an error.
struct Tessellation {
  GLUtesselator *tess = nullptr;
  std::vector<unsigned> *out = nullptr;
  bool failed = false;
};

Tessellation tessellation;

void GLAPIENTRY tess_begin(GLenum) {}
void GLAPIENTRY tess_end() {}
void GLAPIENTRY tess_edge_flag(GLboolean) {}
void GLAPIENTRY tess_vertex(void *data) {
  tessellation.out->push_back((unsigned)(uintptr_t)data);
}
void GLAPIENTRY tess_error(GLenum) { tessellation.failed = true; }

GLUtesselator *tessellator() {
  if (!tessellation.tess) {
    GLUtesselator *t = gluNewTess();
    if (!t) return nullptr;
    gluTessCallback(t, GLU_TESS_BEGIN, (void(GLAPIENTRY *)())tess_begin);
    gluTessCallback(t, GLU_TESS_END, (void(GLAPIENTRY *)())tess_end);
    gluTessCallback(t, GLU_TESS_VERTEX, (void(GLAPIENTRY *)())tess_vertex);
    gluTessCallback(t, GLU_TESS_EDGE_FLAG, (void(GLAPIENTRY *)())tess_edge_flag);
    gluTessCallback(t, GLU_TESS_ERROR, (void(GLAPIENTRY *)())tess_error);
    tessellation.tess = t;
  }
  return tessellation.tess;
}

// Triangles of the polygon whose corners are the cache entries `corners`
// (n of them, in order); false when the tessellator refuses it.
bool tessellate(QBDrawCache *c, const unsigned *corners, unsigned n, std::vector<unsigned> *out) {
  GLUtesselator *t = tessellator();
  if (!t) return false;
  std::vector<double> coords((size_t)n * 3);
  size_t before = out->size();
  tessellation.out = out;
  tessellation.failed = false;
  gluTessBeginPolygon(t, nullptr);
  gluTessBeginContour(t);
  for (unsigned i = 0; i < n && !tessellation.failed; i++) {
    for (int k = 0; k < 3; k++) coords[(size_t)i * 3 + k] = c->positions[(size_t)corners[i] * 3 + k];
    gluTessVertex(t, &coords[(size_t)i * 3], (void *)(uintptr_t)corners[i]);
  }
  gluTessEndContour(t);
  gluTessEndPolygon(t);
  tessellation.out = nullptr;
  if (tessellation.failed || (out->size() - before) % 3 != 0) {
    out->resize(before);
    return false;
  }
  return true;
}

// Corners that share a vertex, normal and texture coordinates share one
// entry of the arrays (a smooth mesh has about one entry per vertex instead
// of one per corner). An entry is shared only with corners that come at
// most this many entries after it, so the entries one piece of triangles
// or lines refers to stay close together whatever the order of the
// surfaces (the driver copies the span of entries a draw call refers to).
const unsigned kShareWindow = 65536;

// The entry each vertex of the object was given last, found through the
// vertex's scratch pointer while the arrays are built; the pointers the
// vertices held are given back when it goes out of scope (a redraw can come
// in the middle of an algorithm that uses them).
class LastEntries {
 public:
  explicit LastEntries(QBObject *o) {
    slots_.assign((size_t)(o->geom.numvert > 0 ? o->geom.numvert : 0), 0);
    saved_.reserve(slots_.size());
    size_t i = 0;
    listitem *l = o->geom.vertexlist;
    for (; l && i < slots_.size(); l = l->next, i++) {
      Vertex *v = (Vertex *)l->data;
      saved_.push_back(v);
      saved_.push_back(v->scratch);
      v->scratch = &slots_[i];
    }
    whole_list_ = !l && i == slots_.size();
  }
  ~LastEntries() {
    for (size_t i = 0; i < saved_.size(); i += 2) ((Vertex *)saved_[i])->scratch = saved_[i + 1];
  }
  // The vertex's number in the object's list, or kNoVertex for a vertex
  // that is not in it.
  unsigned number(const Vertex *v) {
    unsigned *s = slot(v);
    return s ? (unsigned)(s - slots_.data()) : kNoVertex;
  }
  size_t size() const { return slots_.size(); }
  // An entry of each vertex, in list order, into `out`; false (and `out`
  // empty) when a vertex has none.
  bool entry_of_each(std::vector<unsigned> *out) const {
    out->clear();
    if (!whole_list_) return false;
    for (unsigned s : slots_)
      if (!s) return false;
    out->reserve(slots_.size());
    for (unsigned s : slots_) out->push_back(s - 1);
    return true;
  }
  static const unsigned kNoVertex = ~0u;

  // The vertex's slot (entry + 1, 0 for none), or null for a vertex that is
  // not in the object's list.
  unsigned *slot(const Vertex *v) {
    const uintptr_t p = (uintptr_t)v->scratch, first = (uintptr_t)slots_.data();
    if (slots_.empty() || p < first || p >= first + slots_.size() * sizeof(unsigned) ||
        (p - first) % sizeof(unsigned) != 0)
      return nullptr;
    return (unsigned *)v->scratch;
  }

 private:
  std::vector<unsigned> slots_;
  std::vector<void *> saved_;
  bool whole_list_ = false;  // the list holds numvert vertices
};

// Appends `count` indices from `first` to the run list, joining the last
// run when material and culling agree.
void add_run(std::vector<DrawRun> &runs, int material, bool cull, unsigned first, unsigned count) {
  if (!count) return;
  if (!runs.empty()) {
    DrawRun &last = runs.back();
    if (last.material == material && last.cull == cull && last.first + last.count == first) {
      last.count += count;
      return;
    }
  }
  runs.push_back(DrawRun{material, cull, first, count});
}

// Marks in `dropped` every pair of entries in `lines` (GL_LINES pairs; the
// entries' vertex numbers in `entry_vertex`) that joins the same two
// vertices as an earlier pair, in either direction; returns how many.
size_t mark_repeated_pairs(const std::vector<unsigned> &lines, const std::vector<unsigned> &entry_vertex,
                           size_t vertices, std::vector<bool> &dropped) {
  const size_t pairs = lines.size() / 2;
  dropped.assign(pairs, false);
  if (pairs < 2 || vertices == 0) return 0;
  const unsigned kNone = ~0u;
  auto ends = [&](size_t k, unsigned *lo, unsigned *hi) {
    unsigned a = entry_vertex[lines[2 * k]], b = entry_vertex[lines[2 * k + 1]];
    if (a == kNone || b == kNone) return false;
    *lo = a < b ? a : b, *hi = a < b ? b : a;
    return true;
  };
  // The pairs grouped by their lower vertex, in outline order within a group.
  std::vector<unsigned> start(vertices + 1, 0);
  unsigned lo = 0, hi = 0;
  for (size_t k = 0; k < pairs; k++)
    if (ends(k, &lo, &hi)) start[lo + 1]++;
  for (size_t v = 0; v < vertices; v++) start[v + 1] += start[v];
  std::vector<unsigned> grouped(start[vertices]), fill(start.begin(), start.end() - 1);
  for (size_t k = 0; k < pairs; k++)
    if (ends(k, &lo, &hi)) grouped[fill[lo]++] = (unsigned)k;
  std::vector<unsigned>().swap(fill);
  size_t drops = 0;
  std::vector<uint64_t> keys;  // a crowded group: (upper vertex, pair) sorted
  for (size_t v = 0; v < vertices; v++) {
    const unsigned from = start[v], to = start[v + 1];
    if (to - from <= 16) {
      for (unsigned i = from; i < to; i++) {
        if (dropped[grouped[i]]) continue;
        unsigned lo_i = 0, hi_i = 0;
        ends(grouped[i], &lo_i, &hi_i);
        for (unsigned j = i + 1; j < to; j++) {
          unsigned lo_j = 0, hi_j = 0;
          ends(grouped[j], &lo_j, &hi_j);
          if (hi_j == hi_i && !dropped[grouped[j]]) dropped[grouped[j]] = true, drops++;
        }
      }
      continue;
    }
    keys.clear();
    for (unsigned i = from; i < to; i++) {
      unsigned lo_i = 0, hi_i = 0;
      ends(grouped[i], &lo_i, &hi_i);
      keys.push_back((uint64_t)hi_i << 32 | grouped[i]);
    }
    std::sort(keys.begin(), keys.end());
    for (size_t i = 1; i < keys.size(); i++)
      if (keys[i] >> 32 == keys[i - 1] >> 32) dropped[(uint32_t)keys[i]] = true, drops++;
  }
  return drops;
}

// Keeps the first pair of every edge in `outline` and drops the later pairs
// of the same two vertices: an edge between two surfaces is drawn once, by
// the first surface, which is the one the depth test let through when it
// was drawn twice. The runs are shortened to match. The cage lines of a
// subdivided copy, where each piece of a cage edge lies between two
// surfaces too, are kept once each in the same way.
void drop_repeated_edges(QBDrawCache *c, const std::vector<unsigned> &entry_vertex, size_t vertices) {
  std::vector<bool> dropped;
  if (mark_repeated_pairs(c->control_lines, entry_vertex, vertices, dropped)) {
    size_t out = 0;
    for (size_t k = 0; k < dropped.size(); k++) {
      if (dropped[k]) continue;
      c->control_lines[out] = c->control_lines[2 * k], c->control_lines[out + 1] = c->control_lines[2 * k + 1];
      out += 2;
    }
    c->control_lines.resize(out);
    c->control_lines.shrink_to_fit();
  }
  if (!mark_repeated_pairs(c->outline, entry_vertex, vertices, dropped)) return;
  // Compact the pairs run by run.
  size_t out = 0;
  std::vector<DrawRun> runs;
  runs.swap(c->outline_runs);
  for (const DrawRun &run : runs) {
    const unsigned first = (unsigned)out;
    for (unsigned k = run.first / 2; k < (run.first + run.count) / 2; k++) {
      if (dropped[k]) continue;
      c->outline[out] = c->outline[2 * k], c->outline[out + 1] = c->outline[2 * k + 1];
      out += 2;
    }
    add_run(c->outline_runs, run.material, run.cull, first, (unsigned)out - first);
  }
  c->outline.resize(out);
  c->outline.shrink_to_fit();
}

template <typename T>
void trim(std::vector<T> &v) {
  if (v.capacity() - v.size() > v.size() / 8) v.shrink_to_fit();
}

// A unit normal as three shorts (x 32767); false when a component is not
// within -1..1 (a normal that was never worked out, or not of unit length).
bool pack_normal(const float n[3], short packed[3]) {
  for (int k = 0; k < 3; k++) {
    if (!(n[k] >= -1.0f && n[k] <= 1.0f)) return false;
    packed[k] = (short)std::lrint(n[k] * 32767.0f);
  }
  return true;
}

// Where the views draw a vertex now: with a preview's pending offset for
// the arrays of a drag, stored otherwise.
Point3 position_of(Vertex *v, bool moving) {
  Point3 p{v->x, v->y, v->z};
  if (moving) vertex_draw_position(v, &p);
  return p;
}

const unsigned kDrawnFlags = SURFACE_HIDDEN | SURFACE_SMOOTH | SURFACE_TWOSIDED;

// A sum of what the layout of per-corner arrays depends on, in surface
// order: each shown surface, its type, flags, material and corners.
struct ShapeSum {
  uint64_t h = 1469598103934665603ull;
  void add(uint64_t x) {
    h ^= x + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h *= 1099511628211ull;
  }
  void surface(const Surface *s) {
    add((uintptr_t)s);
    add(((uint64_t)(unsigned)s->type << 40) ^ ((uint64_t)(s->flags & kDrawnFlags) << 8) ^ (uint64_t)(unsigned)s->col);
  }
};

// Builds the arrays; with `short_normals` the normals go as shorts, and
// false is returned when one does not fit them (the arrays are then
// incomplete). The arrays of a drag keep float normals, written in place.
bool build(QBDrawCache *c, QBObject *o, bool textured, bool is_copy, bool moving, bool short_normals) {
  c->moving = moving;
  c->corner_entries.clear();
  if (!moving) c->corner_entries.shrink_to_fit();
  ShapeSum shape;
  c->revision = o->revision;
  c->numvert = o->geom.numvert;
  c->numsurface = o->geom.numsurface;
  c->has_uv = textured;
  c->uv_repeat[0] = o->texture_repeat[0], c->uv_repeat[1] = o->texture_repeat[1];
  c->uv_offset[0] = o->texture_offset[0], c->uv_offset[1] = o->texture_offset[1];
  c->split_quads = prefs_triangulate_quads && !is_copy;
  c->is_copy = is_copy;
  c->positions.clear(), c->normals.clear(), c->short_normals.clear(), c->uvs.clear();
  c->triangles.clear(), c->triangle_runs.clear();
  c->outline.clear(), c->outline_runs.clear();
  c->one_by_one.clear();
  std::vector<float>().swap(c->vertex_points);  // made when first drawn
  std::vector<unsigned>().swap(c->point_entries);
  c->control_lines.clear();
  c->control_lines_complete = true;
  // Room for every corner at once: the arrays are filled in one pass.
  size_t all_corners = 0, shown = 0;
  for (listitem *sl = o->geom.surfacelist; sl; sl = sl->next) {
    Surface *s = (Surface *)sl->data;
    if (s && !(s->flags & SURFACE_HIDDEN)) all_corners += s->numvert, shown++;
  }
  c->positions.reserve(all_corners * 3);
  if (short_normals) c->short_normals.reserve(all_corners * 3);
  else c->normals.reserve(all_corners * 3);
  if (textured) c->uvs.reserve(all_corners * 2);
  c->triangles.reserve((all_corners > 2 * shown ? all_corners - 2 * shown : 0) * 3);
  if (!is_copy) c->outline.reserve(all_corners * 2);

  LastEntries last(o);
  std::vector<unsigned> polygon, corners;  // corners: the entries of one surface's corners
  std::vector<unsigned> entry_vertex;      // the vertex number of each entry
  entry_vertex.reserve(all_corners);
  for (listitem *sl = o->geom.surfacelist; sl; sl = sl->next) {
    Surface *s = (Surface *)sl->data;
    if (!s || (s->flags & SURFACE_HIDDEN)) continue;
    unsigned n = 0;
    for (listitem *l = s->svlist; l; l = l->next) n++;
    if (n > kMaxCorners) c->control_lines_complete = false;
    if (n == 0 || n > kMaxCorners) continue;
    const bool polygon_type = s->type == SURFACE_POLYGON;
    const bool smooth = (s->flags & SURFACE_SMOOTH) != 0;
    if (moving) shape.surface(s);
    corners.clear();
    for (listitem *l = s->svlist; l; l = l->next) {
      SVertex *corner = (SVertex *)l->data;
      Vertex *v = corner->vertex;
      if (moving) shape.add((uintptr_t)corner);
      const Point3 &nv = smooth ? corner->normal : s->normal;
      float uv[2] = {0, 0};
      if (textured) {
        uv[0] = corner->u * c->uv_repeat[0] + c->uv_offset[0];
        uv[1] = corner->v * c->uv_repeat[1] + c->uv_offset[1];
      }
      const float normal[3] = {nv.x, nv.y, nv.z};
      short packed[3] = {0, 0, 0};
      if (short_normals && !pack_normal(normal, packed)) return false;
      const unsigned entries = (unsigned)(c->positions.size() / 3);
      unsigned *slot = last.slot(v);
      if (slot && *slot && entries - (*slot - 1) <= kShareWindow) {
        const unsigned e = *slot - 1;
        const bool same_normal = short_normals
                                     ? std::memcmp(&c->short_normals[(size_t)e * 3], packed, sizeof packed) == 0
                                     : std::memcmp(&c->normals[(size_t)e * 3], normal, sizeof normal) == 0;
        if (same_normal &&
            (!textured || std::memcmp(&c->uvs[(size_t)e * 2], uv, sizeof uv) == 0)) {
          corners.push_back(e);
          if (moving) c->corner_entries.push_back(e);
          continue;
        }
      }
      const Point3 p = position_of(v, moving);
      c->positions.push_back(p.x), c->positions.push_back(p.y), c->positions.push_back(p.z);
      if (short_normals) c->short_normals.insert(c->short_normals.end(), packed, packed + 3);
      else c->normals.insert(c->normals.end(), normal, normal + 3);
      if (textured) c->uvs.insert(c->uvs.end(), uv, uv + 2);
      if (slot) *slot = entries + 1;
      entry_vertex.push_back(last.number(v));
      corners.push_back(entries);
      if (moving) c->corner_entries.push_back(entries);
    }
    // Outline: every edge of the loop, without the closing one for open lines.
    // A subdivided copy's arrays have none: the copy is drawn filled with its
    // cage lines over it, and the outline pass draws it from arrays built
    // for that pass (not as a copy's).
    const unsigned outline_first = (unsigned)c->outline.size();
    const unsigned edges = is_copy ? 0 : (s->type == SURFACE_LINE) ? n - 1 : (n > 1 ? n : 0);
    for (unsigned i = 0; i < edges; i++) {
      c->outline.push_back(corners[i]);
      c->outline.push_back(corners[(i + 1) % n]);
    }
    add_run(c->outline_runs, s->col, false, outline_first, (unsigned)c->outline.size() - outline_first);
    // Cage lines: each corner to the next (wrapping; a one-corner polygon
    // gives a line of no length), not past the end of an open line.
    {
      unsigned i = 0;
      for (listitem *l = s->svlist; l; l = l->next, i++) {
        if (!l->next && s->type == SURFACE_LINE) break;
        const Vertex *a = ((SVertex *)l->data)->vertex;
        const Vertex *b = ((SVertex *)(l->next ? l->next : s->svlist)->data)->vertex;
        if (!(a->flags & VERTEX_CONTROL) || !(b->flags & VERTEX_CONTROL)) continue;
        c->control_lines.push_back(corners[i]);
        c->control_lines.push_back(corners[(i + 1) % n]);
      }
    }

    if (!polygon_type || n < 3) {
      c->one_by_one.push_back(s);
      continue;
    }
    const bool cull = !(s->flags & SURFACE_TWOSIDED);
    const unsigned tri_first = (unsigned)c->triangles.size();
    auto triangle = [c](unsigned a, unsigned b, unsigned d) {
      c->triangles.push_back(a), c->triangles.push_back(b), c->triangles.push_back(d);
    };
    if (n == 3) {
      triangle(corners[0], corners[1], corners[2]);
    } else if (n == 4 && !c->split_quads) {
      // The strip 0, 1, 3, 2 as two triangles of the same orientation.
      triangle(corners[0], corners[1], corners[3]);
      triangle(corners[3], corners[1], corners[2]);
    } else {
      polygon.clear();
      if (tessellate(c, corners.data(), n, &polygon)) {
        s->flags &= ~SURFACE_TRIANGULATION_FAILED;
        c->triangles.insert(c->triangles.end(), polygon.begin(), polygon.end());
      } else {
        s->flags |= SURFACE_TRIANGULATION_FAILED;
        c->one_by_one.push_back(s);
      }
    }
    add_run(c->triangle_runs, s->col, cull, tri_first, (unsigned)c->triangles.size() - tri_first);
  }
  // The corner arrays were sized for one entry per corner: cut to size when
  // corners shared entries (a copy; not worth it for a few).
  trim(c->positions), trim(c->normals), trim(c->short_normals), trim(c->uvs);
  // Once the heap cuts large blocks itself (after the first large one was
  // freed) the cut arrays' old blocks stay in it, filled; give their pages
  // back before the outline's working arrays are made.
  if (c->positions.size() >= kTrimAfter) malloc_trim(0);
  drop_repeated_edges(c, entry_vertex, last.size());
  // Every entry of a vertex lies at its position: the vertex overlay draws
  // from the same positions (a drag's arrays keep their own points).
  if (!moving && !last.entry_of_each(&c->point_entries)) std::vector<unsigned>().swap(c->point_entries);
  if (is_copy && !c->point_entries.empty()) {
    // The copy's dots: the entries of its vertices with a proxy, in list
    // order (a walk each view would otherwise make over every vertex).
    size_t kept = 0, i = 0;
    for (listitem *l = o->geom.vertexlist; l; l = l->next, i++)
      if (((Vertex *)l->data)->proxy) c->point_entries[kept++] = c->point_entries[i];
    c->point_entries.resize(kept);
    c->point_entries.shrink_to_fit();
  }
  c->shape = shape.h;
  return true;
}

// A build for draw_cache_get or draw_cache_get_moving: short normals where
// they fit (not for a drag); the heap trimmed after a large one.
void build_arrays(QBDrawCache *c, QBObject *o, bool textured, bool is_copy, bool moving) {
  builds++;
  if (moving || !build(c, o, textured, is_copy, false, true)) build(c, o, textured, is_copy, moving, false);
  // The build's scratch arrays of a large object are free now: give their
  // pages back rather than keep them with the heap.
  if (c->positions.size() >= kTrimAfter) malloc_trim(0);
}

// Normals within this of each other share an entry while a drag moves the
// vertices: the sums at a vertex that were equal when the arrays were built
// may part in their last bits as the surfaces move (a lighting difference
// far below one colour step); corners whose normals part further need new
// arrays.
const float kSharedNormalSlack = 1e-4f;

// Arrays of a drag: the drawn positions and the corners' normals written in
// place, in the order the arrays were built, with the sum of the layout on
// the way; false (and nothing sure written) when the layout is not the one
// built or two corners sharing an entry no longer have the same normal.
bool rewrite_moving(QBDrawCache *c, QBObject *o) {
  ShapeSum shape;
  float *pos = c->positions.data(), *nor = c->normals.data();
  const size_t entries = c->positions.size() / 3, corners = c->corner_entries.size();
  const unsigned *entry_of = c->corner_entries.data();
  std::vector<char> written(entries, 0);
  size_t k = 0;
  for (listitem *sl = o->geom.surfacelist; sl; sl = sl->next) {
    Surface *s = (Surface *)sl->data;
    if (!s || (s->flags & SURFACE_HIDDEN)) continue;
    unsigned n = 0;
    for (listitem *l = s->svlist; l; l = l->next) n++;
    if (n == 0 || n > kMaxCorners) continue;
    if (k + n > corners) return false;
    shape.surface(s);
    const bool smooth = (s->flags & SURFACE_SMOOTH) != 0;
    for (listitem *l = s->svlist; l; l = l->next, k++) {
      SVertex *corner = (SVertex *)l->data;
      shape.add((uintptr_t)corner);
      const size_t e = entry_of[k];
      if (e >= entries) return false;
      const Point3 &nv = smooth ? corner->normal : s->normal;
      float *q = nor + e * 3;
      if (written[e]) {
        if (std::fabs(q[0] - nv.x) > kSharedNormalSlack || std::fabs(q[1] - nv.y) > kSharedNormalSlack ||
            std::fabs(q[2] - nv.z) > kSharedNormalSlack)
          return false;
        continue;
      }
      written[e] = 1;
      const Point3 p = position_of(corner->vertex, true);
      pos[e * 3] = p.x, pos[e * 3 + 1] = p.y, pos[e * 3 + 2] = p.z;
      q[0] = nv.x, q[1] = nv.y, q[2] = nv.z;
    }
  }
  if (k != corners || shape.h != c->shape) return false;
  float *points = c->vertex_points.data();
  size_t i = 0;
  for (listitem *l = o->geom.vertexlist; l && i + 3 <= c->vertex_points.size(); l = l->next, i += 3) {
    const Point3 p = position_of((Vertex *)l->data, true);
    points[i] = p.x, points[i + 1] = p.y, points[i + 2] = p.z;
  }
  return true;
}

// Whether the settings the arrays were built with are those asked for now
// (the revision apart).
bool settings_fit(const QBDrawCache *c, const QBObject *o, bool textured, bool is_copy) {
  if (c->numvert != o->geom.numvert ||
      c->numsurface != o->geom.numsurface || c->is_copy != is_copy)
    return false;
  if (c->split_quads != (prefs_triangulate_quads && !is_copy)) return false;
  if (textured) {
    if (!c->has_uv) return false;
    if (c->uv_repeat[0] != o->texture_repeat[0] || c->uv_repeat[1] != o->texture_repeat[1] ||
        c->uv_offset[0] != o->texture_offset[0] || c->uv_offset[1] != o->texture_offset[1])
      return false;
  }
  return true;
}

bool fits(const QBDrawCache *c, const QBObject *o, bool textured, bool is_copy) {
  return !c->moving && c->revision == o->revision && settings_fit(c, o, textured, is_copy);
}

QBDrawCache *cache_of(QBObject *object) {
  if (!object->draw_cache) {
    qb_draw_cache_free = draw_cache_free;
    object->draw_cache = new QBDrawCache;
  }
  return object->draw_cache;
}

}  // namespace

QBDrawCache *draw_cache_get(QBObject *object, bool textured, bool is_copy) {
  QBDrawCache *c = cache_of(object);
  if (!fits(c, object, textured, is_copy)) build_arrays(c, object, textured, is_copy, false);
  return c;
}

QBDrawCache *draw_cache_get_for_lines(QBObject *object) {
  QBDrawCache *c = object->draw_cache;
  if (c && fits(c, object, false, c->is_copy)) return c;
  return draw_cache_get(object, false, true);
}

QBDrawCache *draw_cache_get_moving(QBObject *object, bool textured, bool is_copy, unsigned serial) {
  QBDrawCache *c = cache_of(object);
  if (!c->moving || !settings_fit(c, object, textured, is_copy)) {
    build_arrays(c, object, textured, is_copy, true);
  } else if (c->serial != serial && !rewrite_moving(c, object)) {
    build_arrays(c, object, textured, is_copy, true);
  }
  c->serial = serial;
  return c;
}

const std::vector<float> &draw_cache_vertex_points(QBDrawCache *c, QBObject *o) {
  if (c->vertex_points.empty() && o->geom.numvert > 0) {
    c->vertex_points.reserve((size_t)o->geom.numvert * 3);
    for (listitem *l = o->geom.vertexlist; l; l = l->next) {
      const Point3 p = position_of((Vertex *)l->data, c->moving);
      c->vertex_points.push_back(p.x), c->vertex_points.push_back(p.y), c->vertex_points.push_back(p.z);
    }
  }
  return c->vertex_points;
}

void draw_cache_free(QBDrawCache *cache) { delete cache; }

unsigned long draw_cache_build_count(void) { return builds; }
