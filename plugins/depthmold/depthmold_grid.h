// The relief grid of the depthmold tool: a W x H grid of quads facing +Y,
// centred on the origin, whose heights follow the pixels' brightness.
#ifndef DEPTHMOLD_GRID_H
#define DEPTHMOLD_GRID_H

class QBObject;

struct DepthmoldImage {
  const unsigned char *pixels;  // rows one after the other, row 0 first
  int width, height;
  int depth;                    // bytes per pixel, 1 to 4
};

// The grid size for at most `max_vertices` vertices: the image's own size
// when it has no more pixels, else both sides scaled by the same factor
// (either may come out 0 for a very small maximum).
void depthmold_grid_size(int width, int height, long long max_vertices, int *grid_w, int *grid_h);

// A new object (not in the world) of grid_w x grid_h vertices, `size` wide
// or deep along the longer side, `full_height` high at full brightness.
// Each vertex is the mean brightness of its window of pixels; texture
// coordinates lay the image over the grid. grid_w and grid_h are at least 1.
QBObject *depthmold_build_grid(const DepthmoldImage &image, int grid_w, int grid_h, float size,
                               float full_height);

#endif
