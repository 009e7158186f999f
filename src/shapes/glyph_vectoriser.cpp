// The glyph outline vectoriser: contours with evaluated curves, and the
// tessellation of the filled area.
//
// A contour's points carry FreeType's tags: 1 on the curve, 0 the control
// point of a quadratic (conic) piece, 2 a control point of a cubic piece.
// Two conic controls in a row imply the on-curve point midway between them.
// Curves are evaluated in single precision by repeated interpolation, at
// t = 0, step, 2 step, ... while k <= 1/step.
#include "shapes/glyph_vectoriser.h"

#include <GL/glu.h>

namespace {

// Interpolation between two points at t, in single precision.
inline void lerp(const float a[2], const float b[2], float t, float out[2]) {
  out[0] = a[0] + (b[0] - a[0]) * t;
  out[1] = a[1] + (b[1] - a[1]) * t;
}

inline void copy_point(const FT_Vector &v, float out[2]) {
  out[0] = (float)v.x;
  out[1] = (float)v.y;
}

inline void copy_point(const float in[2], float out[2]) {
  out[0] = in[0];
  out[1] = in[1];
}

}  // namespace

FTGlyphContour::FTGlyphContour(const FT_Vector *points, const char *tags, int n, float step) {
  if (!(step > 0))
    step = 0.2f;
  else if (step < kMinCurveStep)
    step = kMinCurveStep;
  step_ = step;
  // Every outline point gives at most one curve piece of 1/step + 1 points.
  points_.reserve((size_t)n * (size_t)(1 / step + 2));

  for (int i = 0; i < n; i++) {
    const unsigned char tag = (unsigned char)tags[i];
    if (tag == FT_CURVE_TAG_ON || n < 2) {
      add_point((double)points[i].x, (double)points[i].y);
      continue;
    }
    if (tag != FT_CURVE_TAG_CONIC && tag != FT_CURVE_TAG_CUBIC) continue;

    // The piece starts at the last point made, or at the contour's last
    // outline point when the contour starts with a control point.
    float prev[2];
    if (i > 0 && !points_.empty()) {
      prev[0] = (float)points_.back().x;
      prev[1] = (float)points_.back().y;
    } else {
      copy_point(points[(i + n - 1) % n], prev);
    }

    if (tag == FT_CURVE_TAG_CONIC) {
      float piece[3][2];
      copy_point(prev, piece[0]);
      copy_point(points[i], piece[1]);
      // Consecutive conic controls: each piece ends midway to the next
      // control. The walk ends at the contour's last point, which closes on
      // the first point made (an all-control contour has no other end).
      while (i < n - 1 && (unsigned char)tags[i + 1] == FT_CURVE_TAG_CONIC) {
        float next[2];
        copy_point(points[i + 1], next);
        lerp(piece[1], next, 0.5f, piece[2]);
        evaluate_quadratic(piece);
        i++;
        copy_point(piece[2], piece[0]);
        copy_point(points[i], piece[1]);
      }
      if (i < n - 1) {
        copy_point(points[i + 1], piece[2]);
      } else if (!first_built(&piece[2][0], &piece[2][1])) {
        continue;
      }
      evaluate_quadratic(piece);
    } else {
      // A cubic needs two controls and an end: a control that is the last
      // point has none and adds nothing.
      if (i >= n - 1) continue;
      float piece[4][2];
      copy_point(prev, piece[0]);
      copy_point(points[i], piece[1]);
      copy_point(points[i + 1], piece[2]);
      if (i + 2 < n) {
        copy_point(points[i + 2], piece[3]);
      } else if (!first_built(&piece[3][0], &piece[3][1])) {
        i++;
        continue;
      }
      evaluate_cubic(piece);
      i++;
    }
  }
}

void FTGlyphContour::add_point(double x, double y) {
  const FTPoint p = {x, y, 0};
  if (points_.empty() || !(points_.back() == p)) points_.push_back(p);
}

bool FTGlyphContour::first_built(float *x, float *y) const {
  if (points_.empty()) return false;
  *x = (float)points_[0].x;
  *y = (float)points_[0].y;
  return true;
}

void FTGlyphContour::evaluate_quadratic(const float p[3][2]) {
  const double limit = 1.0 / (double)step_;
  for (int k = 0; k <= limit; k++) {
    const float t = (float)(k * (double)step_);
    float a[2], b[2], r[2];
    lerp(p[0], p[1], t, a);
    lerp(p[1], p[2], t, b);
    lerp(a, b, t, r);
    add_point(r[0], r[1]);
  }
}

void FTGlyphContour::evaluate_cubic(const float p[4][2]) {
  const double limit = 1.0 / (double)step_;
  for (int k = 0; k <= limit; k++) {
    const float t = (float)(k * (double)step_);
    float a[2], b[2], c[2], d[2], e[2], r[2];
    lerp(p[0], p[1], t, a);
    lerp(p[1], p[2], t, b);
    lerp(p[2], p[3], t, c);
    lerp(a, b, t, d);
    lerp(b, c, t, e);
    lerp(d, e, t, r);
    add_point(r[0], r[1]);
  }
}

// ---- FTVectoriser ----

FTVectoriser::FTVectoriser(const FT_Outline *outline, float step) : step_(step) { build(outline); }

FTVectoriser::FTVectoriser(FT_Glyph glyph, float step) : step_(step) {
  if (glyph && glyph->format == FT_GLYPH_FORMAT_OUTLINE)
    build(&reinterpret_cast<FT_OutlineGlyph>(glyph)->outline);
}

FTVectoriser::~FTVectoriser() = default;

void FTVectoriser::build(const FT_Outline *outline) {
  if (!outline || !outline->points || !outline->tags || !outline->contours) return;
  flags_ = outline->flags;
  int start = 0;
  for (int c = 0; c < outline->n_contours; c++) {
    const int end = outline->contours[c];
    // FreeType's contour ends rise and stay inside the points; anything
    // else ends the outline here.
    if (end < start || end >= outline->n_points) break;
    contours_.push_back(std::make_unique<FTGlyphContour>(outline->points + start, outline->tags + start,
                                                         end - start + 1, step_));
    start = end + 1;
  }
}

int FTVectoriser::point_count() const {
  int n = 0;
  for (const auto &c : contours_) n += c->point_count();
  return n;
}

namespace {

void GLAPIENTRY on_begin(GLenum primitive, void *mesh) { static_cast<FTGlyphMesh *>(mesh)->begin(primitive); }
void GLAPIENTRY on_vertex(void *point, void *mesh) {
  static_cast<FTGlyphMesh *>(mesh)->vertex(static_cast<const FTPoint *>(point));
}
void GLAPIENTRY on_combine(GLdouble coords[3], void *[4], GLfloat[4], void **out, void *mesh) {
  *out = static_cast<FTGlyphMesh *>(mesh)->combine(coords);
}
void GLAPIENTRY on_end(void *mesh) { static_cast<FTGlyphMesh *>(mesh)->end(); }
void GLAPIENTRY on_error(GLenum code, void *mesh) { static_cast<FTGlyphMesh *>(mesh)->set_error(code); }

// One tessellator serves every mesh (the program runs on one thread):
// making one costs as much as filling a small glyph.
GLUtesselator *glyph_tessellator() {
  struct Holder {
    GLUtesselator *tess = gluNewTess();
    Holder() {
      if (!tess) return;
      gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(on_begin));
      gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(on_vertex));
      gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(on_combine));
      gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(on_end));
      gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<_GLUfuncptr>(on_error));
      gluTessProperty(tess, GLU_TESS_TOLERANCE, 0);
    }
    ~Holder() {
      if (tess) gluDeleteTess(tess);
    }
  };
  static Holder holder;
  return holder.tess;
}

}  // namespace

void FTVectoriser::make_mesh(double z) {
  mesh_ = std::make_unique<FTGlyphMesh>();
  GLUtesselator *tess = glyph_tessellator();
  if (!tess) return;
  gluTessProperty(tess, GLU_TESS_WINDING_RULE,
                  (flags_ & FT_OUTLINE_EVEN_ODD_FILL) ? GLU_TESS_WINDING_ODD : GLU_TESS_WINDING_NONZERO);
  gluTessNormal(tess, 0, 0, z);
  gluTessBeginPolygon(tess, mesh_.get());
  for (const auto &contour : contours_) {
    gluTessBeginContour(tess);
    for (int i = 0; i < contour->point_count(); i++) {
      FTPoint *p = const_cast<FTPoint *>(&contour->point(i));
      gluTessVertex(tess, &p->x, p);
    }
    gluTessEndContour(tess);
  }
  gluTessEndPolygon(tess);
}
