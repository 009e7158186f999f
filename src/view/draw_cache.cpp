// Building the drawing arrays of a polygon object (see draw_cache.h).
#include "view/draw_cache.h"

#include <GL/glu.h>

#include <cstdint>

#include "quib/object.h"
#include "quib/pref_values.h"
#include "quib/vertex.h"

namespace {

unsigned long builds = 0;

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

// Triangles of the polygon whose corners are the cache entries first ..
// first + n - 1; false when the tessellator refuses it.
bool tessellate(QBDrawCache *c, unsigned first, unsigned n, std::vector<unsigned> *out) {
  GLUtesselator *t = tessellator();
  if (!t) return false;
  std::vector<double> coords((size_t)n * 3);
  size_t before = out->size();
  tessellation.out = out;
  tessellation.failed = false;
  gluTessBeginPolygon(t, nullptr);
  gluTessBeginContour(t);
  for (unsigned i = 0; i < n && !tessellation.failed; i++) {
    for (int k = 0; k < 3; k++) coords[(size_t)i * 3 + k] = c->positions[(size_t)(first + i) * 3 + k];
    gluTessVertex(t, &coords[(size_t)i * 3], (void *)(uintptr_t)(first + i));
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

void build(QBDrawCache *c, QBObject *o, bool textured, bool is_copy) {
  builds++;
  c->revision = o->revision;
  c->numvert = o->geom.numvert;
  c->numsurface = o->geom.numsurface;
  c->has_uv = textured;
  c->uv_repeat[0] = o->texture_repeat[0], c->uv_repeat[1] = o->texture_repeat[1];
  c->uv_offset[0] = o->texture_offset[0], c->uv_offset[1] = o->texture_offset[1];
  c->split_quads = prefs_triangulate_quads && !is_copy;
  c->is_copy = is_copy;
  c->positions.clear(), c->normals.clear(), c->uvs.clear();
  c->triangles.clear(), c->triangle_runs.clear();
  c->outline.clear(), c->outline_runs.clear();
  c->one_by_one.clear();
  c->vertex_points.clear();

  c->vertex_points.reserve((size_t)o->geom.numvert * 3);
  for (listitem *l = o->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    c->vertex_points.push_back(v->x), c->vertex_points.push_back(v->y), c->vertex_points.push_back(v->z);
  }
  // Room for every corner at once: the arrays are filled in one pass.
  size_t corners = 0, shown = 0;
  for (listitem *sl = o->geom.surfacelist; sl; sl = sl->next) {
    Surface *s = (Surface *)sl->data;
    if (s && !(s->flags & SURFACE_HIDDEN)) corners += s->numvert, shown++;
  }
  c->positions.reserve(corners * 3);
  c->normals.reserve(corners * 3);
  if (textured) c->uvs.reserve(corners * 2);
  c->triangles.reserve((corners > 2 * shown ? corners - 2 * shown : 0) * 3);
  c->outline.reserve(corners * 2);

  std::vector<unsigned> polygon;
  for (listitem *sl = o->geom.surfacelist; sl; sl = sl->next) {
    Surface *s = (Surface *)sl->data;
    if (!s || (s->flags & SURFACE_HIDDEN)) continue;
    unsigned n = 0;
    for (listitem *l = s->svlist; l; l = l->next) n++;
    if (n == 0 || n > kMaxCorners) continue;
    const bool polygon_type = s->type == SURFACE_POLYGON;
    const unsigned first = (unsigned)(c->positions.size() / 3);
    const bool smooth = (s->flags & SURFACE_SMOOTH) != 0;
    for (listitem *l = s->svlist; l; l = l->next) {
      SVertex *corner = (SVertex *)l->data;
      Vertex *v = corner->vertex;
      c->positions.push_back(v->x), c->positions.push_back(v->y), c->positions.push_back(v->z);
      const Point3 &nv = smooth ? corner->normal : s->normal;
      c->normals.push_back(nv.x), c->normals.push_back(nv.y), c->normals.push_back(nv.z);
      if (textured) {
        c->uvs.push_back(corner->u * c->uv_repeat[0] + c->uv_offset[0]);
        c->uvs.push_back(corner->v * c->uv_repeat[1] + c->uv_offset[1]);
      }
    }
    // Outline: every edge of the loop, without the closing one for open lines.
    const unsigned outline_first = (unsigned)c->outline.size();
    const unsigned edges = (s->type == SURFACE_LINE) ? n - 1 : (n > 1 ? n : 0);
    for (unsigned i = 0; i < edges; i++) {
      c->outline.push_back(first + i);
      c->outline.push_back(first + (i + 1) % n);
    }
    add_run(c->outline_runs, s->col, false, outline_first, (unsigned)c->outline.size() - outline_first);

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
      triangle(first, first + 1, first + 2);
    } else if (n == 4 && !c->split_quads) {
      // The strip 0, 1, 3, 2 as two triangles of the same orientation.
      triangle(first, first + 1, first + 3);
      triangle(first + 3, first + 1, first + 2);
    } else {
      polygon.clear();
      if (tessellate(c, first, n, &polygon)) {
        s->flags &= ~SURFACE_TRIANGULATION_FAILED;
        c->triangles.insert(c->triangles.end(), polygon.begin(), polygon.end());
      } else {
        s->flags |= SURFACE_TRIANGULATION_FAILED;
        c->one_by_one.push_back(s);
      }
    }
    add_run(c->triangle_runs, s->col, cull, tri_first, (unsigned)c->triangles.size() - tri_first);
  }
}

bool fits(const QBDrawCache *c, const QBObject *o, bool textured, bool is_copy) {
  if (c->revision != o->revision || c->numvert != o->geom.numvert ||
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

}  // namespace

QBDrawCache *draw_cache_get(QBObject *object, bool textured, bool is_copy) {
  if (!object->draw_cache) {
    qb_draw_cache_free = draw_cache_free;
    object->draw_cache = new QBDrawCache;
  }
  QBDrawCache *c = object->draw_cache;
  if (!fits(c, object, textured, is_copy)) build(c, object, textured, is_copy);
  return c;
}

void draw_cache_free(QBDrawCache *cache) { delete cache; }

unsigned long draw_cache_build_count(void) { return builds; }
