// The glyph outline vectoriser: one FreeType outline as contours of points,
// its quadratic and cubic curve pieces replaced by points at a curve step,
// and on request the filled area as pieces of triangles, strips and fans
// from the GLU tessellator.
//
// Everything is in the outline's own units (26.6 fixed point taken as plain
// numbers); the glyph builders scale afterwards. Nothing here touches the
// scene.
//
// Cost: O(points / step) per contour; the mesh is one tessellation of all
// contours.
#ifndef QUIB_SHAPES_GLYPH_VECTORISER_H
#define QUIB_SHAPES_GLYPH_VECTORISER_H

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <deque>
#include <memory>
#include <vector>

// The smallest curve step a contour takes: a curve piece gets at most 65
// points, whatever a caller asks for.
constexpr float kMinCurveStep = 1.0f / 64;

struct FTPoint {
  double x, y, z;
};

inline bool operator==(const FTPoint &a, const FTPoint &b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// One contour: the outline's points with its curves evaluated.
class FTGlyphContour {
 public:
  // The `count` points and tags of one contour. A step of 0 or below is
  // taken as 0.2, one below kMinCurveStep as kMinCurveStep.
  FTGlyphContour(const FT_Vector *points, const char *tags, int count, float step);

  int point_count() const { return (int)points_.size(); }
  const FTPoint &point(int i) const { return points_[i]; }

 private:
  void add_point(double x, double y);
  // The point made so far where the contour closes, or false when none is.
  bool first_built(float *x, float *y) const;
  void evaluate_quadratic(const float p[3][2]);
  void evaluate_cubic(const float p[4][2]);

  std::vector<FTPoint> points_;
  float step_;
};

// One piece of the tessellation: its points and the GL primitive the
// tessellator reported (4 triangles, 5 strip, 6 fan).
class FTTesselation {
 public:
  explicit FTTesselation(unsigned primitive) : primitive_(primitive) {}
  int point_count() const { return (int)points_.size(); }
  const FTPoint &point(int i) const { return points_[i]; }
  unsigned primitive() const { return primitive_; }
  void add(const FTPoint &p) { points_.push_back(p); }

 private:
  std::vector<FTPoint> points_;
  unsigned primitive_;
};

// The tessellation of a glyph: its pieces in the order the tessellator made
// them, the points it made where contours cross, and its last error.
class FTGlyphMesh {
 public:
  int piece_count() const { return (int)pieces_.size(); }
  const FTTesselation *piece(int i) const {
    return i >= 0 && i < piece_count() ? pieces_[i].get() : nullptr;
  }
  unsigned error() const { return error_; }

  // The tessellator's callbacks.
  void begin(unsigned primitive) { current_ = std::make_unique<FTTesselation>(primitive); }
  void vertex(const FTPoint *p) {
    if (current_) current_->add(*p);
  }
  FTPoint *combine(const double coords[3]) {
    made_.push_back({coords[0], coords[1], coords[2]});
    return &made_.back();
  }
  void end() {
    if (current_) pieces_.push_back(std::move(current_));
  }
  void set_error(unsigned code) { error_ = code; }

 private:
  std::vector<std::unique_ptr<FTTesselation>> pieces_;
  std::unique_ptr<FTTesselation> current_;
  std::deque<FTPoint> made_;  // addresses stay valid while the mesh lives
  unsigned error_ = 0;
};

class FTVectoriser {
 public:
  // All contours of the outline (null: none).
  FTVectoriser(const FT_Outline *outline, float step);
  // The outline of an outline glyph; any other glyph (or null) gives none.
  FTVectoriser(FT_Glyph glyph, float step);
  virtual ~FTVectoriser();

  int contour_count() const { return (int)contours_.size(); }
  int point_count() const;
  const FTGlyphContour *contour(int i) const {
    return i >= 0 && i < contour_count() ? contours_[i].get() : nullptr;
  }
  int outline_flags() const { return flags_; }

  // (Re)builds the mesh with the tessellator normal (0, 0, z): non-zero
  // winding, or odd with FT_OUTLINE_EVEN_ODD_FILL.
  void make_mesh(double z);
  const FTGlyphMesh *mesh() const { return mesh_.get(); }

 private:
  void build(const FT_Outline *outline);

  std::vector<std::unique_ptr<FTGlyphContour>> contours_;
  std::unique_ptr<FTGlyphMesh> mesh_;
  int flags_ = 0;
  float step_;
};

#endif
