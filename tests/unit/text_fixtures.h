// Shared pieces of the text tests: outlines built in memory, areas of
// contours and tessellations, and glyphs loaded from the DejaVu fonts
// (Debian's fonts-dejavu-core).
#ifndef QUIB_TESTS_TEXT_FIXTURES_H
#define QUIB_TESTS_TEXT_FIXTURES_H

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <vector>

#include "shapes/font_face.h"
#include "shapes/glyph_vectoriser.h"

#define DEJAVU_SANS "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
#define DEJAVU_SANS_MONO "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"

struct OutlinePoint {
  long x, y;
  char tag;
};

// An FT_Outline over arrays it owns.
class OutlineFixture {
 public:
  explicit OutlineFixture(const std::vector<std::vector<OutlinePoint>> &contours, int flags = 0) {
    for (const auto &c : contours) {
      for (const OutlinePoint &p : c) {
        points_.push_back({p.x, p.y});
        tags_.push_back(p.tag);
      }
      ends_.push_back((short)(points_.size() - 1));
    }
    // Exact sizes, so the sanitizer build sees any read past the points.
    points_.shrink_to_fit();
    tags_.shrink_to_fit();
    outline_.n_contours = (short)ends_.size();
    outline_.n_points = (short)points_.size();
    outline_.points = points_.data();
    outline_.tags = tags_.data();
    outline_.contours = ends_.data();
    outline_.flags = flags;
  }
  const FT_Outline *get() const { return &outline_; }

 private:
  std::vector<FT_Vector> points_;
  std::vector<char> tags_;
  std::vector<short> ends_;
  FT_Outline outline_ = {};
};

// The signed (shoelace) area of contour i.
inline double contour_area(const FTVectoriser &v, int i) {
  const FTGlyphContour *c = v.contour(i);
  double a = 0;
  for (int k = 0; k < c->point_count(); k++) {
    const FTPoint &p = c->point(k), &q = c->point((k + 1) % c->point_count());
    a += p.x * q.y - q.x * p.y;
  }
  return a / 2;
}

inline double triangle_area(const FTPoint &a, const FTPoint &b, const FTPoint &c) {
  return ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
}

// The area of the tessellation's triangles, each counted with its turn as
// seen from the side `sign` (+1 from +z): a triangle turned the wrong way
// takes its area off.
inline double mesh_area(const FTGlyphMesh &mesh, int sign) {
  double total = 0;
  for (int i = 0; i < mesh.piece_count(); i++) {
    const FTTesselation *t = mesh.piece(i);
    const int n = t->point_count();
    switch (t->primitive()) {
      case 4:
        for (int k = 0; k + 2 < n; k += 3) total += triangle_area(t->point(k), t->point(k + 1), t->point(k + 2));
        break;
      case 5:
        for (int k = 0; k + 2 < n; k++)
          total += (k % 2 ? -1 : 1) * triangle_area(t->point(k), t->point(k + 1), t->point(k + 2));
        break;
      case 6:
        for (int k = 1; k + 1 < n; k++) total += triangle_area(t->point(0), t->point(k), t->point(k + 1));
        break;
    }
  }
  return total * sign;
}

// A face of the font at 12 points (the text command's resolution).
struct TestFace {
  FTFace face;
  FTSize size;
  explicit TestFace(const char *path = DEJAVU_SANS, unsigned points = 12) : face(path) {
    if (face.face()) size.char_size(face.face(), points, 72 * 64);
  }
  // The glyph of the character; the caller hands it to a glyph builder.
  FT_Glyph glyph(unsigned code) { return face.load_glyph(FT_Get_Char_Index(face.face(), code)); }
};

#endif
