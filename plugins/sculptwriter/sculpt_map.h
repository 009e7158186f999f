// Sculpt maps: a polygon object whose texture coordinates cover the unit
// square drawn into texture space, each point coloured by its position in
// the object's bounding box, and written as a 64 by 64 pixel, 24-bit TGA.
//
// Stages per object: the corners become raster points (texture coordinates
// to pixels, positions to three colour values), every triangle is scan
// converted into a 512 by 512 raster (twice: once slightly enlarged so that
// the seams are covered, then at its true size over it), and the raster is
// box-filtered down to 64 by 64 and saved beside the target and renamed
// over it. The raster is fixed, so the cost grows with the triangles only;
// rows and spans are clipped to the raster before they are walked, so
// texture coordinates far outside the unit square cost nothing.
#ifndef QUIB_PLUGINS_SCULPT_MAP_H
#define QUIB_PLUGINS_SCULPT_MAP_H

#include <string>
#include <vector>

class QBObject;
struct Point3;

enum { SCULPT_RASTER = 512, SCULPT_MAP = 64 };

// A pixel position and three colour values in 0..1 (channel 0 is red in
// the file, 1 green, 2 blue).
struct SculptPoint {
  double x, y;
  double c[3];
};

// 512 x 512 pixels of three bytes, row 0 first (v = 0), all 0 when new.
struct SculptRaster {
  std::vector<unsigned char> bytes;
  SculptRaster() : bytes(SCULPT_RASTER * SCULPT_RASTER * 3, 0) {}
  const unsigned char *pixel(int column, int row) const { return &bytes[(row * SCULPT_RASTER + column) * 3]; }
};

// Plots one pixel: column floor(x + 0.5), row floor(y + 0.5); positions
// outside the raster are dropped; each byte is floor(value * 255) clamped to
// 0..255 (NaN gives 0).
void zalsculpties_plot(SculptRaster &raster, double x, double y, const double c[3]);
// Plots the row y from `left` to `right` in steps of one (at least one
// pixel), the colours moving linearly from cl to cr.
void zalsculpties_fill_span(SculptRaster &raster, double y, double left, double right, const double cl[3],
                            const double cr[3]);
// Draws a triangle: corners ordered by y, split at the middle corner into
// a flat-bottomed and a flat-topped piece, each drawn row by row from its
// apex. Triangles with a corner that is not finite are left out.
void zalsculpties_scan_triangle(SculptRaster &raster, const SculptPoint corners[3]);
// The 64 x 64 map: each pixel the mean (rounded down) of an 8 x 8 block,
// block rows from the bottom (row 0), three bytes each in raster order.
std::vector<unsigned char> zalsculpties_box_filter(const SculptRaster &raster);
// The whole TGA file of a 64 x 64 map: header, then the pixels as blue,
// green, red bytes.
std::string zalsculpties_tga(const std::vector<unsigned char> &map);

// Grows min and max over the object's vertices; false when it has none.
bool zalsculpties_bounding_box(QBObject *object, Point3 *min, Point3 *max);
// The object's raster: its subdivided copy when subdivided, every polygon
// drawn in two passes (progress bar 0..100, reset afterwards).
void zalsculpties_draw_object(QBObject *object, bool normalize, SculptRaster &raster);
// The number of polygon objects in the tree (the top included).
int zalsculpties_count_objects(QBObject *top);
// The file an object's map goes to: `file_name` itself, or with `many` the
// folder of `file_name` joined with "<object name>_<file name without
// folder>" ("object" for an unnamed object, '/' in the name made '_').
std::string zalsculpties_map_name(QBObject *object, const char *file_name, bool many);
// Writes the maps of the tree: a polygon object with vertices gets one,
// then each child in order. False on the first failure (a message box
// unless `silent`); the maps written before it stay.
bool zalsculpties_write_map(QBObject *object, const char *file_name, bool many, bool normalize, bool silent);

// The exporters: the maps of the tree under `top`; "Done." and 1, or the
// message box "Error exporting model." and 0.
int zalsculpties_export(const char *file_name, QBObject *top);
int zalsculpties_export_normalized(const char *file_name, QBObject *top);
// The command `zalsculpties_save_batchmode`: the maps of the whole world,
// without any message box.
void zalsculpties_save_batchmode(const char *file_name, int normalize);

#endif
