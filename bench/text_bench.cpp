// Extruded TrueType text of DejaVuSans: a sentence repeated to 10^2, 10^3
// and 10^4 characters at detail 4 and 16, the layout and the group copy the
// text command makes (its undo step and drawing are not timed). The time
// per character must stay flat: repeated glyphs come from the cache.
//
// The floor, in the same run: for the distinct glyphs of the sentence,
// FreeType loads each outline and decomposes it (FT_Outline_Decompose) into
// points at the same curve step, and the GLU tessellator fills it once.
// BM_TextGlyphsDistinct builds the same distinct glyphs with our builders
// (outline, both faces, walls, the object with merged vertices and normals),
// BM_TextGlyphsDistinctFlat the flat ones (one tessellation, as the floor);
// their ratio to BM_TextFloor is the cost of our building over the floor.
#include <benchmark/benchmark.h>

#include <GL/glu.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/world.h"
#include "quib/entity.h"
#include "quib/object.h"
#include "shapes/ttfont.h"

#include FT_OUTLINE_H

namespace {

const char *const kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kSentence = "The quick brown fox jumps over the lazy dog. 0123456789 ";

std::string text_of(size_t n) {
  std::string t;
  while (t.size() < n) t += kSentence;
  t.resize(n);
  return t;
}

std::string distinct_of(const std::string &s) {
  std::set<char> seen;
  std::string d;
  for (char c : s)
    if (c != ' ' && seen.insert(c).second) d += c;
  return d;
}

void ready() {
  static bool done = [] {
    init_classes();
    qb_set_new_world();
    return true;
  }();
  benchmark::DoNotOptimize(done);
}

void report(benchmark::State &state, size_t characters) {
  state.counters["chars"] = (double)characters;
  state.counters["us_per_char"] = benchmark::Counter((double)characters * 1e-6,
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// One text as the command makes it: a new font (empty glyph cache), the
// layout and the copy of the group.
void make_text(const std::string &text, int detail, benchmark::State &state) {
  FTGLExtrdFont font(kFont);
  font.set_depth(0.2f);
  font.set_char_size(12, kTextResolution);
  font.set_curve_step(1.0f / detail);
  font.set_char_map(FT_ENCODING_UNICODE);
  font.render_text(text.c_str());
  QBObject *group = font.take_group();
  state.PauseTiming();
  object_free(group);
  state.ResumeTiming();
}

void BM_TextExtruded(benchmark::State &state) {
  ready();
  const std::string text = text_of((size_t)state.range(0));
  for (auto _ : state) make_text(text, (int)state.range(1), state);
  report(state, text.size());
}

// The distinct glyphs built once each from their FreeType outlines (face
// opened and sized outside the timing; freeing not timed).
template <typename Make>
void time_distinct(benchmark::State &state, Make make) {
  ready();
  const std::string text = distinct_of(kSentence);
  FTFace face(kFont);
  FTSize size;
  size.char_size(face.face(), 12, kTextResolution);
  std::vector<unsigned> indices;
  for (char c : text) indices.push_back(FT_Get_Char_Index(face.face(), (unsigned char)c));
  const float step = 1.0f / (float)state.range(1);
  for (auto _ : state) {
    std::vector<std::unique_ptr<FTGlyph>> made;
    for (unsigned i : indices) made.emplace_back(make(face.load_glyph(i), step));
    state.PauseTiming();
    made.clear();
    state.ResumeTiming();
  }
  report(state, text.size());
}

void BM_TextGlyphsDistinct(benchmark::State &state) {
  time_distinct(state, [](FT_Glyph g, float step) { return new FTExtrdGlyph(g, step, 0.2f); });
}

void BM_TextGlyphsDistinctFlat(benchmark::State &state) {
  time_distinct(state, [](FT_Glyph g, float step) { return new FTPolyGlyph(g, step); });
}

// ---- the floor: FreeType's decomposition and one GLU tessellation ----

struct Flattened {
  std::vector<std::vector<GLdouble>> contours;  // x y z triples
  double step = 0.25;
  FT_Vector last = {0, 0};
  void point(double x, double y) {
    contours.back().insert(contours.back().end(), {x, y, 0});
  }
};

int move_to(const FT_Vector *to, void *user) {
  Flattened *f = static_cast<Flattened *>(user);
  f->contours.emplace_back();
  f->point((double)to->x, (double)to->y);
  f->last = *to;
  return 0;
}
int line_to(const FT_Vector *to, void *user) {
  Flattened *f = static_cast<Flattened *>(user);
  f->point((double)to->x, (double)to->y);
  f->last = *to;
  return 0;
}
int conic_to(const FT_Vector *c, const FT_Vector *to, void *user) {
  Flattened *f = static_cast<Flattened *>(user);
  for (double t = f->step; t <= 1.0 + 1e-9; t += f->step) {
    const double a = (1 - t) * (1 - t), b = 2 * t * (1 - t), d = t * t;
    f->point(a * f->last.x + b * c->x + d * to->x, a * f->last.y + b * c->y + d * to->y);
  }
  f->last = *to;
  return 0;
}
int cubic_to(const FT_Vector *c1, const FT_Vector *c2, const FT_Vector *to, void *user) {
  Flattened *f = static_cast<Flattened *>(user);
  for (double t = f->step; t <= 1.0 + 1e-9; t += f->step) {
    const double u = 1 - t, a = u * u * u, b = 3 * t * u * u, c = 3 * t * t * u, d = t * t * t;
    f->point(a * f->last.x + b * c1->x + c * c2->x + d * to->x, a * f->last.y + b * c1->y + c * c2->y + d * to->y);
  }
  f->last = *to;
  return 0;
}

struct Triangles {
  std::vector<const GLdouble *> vertices;
  std::vector<std::vector<GLdouble>> made;
};
void GLAPIENTRY tess_begin(GLenum, void *) {}
void GLAPIENTRY tess_vertex(void *v, void *t) { static_cast<Triangles *>(t)->vertices.push_back((const GLdouble *)v); }
void GLAPIENTRY tess_combine(GLdouble c[3], void *[4], GLfloat[4], void **out, void *t) {
  Triangles *tr = static_cast<Triangles *>(t);
  tr->made.push_back({c[0], c[1], c[2]});
  *out = tr->made.back().data();
}
void GLAPIENTRY tess_end(void *) {}

void BM_TextFloor(benchmark::State &state) {
  const std::string text = distinct_of(kSentence);
  FT_Library library;
  FT_Init_FreeType(&library);
  FT_Face face;
  FT_New_Face(library, kFont, 0, &face);
  FT_Set_Char_Size(face, 0, 12 * 64, kTextResolution, kTextResolution);
  const FT_Outline_Funcs funcs = {move_to, line_to, conic_to, cubic_to, 0, 0};
  GLUtesselator *tess = gluNewTess();
  gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(tess_begin));
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(tess_vertex));
  gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(tess_combine));
  gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(tess_end));
  gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
  gluTessNormal(tess, 0, 0, 1);
  for (auto _ : state) {
    for (char c : text) {
      FT_Load_Glyph(face, FT_Get_Char_Index(face, (unsigned char)c), FT_LOAD_NO_HINTING);
      Flattened f;
      f.step = 1.0 / (double)state.range(1);
      FT_Outline_Decompose(&face->glyph->outline, &funcs, &f);
      Triangles t;
      gluTessBeginPolygon(tess, &t);
      for (auto &contour : f.contours) {
        gluTessBeginContour(tess);
        for (size_t i = 0; i + 2 < contour.size(); i += 3) gluTessVertex(tess, &contour[i], &contour[i]);
        gluTessEndContour(tess);
      }
      gluTessEndPolygon(tess);
      benchmark::DoNotOptimize(t.vertices.data());
    }
  }
  gluDeleteTess(tess);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  report(state, text.size());
}

void text_sizes(benchmark::internal::Benchmark *b) {
  for (int detail : {4, 16})
    for (int n : {100, 1000, 10000}) b->Args({n, detail});
}

void distinct_sizes(benchmark::internal::Benchmark *b) {
  for (int detail : {4, 16}) b->Args({0, detail});
}

}  // namespace

BENCHMARK(BM_TextExtruded)->Apply(text_sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextGlyphsDistinct)->Apply(distinct_sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextGlyphsDistinctFlat)->Apply(distinct_sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextFloor)->Apply(distinct_sizes)->Unit(benchmark::kMillisecond);
