// Glyph geometry: one character outline as a polygon object, built once per
// glyph and size, handed out as placed copies. Four kinds: flat two-sided
// polygons, closed lines along the contours, a solid extrusion, and a solid
// with bevelled side walls.
//
// Model units: an outline coordinate (1/64 pixel) divided by 4096; at the
// text command's resolution one unit is one point. The front of a glyph lies
// in z = 0, the back of a solid glyph in z = -depth.
#ifndef QUIB_SHAPES_GLYPH_BUILDERS_H
#define QUIB_SHAPES_GLYPH_BUILDERS_H

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include "quib/object.h"
#include "shapes/glyph_vectoriser.h"

// Outline units per model unit.
constexpr double kGlyphUnitsPerModelUnit = 4096;

struct FTGlyphBounds {
  float lower_x, lower_y, lower_z, upper_x, upper_y, upper_z;
};

class FTGlyph {
 public:
  virtual ~FTGlyph();
  // A new object: a copy of the glyph's object moved by the pen / 64 (the
  // pen is in pixels). Not in the scene; the caller owns it.
  virtual QBObject *render_at(const FTPoint &pen);
  float advance() const { return advance_; }  // pixels
  const FTGlyphBounds &bounds() const { return bounds_; }
  int error() const { return error_; }
  QBObject *object() const { return object_; }

 protected:
  // From a FreeType glyph: advance and bounds; an empty object.
  FTGlyph(FT_Glyph glyph, float step);
  // From a bare outline (tests, fuzzing): the advance given, no bounds.
  FTGlyph(float advance, float step);
  // The outline of an outline glyph, else null.
  static const FT_Outline *outline_of(FT_Glyph glyph);
  // The object built replaces the empty one.
  void replace_object(QBObject *object);

  float advance_ = 0;
  FTGlyphBounds bounds_ = {};
  int error_ = 0;
  QBObject *object_ = nullptr;
  float step_;
};

// Flat text: the filled outline as two-sided triangles facing +z.
class FTPolyGlyph : public FTGlyph {
 public:
  FTPolyGlyph(FT_Glyph glyph, float step);  // releases the glyph
  FTPolyGlyph(const FT_Outline *outline, float advance, float step);

 private:
  void build(const FT_Outline *outline);
};

// Outlined text: one closed line per contour.
class FTOutlineGlyph : public FTGlyph {
 public:
  FTOutlineGlyph(FT_Glyph glyph, float step);  // releases the glyph
  FTOutlineGlyph(const FT_Outline *outline, float advance, float step);

 private:
  void build(const FT_Outline *outline);
};

// Extruded text: front at z 0, back at z -depth, a quad per contour edge.
class FTExtrdGlyph : public FTGlyph {
 public:
  FTExtrdGlyph(FT_Glyph glyph, float step, float depth);  // releases the glyph
  FTExtrdGlyph(const FT_Outline *outline, float advance, float step, float depth);

 private:
  void build(const FT_Outline *outline);
  float depth_;
};

// Bevelled text: front and back as extruded, side walls in three bands
// whose middle band stands out by bevel·sin(angle) from the contour.
class FTBevelGlyph : public FTGlyph {
 public:
  // The angle in radians.
  FTBevelGlyph(FT_Glyph glyph, float step, float depth, float bevel, float angle);  // releases the glyph
  FTBevelGlyph(const FT_Outline *outline, float advance, float step, float depth, float bevel, float angle);

 private:
  void build(const FT_Outline *outline, float depth, float bevel, float angle);
};

// Whether the segments a0-a1 and b0-b1 cross in the x-y plane, as the
// bevelled walls decide which way to cut their bands: never when they
// share an end vertex or their boxes do not overlap strictly; a vertical
// segment crosses whenever the boxes overlap.
bool bevel_segments_cross(const Vertex *a0, const Vertex *a1, const Vertex *b0, const Vertex *b1);

#endif
