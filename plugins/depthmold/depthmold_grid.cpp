/*
 * Reduces an image to a grid of brightness averages and makes an object of vertices and quads from
 * it. The size function comes first: its result must be checked for a zero side before it is
 * handed to the builder, which divides by both sides.
 */
#include "depthmold_grid.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "quib/object.h"
#include "quib/vertex.h"

void depthmold_grid_size(int width, int height, long long max_vertices, int *grid_w, int *grid_h) {
  const long long pixels = (long long)width * height;
  if (max_vertices >= pixels) {
    *grid_w = width;
    *grid_h = height;
    return;
  }
  if (max_vertices < 1) {
    *grid_w = *grid_h = 0;
    return;
  }
  // Scaling both sides by the root of the ratio keeps the proportions: 400 x 100 pixels with a
  // maximum of 10000 give a scale of 0.5 and 200 x 50 vertices. Truncation can empty a thin side:
  // 1000 x 1 with a maximum of 100 gives 316 x 0.
  const double scale = std::sqrt((double)max_vertices) / std::sqrt((double)pixels);
  *grid_w = (int)(scale * width);
  *grid_h = (int)(scale * height);
}

namespace {

// Brightness of every pixel: the first byte of grey images, else the
// weighted sum of red, green and blue.
std::vector<double> brightness(const DepthmoldImage &image) {
  std::vector<double> out((size_t)image.width * image.height);
  const unsigned char *p = image.pixels;
  for (size_t k = 0; k < out.size(); k++, p += image.depth)
    out[k] = image.depth <= 2 ? p[0] : 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
  return out;
}

}  // namespace

QBObject *depthmold_build_grid(const DepthmoldImage &image, int grid_w, int grid_h, float size,
                               float full_height) {
  const int w = image.width, h = image.height;
  const std::vector<double> light = brightness(image);
  // The spacing is the size divided by the number of vertices on the longer side: size 10 with 5
  // columns gives 2, and x runs from -4 to 4.
  const float f = size / (float)std::max(grid_w, grid_h);
  const float half_x = (float)(grid_w - 1) * f / 2, half_z = (float)(grid_h - 1) * f / 2;
  // The window is the rounded ratio, so windows may overlap or leave gaps. Five pixels on 2
  // columns give windows of 3 starting at 0 and 2, which share pixel 2.
  const int kx = grid_w == w ? 1 : (int)((double)w / grid_w + 0.5);
  const int ky = grid_h == h ? 1 : (int)((double)h / grid_h + 0.5);

  QBObject *object = qb_new_object();
  std::vector<Vertex *> grid((size_t)grid_w * grid_h);
  listitem *tail = nullptr;
  for (int j = 0; j < grid_h; j++) {
    const int y0 = (int)std::min((double)j * h / grid_h, (double)(h - 1));
    for (int i = 0; i < grid_w; i++) {
      const int x0 = (int)std::min((double)i * w / grid_w, (double)(w - 1));
      double sum = 0;
      int count = 0;
      for (int y = y0; y < std::min(y0 + ky, h); y++)
        for (int x = x0; x < std::min(x0 + kx, w); x++, count++) sum += light[(size_t)y * w + x];
      const double mean = count ? sum / count : 0;
      Vertex *v = new_vertex_set((float)i * f - half_x, (float)(mean * full_height / 255), -((float)j * f - half_z));
      tail = qb_object_add_vertex_fast(object, v, tail);
      grid[(size_t)j * grid_w + i] = v;
    }
  }
  auto u_of = [&](int i) { return (float)i / (float)grid_w; };
  auto v_of = [&](int j) { return (float)j / (float)grid_h; };
  // The last quad made comes first in the object, as when each is put in front.
  std::vector<Surface *> quads;
  for (int i = 0; i + 1 < grid_w; i++)
    for (int j = 0; j + 1 < grid_h; j++) {
      Surface *s = new_surface();
      // Columns run to +X and rows to -Z, so this corner order is counterclockwise seen from above
      // and the quad faces +Y.
      const int ci[4] = {i, i + 1, i + 1, i}, cj[4] = {j, j, j + 1, j + 1};
      for (int k = 0; k < 4; k++) surface_add_vertex(s, grid[(size_t)cj[k] * grid_w + ci[k]], u_of(ci[k]), v_of(cj[k]));
      quads.push_back(s);
    }
  // The tail so far belonged to the vertex list; the surface list starts its own.
  tail = nullptr;
  for (auto it = quads.rbegin(); it != quads.rend(); ++it) tail = object_add_surface_fast(object, *it, tail);
  return object;
}
