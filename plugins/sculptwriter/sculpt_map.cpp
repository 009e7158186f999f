/*
 * Turns polygon objects into sculpt-map images by painting coordinates as colours. The exporters
 * and the batch command count the tree once to settle file naming, then zalsculpties_write_map
 * recurses through it with a new black raster for each map. Drawing passes from object to triangle
 * to flat-edged piece to span to pixel, and each pixel overwrites what was there, so drawing order
 * decides the result. The finished raster is reduced and encoded in memory before the output is
 * opened, so running out of memory there leaves no partial file.
 */
#include "sculpt_map.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "quib.h"

namespace {

const double kLast = SCULPT_RASTER - 1;

double lerp(double a, double b, double t) { return a + (b - a) * t; }

SculptPoint lerp(const SculptPoint &a, const SculptPoint &b, double t) {
  SculptPoint p;
  p.x = lerp(a.x, b.x, t);
  p.y = lerp(a.y, b.y, t);
  for (int k = 0; k < 3; k++) p.c[k] = lerp(a.c[k], b.c[k], t);
  return p;
}

// The limits are tested on the double because converting an out-of-range double to unsigned char
// is undefined. 0.5 gives floor(127.5) = 127, and only values of 1 or more reach 255.
unsigned char colour_byte(double value) {
  double b = std::floor(value * 255);
  if (!(b > 0)) return 0;  // also NaN
  return b >= 255 ? 255 : (unsigned char)b;
}

// The steps i = first, first + 1, ... (at most `*steps` of them, 0 <= i <=
// count) that may put start + step*i on a pixel inside the raster. The
// bounds are found with one step to spare and each step is checked again
// where it is drawn, so clipping changes nothing that is drawn. There are
// never more than a raster's width of them, whatever the numbers: far out
// of range, first + 1 may round back to first.
void visible_steps(double start, double step, double count, double *first, int *steps) {
  // With start -3 and step 1, lo is floor(2.5) - 1 = 1, though step 3 is the first to land on
  // pixel 0; the early steps are rejected when drawn. A negative step mirrors this: from 600, lo
  // is 87 and step 89 reaches row 511.
  double lo, hi;
  if (step > 0) {
    lo = std::floor(-0.5 - start) - 1;
    hi = std::ceil(kLast + 0.5 - start) + 1;
  } else {
    lo = std::floor(start - kLast - 0.5) - 1;
    hi = std::ceil(start + 0.5) + 1;
  }
  *first = std::max(0.0, lo);
  // The count is capped as a double before it becomes an int, since a huge span would not fit one.
  double last = std::min(std::floor(count), hi);
  *steps = last < *first ? 0 : (int)std::min(last - *first + 1, (double)SCULPT_RASTER + 8);
}

bool inside(double position) {
  double p = std::floor(position + 0.5);
  return p >= 0 && p <= kLast;
}

// One piece: rows from the apex to the flat edge through a and b (both on
// the row b.y), ends and colours moving linearly with the row.
void draw_piece(SculptRaster &raster, const SculptPoint &apex, const SculptPoint &a, const SculptPoint &b) {
  // Rows are counted from the apex's own position, not from whole pixel rows. An apex at 10.2 with
  // its flat edge at 13.9 has 3.7 rows and is drawn at 10.2, 11.2, 12.2 and 13.2.
  double dy = a.y - apex.y;
  double rows = std::fabs(dy);
  double step = dy < 0 ? -1 : 1;
  double first;
  int steps;
  visible_steps(apex.y, step, rows, &first, &steps);
  for (int n = 0; n < steps; n++) {
    double i = first + n;
    double y = apex.y + step * i;
    if (!inside(y)) continue;
    // i is the distance from the real apex even when the first rows were clipped, so ends and
    // colours do not shift. A piece without height keeps t at 0 and draws only its apex.
    double t = rows > 0 ? i / rows : 0;
    SculptPoint l = lerp(apex, a, t), r = lerp(apex, b, t);
    // Swapping whole points keeps each colour with its end. A span given right to left would have
    // a negative width and shrink to one pixel.
    if (l.x > r.x) std::swap(l, r);
    zalsculpties_fill_span(raster, y, l.x, r.x, l.c, r.c);
  }
}

bool finite(const SculptPoint &p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

void zalsculpties_plot(SculptRaster &raster, double x, double y, const double c[3]) {
  if (!inside(x) || !inside(y)) return;
  unsigned char *p = &raster.bytes[((int)std::floor(y + 0.5) * SCULPT_RASTER + (int)std::floor(x + 0.5)) * 3];
  for (int k = 0; k < 3; k++) p[k] = colour_byte(c[k]);
}

void zalsculpties_fill_span(SculptRaster &raster, double y, double left, double right, const double cl[3],
                            const double cr[3]) {
  double width = right - left;
  // At least the pixel at the left end; one step more than the width may
  // still not pass the right end after rounding, the test below decides.
  double count = width > 0 ? width + 1 : 0;
  double first;
  int steps;
  visible_steps(left, 1, count, &first, &steps);
  for (int n = 0; n < steps; n++) {
    double k = first + n;
    double x = left + k;
    if (k > 0 && x > right) break;
    double t = width > 0 ? k / width : 0;
    double c[3] = {lerp(cl[0], cr[0], t), lerp(cl[1], cr[1], t), lerp(cl[2], cr[2], t)};
    zalsculpties_plot(raster, x, y, c);
  }
}

void zalsculpties_scan_triangle(SculptRaster &raster, const SculptPoint corners[3]) {
  SculptPoint p[3] = {corners[0], corners[1], corners[2]};
  // This has to come before the sort: a NaN in y would break the ordering std::sort requires.
  for (const SculptPoint &q : p)
    if (!finite(q)) return;
  std::sort(p, p + 3, [](const SculptPoint &a, const SculptPoint &b) { return a.y < b.y; });
  if (p[0].y == p[1].y) {
    draw_piece(raster, p[2], p[0], p[1]);
  } else if (p[1].y == p[2].y) {
    draw_piece(raster, p[0], p[1], p[2]);
  } else {
    // The split is the point on the long edge level with the middle corner. For y values 0, 4 and
    // 10 it lies 0.4 of the way from p[0] to p[2], with its colours mixed in the same proportion.
    SculptPoint split = lerp(p[0], p[2], (p[1].y - p[0].y) / (p[2].y - p[0].y));
    // Interpolation may miss the row by a rounding error, while draw_piece expects both ends of
    // the flat edge on one row.
    split.y = p[1].y;
    draw_piece(raster, p[0], p[1], split);
    draw_piece(raster, p[2], p[1], split);
  }
}

std::vector<unsigned char> zalsculpties_box_filter(const SculptRaster &raster) {
  const int block = SCULPT_RASTER / SCULPT_MAP;
  std::vector<unsigned char> map(SCULPT_MAP * SCULPT_MAP * 3);
  for (int by = 0; by < SCULPT_MAP; by++)
    for (int bx = 0; bx < SCULPT_MAP; bx++) {
      // A block is 8 by 8, so a sum is at most 64 * 255 = 16320. Pixels no triangle reached count
      // as 0 and darken the mean.
      unsigned sum[3] = {0, 0, 0};
      for (int row = by * block; row < (by + 1) * block; row++)
        for (int column = bx * block; column < (bx + 1) * block; column++) {
          const unsigned char *p = raster.pixel(column, row);
          for (int k = 0; k < 3; k++) sum[k] += p[k];
        }
      for (int k = 0; k < 3; k++) map[(by * SCULPT_MAP + bx) * 3 + k] = (unsigned char)(sum[k] / (block * block));
    }
  return map;
}

std::string zalsculpties_tga(const std::vector<unsigned char> &map) {
  // The unset header bytes matter too: 64 fits the low byte of each side, leaving the high bytes
  // 0, and a zero descriptor byte means the bottom row comes first, which matches row 0 at v = 0.
  std::string out(18, '\0');
  out[2] = 2;  // uncompressed true colour
  out[12] = SCULPT_MAP;
  out[14] = SCULPT_MAP;
  out[16] = 24;
  out.reserve(out.size() + map.size());
  for (size_t i = 0; i + 2 < map.size(); i += 3) {
    out.push_back((char)map[i + 2]);
    out.push_back((char)map[i + 1]);
    out.push_back((char)map[i]);
  }
  return out;
}

// The first vertex replaces whatever min and max held. Without vertices both stay untouched, so
// the caller must give them values beforehand.
bool zalsculpties_bounding_box(QBObject *object, Point3 *min, Point3 *max) {
  bool any = false;
  for (listitem *l = object->geom.vertexlist; l; l = l->next) {
    const Vertex *v = (Vertex *)l->data;
    if (!any) {
      *min = *max = Point3{v->x, v->y, v->z};
      any = true;
      continue;
    }
    min->x = std::min(min->x, v->x), min->y = std::min(min->y, v->y), min->z = std::min(min->z, v->z);
    max->x = std::max(max->x, v->x), max->y = std::max(max->y, v->y), max->z = std::max(max->z, v->z);
  }
  return any;
}

void zalsculpties_draw_object(QBObject *object, bool normalize, SculptRaster &raster) {
  // From here on the subdivided copy supplies the box, the corners and the surfaces alike. If none
  // is returned, the object itself is drawn.
  if (qb_object_is_subdivided(object))
    if (QBObject *copy = qb_object_get_subdivision(object)) object = copy;
  Point3 min{0, 0, 0}, max{0, 0, 0};
  zalsculpties_bounding_box(object, &min, &max);
  double ex = std::fabs((double)max.x - min.x), ey = std::fabs((double)max.y - min.y),
         ez = std::fabs((double)max.z - min.z);
  // A zero extent gives the scale 0: that channel is constant.
  auto inverse = [](double e) { return e > 0 ? 1 / e : 0; };
  double sx, sy, sz;
  // For extents 4, 2 and 1, normalizing gives the scales 1/4, 1/2 and 1, so each axis fills 0..1.
  // Otherwise all three are 1/4, which keeps the proportions and lets y reach only 0.5 and z 0.25.
  if (normalize) {
    sx = inverse(ex), sy = inverse(ey), sz = inverse(ez);
  } else {
    sx = sy = sz = inverse(std::max({ex, ey, ez}));
  }

  // The channels are x, z, y in that order, with x reversed: the smallest x gives 1. The factor k
  // enlarges about u = v = 0, so at 1.01 a corner at u = 1 moves from 512 to 517.12 while one at 0
  // stays.
  auto point = [&](const SVertex *c, double k) {
    const Vertex *v = c->vertex;
    return SculptPoint{c->u * (double)SCULPT_RASTER * k, c->v * (double)SCULPT_RASTER * k,
                       {1 - (v->x - (double)min.x) * sx, (v->z - (double)min.z) * sz, (v->y - (double)min.y) * sy}};
  };
  auto triangle = [&](const SVertex *a, const SVertex *b, const SVertex *c, double k) {
    SculptPoint p[3] = {point(a, k), point(b, k), point(c, k)};
    zalsculpties_scan_triangle(raster, p);
  };

  const int surfaces = object->geom.numsurface;
  std::vector<const SVertex *> c;
  const double scales[2] = {1.01, 1.0};  // the enlarged pass covers the seams
  // The whole object is drawn enlarged before anything is drawn at true size. Doing both passes
  // surface by surface would let an enlarged triangle cover a finished neighbour.
  for (int pass = 0; pass < 2; pass++) {
    int done = 0;
    for (listitem *l = object->geom.surfacelist; l; l = l->next, done++) {
      set_progress_bar_tick(2 * surfaces, pass * surfaces + done);
      Surface *s = (Surface *)l->data;
      c.clear();
      for (listitem *k = s->svlist; k; k = k->next) c.push_back((SVertex *)k->data);
      if (c.size() == 3) {
        triangle(c[0], c[1], c[2], scales[pass]);
      } else if (c.size() == 4) {
        triangle(c[0], c[1], c[2], scales[pass]);
        triangle(c[0], c[2], c[3], scales[pass]);
      } else if (c.size() > 4) {
        // The pieces are a list this function owns and must free. The corner check below protects
        // the walk to the third list item.
        listitem *pieces = surface_get_triangulations(s);
        for (listitem *p = pieces; p; p = p->next) {
          Surface *t = (Surface *)p->data;
          if (t->numvert < 3) continue;
          listitem *k = t->svlist;
          triangle((SVertex *)k->data, (SVertex *)k->next->data, (SVertex *)k->next->next->data, scales[pass]);
        }
        qb_surfacelist_free(&pieces);
      }
    }
  }
  set_progress_bar(0);
}

// Polygon objects without vertices count here although they get no map, so one of them beside a
// real mesh already switches to names made from the objects.
int zalsculpties_count_objects(QBObject *top) {
  int n = top->type == OBJECT_TYPE_POLY ? 1 : 0;
  for (listitem *l = top->children; l; l = l->next) n += zalsculpties_count_objects((QBObject *)l->data);
  return n;
}

// With many set, "out/a.tga" and an object named "arm/left" give "out/arm_left_a.tga".
std::string zalsculpties_map_name(QBObject *object, const char *file_name, bool many) {
  std::string file = file_name;
  if (!many) return file;
  size_t slash = file.rfind('/');
  std::string folder = slash == std::string::npos ? "" : file.substr(0, slash + 1);
  std::string name = object->name && *object->name ? object->name : "object";
  std::replace(name.begin(), name.end(), '/', '_');  // every map stays in the chosen folder
  return folder + name + "_" + file.substr(slash == std::string::npos ? 0 : slash + 1);
}

bool zalsculpties_write_map(QBObject *object, const char *file_name, bool many, bool normalize, bool silent) {
  if (object->type == OBJECT_TYPE_POLY && object->geom.numvert > 0) {
    std::string name = zalsculpties_map_name(object, file_name, many);
    std::string tga;
    try {
      SculptRaster raster;
      zalsculpties_draw_object(object, normalize, raster);
      tga = zalsculpties_tga(zalsculpties_box_filter(raster));
    } catch (const std::bad_alloc &) {
      // An exception skips the reset at the end of zalsculpties_draw_object, so the bar is cleared
      // here.
      set_progress_bar(0);
      if (!silent) message_dialog("Could not allocate memory for exported map data.");
      return false;
    }
    qb_save_t *save = qb_save_open(name.c_str());
    bool written = save && std::fwrite(tga.data(), 1, tga.size(), qb_save_stream(save)) == tga.size();
    // Cancel is for a save that opened but took too few bytes. Commit is tried only after a
    // complete write, and neither is called when opening failed.
    if (save && !written) qb_save_cancel(save);
    if (!written || !qb_save_commit(save)) {
      if (!silent) message_dialog("Could not write to file %s.", name.c_str());
      return false;
    }
  }
  // Objects of other types get no map themselves but still lead to their children.
  for (listitem *l = object->children; l; l = l->next)
    if (!zalsculpties_write_map((QBObject *)l->data, file_name, many, normalize, silent)) return false;
  return true;
}

namespace {

int export_maps(const char *file_name, QBObject *top, bool normalize) {
  // Counted once at the top, so that the whole recursion uses the same naming.
  bool many = zalsculpties_count_objects(top) > 1;
  if (!zalsculpties_write_map(top, file_name, many, normalize, false)) {
    message_dialog("Error exporting model.");
    return 0;
  }
  display_message("Done.");
  return 1;
}

}  // namespace

int zalsculpties_export(const char *file_name, QBObject *top) { return export_maps(file_name, top, false); }

int zalsculpties_export_normalized(const char *file_name, QBObject *top) {
  return export_maps(file_name, top, true);
}

// Failures are not reported: silent suppresses the messages and the result is dropped.
void zalsculpties_save_batchmode(const char *file_name, int normalize) {
  QBObject *world = qb_get_world();
  zalsculpties_write_map(world, file_name, zalsculpties_count_objects(world) > 1, normalize != 0, true);
}
