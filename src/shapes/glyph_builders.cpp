// Glyph geometry builders. Each builds from the vectoriser's contours (and
// its tessellation where it needs faces) through a point converter, which
// merges equal points, so the faces and walls of a solid glyph share their
// vertices and the solid is closed.
#include "shapes/glyph_builders.h"

#include <algorithm>
#include <cmath>

#include "shapes/point_converter.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A glyph is built only from contours holding at least three points in all.
bool usable(const FTVectoriser &v) { return v.contour_count() > 0 && v.point_count() >= 3; }

// The tessellation pieces of the vectoriser with normal (0, 0, z) at depth.
void add_faces(QBPointConverter &c, FTVectoriser &v, double normal_z, double z, int two_sided) {
  // Each call replaces the vectoriser's mesh, so the mesh pointer is fetched afterwards and must
  // not be kept across calls. The sign of the normal sets the side from which the pieces wind
  // counter-clockwise: 1 for a front, -1 for a back.
  v.make_mesh(normal_z);
  const FTGlyphMesh *mesh = v.mesh();
  for (int i = 0; i < mesh->piece_count(); i++) {
    const FTTesselation *piece = mesh->piece(i);
    c.begin((int)piece->primitive(), two_sided, 0);
    for (int k = 0; k < piece->point_count(); k++) {
      const FTPoint &p = piece->point(k);
      c.add_point((float)(p.x / kGlyphUnitsPerModelUnit), (float)(p.y / kGlyphUnitsPerModelUnit), (float)z, 1);
    }
    c.end();
  }
}

struct Vec2 {
  double x, y;
};

// The unit vector from b to a; a zero vector where the two points coincide.
Vec2 unit_from(const FTPoint &b, const FTPoint &a) {
  Vec2 d = {a.x - b.x, a.y - b.y};
  const double length = std::sqrt(d.x * d.x + d.y * d.y);
  // Repeated outline points give length 0; the test keeps the division from producing NaN, which
  // would spread into the bevel's offsets.
  if (length > 0) {
    d.x /= length;
    d.y /= length;
  } else {
    d = {0, 0};
  }
  return d;
}

}  // namespace

// ---- FTGlyph ----

FTGlyph::FTGlyph(FT_Glyph glyph, float step) : step_(step) {
  if (glyph) {
    // The advance of an FT_Glyph is 16.16 fixed point, hence 65536 to the pixel, while the box
    // below is in 1/64 pixel.
    advance_ = (float)(glyph->advance.x / 65536.0);
    FT_BBox box;
    FT_Glyph_Get_CBox(glyph, FT_GLYPH_BBOX_UNSCALED, &box);
    bounds_ = {(float)(box.xMin / 64.0), (float)(box.yMin / 64.0), 0,
               (float)(box.xMax / 64.0), (float)(box.yMax / 64.0), 0};
  }
  // The empty object stays when build finds no usable contours, as for a space, so render_at still
  // has something to clone and the advance still counts.
  object_ = new_object(OBJECT_TYPE_POLY);
}

FTGlyph::FTGlyph(float advance, float step) : advance_(advance), step_(step) {
  object_ = new_object(OBJECT_TYPE_POLY);
}

FTGlyph::~FTGlyph() {
  if (object_) object_free(object_);
}

const FT_Outline *FTGlyph::outline_of(FT_Glyph glyph) {
  // Only outline glyphs may be cast to FT_OutlineGlyph. Null for the other formats leaves the
  // vectoriser without contours, and so the glyph with its empty object.
  if (!glyph || glyph->format != FT_GLYPH_FORMAT_OUTLINE) return nullptr;
  return &reinterpret_cast<FT_OutlineGlyph>(glyph)->outline;
}

void FTGlyph::replace_object(QBObject *object) {
  if (!object) return;
  if (object_) object_free(object_);
  object_ = object;
}

QBObject *FTGlyph::render_at(const FTPoint &pen) {
  // Moving a clone leaves the stored object at the origin for the next call. A pixel is 64 outline
  // units and 64 / 4096 is 1/64, so a pen x of 128 moves the copy by 2 model units.
  QBObject *copy = object_clone(object_);
  if (!copy) return nullptr;
  Point3 offset = {(float)(pen.x / 64), (float)(pen.y / 64), (float)(pen.z / 64)};
  copy->translate(&offset);
  return copy;
}

// ---- FTPolyGlyph ----

FTPolyGlyph::FTPolyGlyph(FT_Glyph glyph, float step) : FTGlyph(glyph, step) {
  // The outline points into the glyph's own memory, so the glyph is released only after the build.
  // The other constructors taking an FT_Glyph keep the same order.
  build(outline_of(glyph));
  if (glyph) FT_Done_Glyph(glyph);
}

FTPolyGlyph::FTPolyGlyph(const FT_Outline *outline, float advance, float step) : FTGlyph(advance, step) {
  build(outline);
}

void FTPolyGlyph::build(const FT_Outline *outline) {
  FTVectoriser v(outline, step_);
  if (!usable(v)) return;
  QBPointConverter c;
  c.create(OBJECT_TYPE_POLY);
  c.set_merge();
  add_faces(c, v, 1, 0, 1);
  replace_object(c.take_object());
}

// ---- FTOutlineGlyph ----

FTOutlineGlyph::FTOutlineGlyph(FT_Glyph glyph, float step) : FTGlyph(glyph, step) {
  build(outline_of(glyph));
  if (glyph) FT_Done_Glyph(glyph);
}

FTOutlineGlyph::FTOutlineGlyph(const FT_Outline *outline, float advance, float step)
    : FTGlyph(advance, step) {
  build(outline);
}

void FTOutlineGlyph::build(const FT_Outline *outline) {
  FTVectoriser v(outline, step_);
  if (!usable(v)) return;
  QBPointConverter c;
  c.create(OBJECT_TYPE_POLY);
  for (int i = 0; i < v.contour_count(); i++) {
    const FTGlyphContour *contour = v.contour(i);
    // A contour that kept no point would be a line without corners.
    if (contour->point_count() == 0) continue;
    c.begin(QB_PRIM_LINE_LOOP, 0, 0);
    for (int k = 0; k < contour->point_count(); k++) {
      const FTPoint &p = contour->point(k);
      c.add_scaled(p.x, p.y, 0, kGlyphUnitsPerModelUnit, 1);
    }
    c.end();
  }
  replace_object(c.take_object());
}

// ---- FTExtrdGlyph ----

FTExtrdGlyph::FTExtrdGlyph(FT_Glyph glyph, float step, float depth) : FTGlyph(glyph, step), depth_(depth) {
  // The back plane goes into upper_z; the base constructor leaves both z bounds at 0.
  bounds_.upper_z = -depth;
  build(outline_of(glyph));
  if (glyph) FT_Done_Glyph(glyph);
}

FTExtrdGlyph::FTExtrdGlyph(const FT_Outline *outline, float advance, float step, float depth)
    : FTGlyph(advance, step), depth_(depth) {
  bounds_.upper_z = -depth;
  build(outline);
}

void FTExtrdGlyph::build(const FT_Outline *outline) {
  FTVectoriser v(outline, step_);
  if (!usable(v)) return;
  QBPointConverter c;
  c.create(OBJECT_TYPE_POLY);
  c.set_merge();
  add_faces(c, v, 1, 0, 0);
  // The second tessellation, with the opposite normal, makes the back face away from the front.
  add_faces(c, v, -1, -depth_, 0);
  const bool reverse = (v.outline_flags() & FT_OUTLINE_REVERSE_FILL) != 0;
  for (int i = 0; i < v.contour_count(); i++) {
    const FTGlyphContour *contour = v.contour(i);
    const int n = contour->point_count();
    // Besides having no walls, an empty contour would make k % n below divide by zero.
    if (n == 0) continue;
    c.begin(QB_PRIM_QUAD_STRIP, 0, 1);
    // Running to n inclusive repeats the first point and closes the wall: 4 points give 5 pairs
    // and so 4 quads.
    for (int k = 0; k <= n; k++) {
      const FTPoint &p = contour->point(k % n);
      const float x = (float)(p.x / kGlyphUnitsPerModelUnit), y = (float)(p.y / kGlyphUnitsPerModelUnit);
      // Without the flag, outer contours run clockwise seen from the front, and back before front
      // turns the walls outward. Reverse-fill outlines run the other way, so the pair is swapped.
      if (reverse) {
        c.add_point(x, y, 0, 1);
        c.add_point(x, y, -depth_, 1);
      } else {
        c.add_point(x, y, -depth_, 1);
        c.add_point(x, y, 0, 1);
      }
    }
    c.end();
  }
  replace_object(c.take_object());
}

// ---- FTBevelGlyph ----

FTBevelGlyph::FTBevelGlyph(FT_Glyph glyph, float step, float depth, float bevel, float angle)
    : FTGlyph(glyph, step) {
  bounds_.upper_z = -depth;
  build(outline_of(glyph), depth, bevel, angle);
  if (glyph) FT_Done_Glyph(glyph);
}

FTBevelGlyph::FTBevelGlyph(const FT_Outline *outline, float advance, float step, float depth, float bevel,
                           float angle)
    : FTGlyph(advance, step) {
  bounds_.upper_z = -depth;
  build(outline, depth, bevel, angle);
}

void FTBevelGlyph::build(const FT_Outline *outline, float depth, float bevel, float angle) {
  FTVectoriser v(outline, step_);
  if (!usable(v)) return;
  QBPointConverter c;
  c.create(OBJECT_TYPE_POLY);
  c.set_merge();
  // The crease angle is one degree less than the bevel's, never below 0: 0.5236 radians is 30
  // degrees and gives 29.
  c.set_crease_angle(std::max(0.0, std::fabs(angle * 180.0 / kPi) - 1));
  add_faces(c, v, 1, 0, 0);
  add_faces(c, v, -1, -depth, 0);

  const bool reverse = (v.outline_flags() & FT_OUTLINE_REVERSE_FILL) != 0;
  // A bevel of 2 at 30 degrees gives out = 1 and down = 1.73; with depth 10 the four rings then
  // lie at z = 0, -1.73, -8.27 and -10.
  const double out = bevel * std::sin(angle), down = bevel * std::cos(angle);
  for (int i = 0; i < v.contour_count(); i++) {
    const FTGlyphContour *contour = v.contour(i);
    const int n = contour->point_count();
    if (n == 0) continue;
    c.begin(QB_PRIM_QUADS, 0, 1);
    // Rings: 0 the contour at the front, 3 at the back, 1 and 2 the contour
    // moved sideways at the bevel's depth from either face.
    Vertex *previous[4] = {}, *current[4] = {};
    for (int k = 0; k <= n; k++) {
      const int l = k % n;
      const FTPoint &p = contour->point(l);
      // u points to the next contour point and w to the previous one, both wrapping at the ends;
      // their sum s lies along the corner's bisector.
      const Vec2 u = unit_from(contour->point(l + 1 < n ? l + 1 : 0), p);
      const Vec2 w = unit_from(contour->point(l > 0 ? l - 1 : n - 1), p);
      const Vec2 s = {u.x + w.x, u.y + w.y};
      Vec2 o;
      if (s.x != 0 || s.y != 0) {
        // The length that moves both neighbouring edges by one unit.
        const double det = u.x * w.y - u.y * w.x;
        // With the next point to the right and the previous one below, u = (1, 0), w = (0, -1), s
        // = (1, -1) and det = -1, so o = (-1, 1) and the rings move to x + out, y - out. A det of
        // 0 means the edges fold back on each other or a neighbour coincides with the point; s
        // then serves undivided.
        o = det != 0 ? Vec2{s.x / det, s.y / det} : s;
      } else {
        // u and w cancel here and give no bisector, so the offset is taken at right angles to the
        // run.
        o = {w.y, -w.x};  // a straight run
      }
      const double x = p.x / kGlyphUnitsPerModelUnit, y = p.y / kGlyphUnitsPerModelUnit;
      const float sx = (float)(x - o.x * out), sy = (float)(y - o.y * out);
      current[0] = new_vertex_set((float)x, (float)y, 0);
      current[1] = new_vertex_set(sx, sy, (float)-down);
      current[2] = new_vertex_set(sx, sy, (float)(-depth + down));
      current[3] = new_vertex_set((float)x, (float)y, -depth);
      if (k > 0) {
        // Compares the lines from ring 0 to ring 1 at both points. If they cross, a quad with its
        // usual corner order would be twisted.
        const bool cross = bevel_segments_cross(previous[0], previous[1], current[0], current[1]);
        // The slot takes the vertex add_vertex returns, so the later bands, and the next point
        // through previous, pass on that vertex.
        auto put = [&c](Vertex *&slot) { slot = c.add_vertex(slot, 1); };
        for (int r = 0; r < 3; r++) {
          // Only the outer bands swap their two ring r + 1 corners. The middle band joins rings
          // with equal x and y, so its sides run straight back.
          const bool t = r != 1 && cross;
          if (!reverse) {
            put(current[r]);
            put(t ? previous[r + 1] : current[r + 1]);
            put(t ? current[r + 1] : previous[r + 1]);
            put(previous[r]);
          } else {
            put(previous[r]);
            put(t ? current[r + 1] : previous[r + 1]);
            put(t ? previous[r + 1] : current[r + 1]);
            put(current[r]);
          }
        }
      }
      // Copied after the puts, so that previous holds the vertices the converter returned.
      std::copy(current, current + 4, previous);
    }
    c.end();
  }
  replace_object(c.take_object());
}

bool bevel_segments_cross(const Vertex *a0, const Vertex *a1, const Vertex *b0, const Vertex *b1) {
  // Compares addresses, not coordinates: separate vertices at the same place go on to the tests
  // below.
  if (a0 == b0 || a0 == b1 || a1 == b0 || a1 == b1) return false;
  const float a_min_x = std::min(a0->x, a1->x), a_max_x = std::max(a0->x, a1->x);
  const float a_min_y = std::min(a0->y, a1->y), a_max_y = std::max(a0->y, a1->y);
  const float b_min_x = std::min(b0->x, b1->x), b_max_x = std::max(b0->x, b1->x);
  const float b_min_y = std::min(b0->y, b1->y), b_max_y = std::max(b0->y, b1->y);
  if (!(a_max_x > b_min_x && b_max_x > a_min_x && a_max_y > b_min_y && b_max_y > a_min_y)) return false;
  // Also keeps the slopes below from dividing by zero.
  if (a0->x == a1->x || b0->x == b1->x) return true;
  const double ma = (double)(a1->y - a0->y) / (a1->x - a0->x);
  const double mb = (double)(b1->y - b0->y) / (b1->x - b0->x);
  if (ma == mb) return false;  // parallel lines never meet
  // Solves both line equations for x. For (0,0)-(2,2) and (0,2)-(2,0) the slopes are 1 and -1, so
  // x = 2 / 2 = 1 and y = 1, strictly inside both boxes: they cross.
  const double x = (b0->y - a0->y + a0->x * ma - b0->x * mb) / (ma - mb);
  if (!(x > a_min_x && x < a_max_x && x > b_min_x && x < b_max_x)) return false;
  const double y = a0->y + (x - a0->x) * ma;
  return y > a_min_y && y < a_max_y && y > b_min_y && y < b_max_y;
}
