// Arrays for drawing a polygon object: built once from its surface lists and
// rebuilt only when the object changes (its revision grows, its geometry or
// normals are flagged stale, or its counts or texture settings differ), so a
// frame draws a large object with a few array calls instead of one GL call
// per corner.
//
// The arrays keep the order of the surface list: consecutive surfaces with
// the same material and culling form one run, drawn with one call after the
// material is set. Only polygons of three or more corners are in the
// triangle arrays; lines, polygons of one or two corners and polygons the
// tessellator refuses are listed to be drawn one by one.
#ifndef QUIB_VIEW_DRAW_CACHE_H
#define QUIB_VIEW_DRAW_CACHE_H

#include <cstdint>
#include <vector>

class QBObject;
struct Surface;

struct DrawRun {
  int material;       // palette index
  bool cull;          // one-sided surfaces: back faces culled
  unsigned first;     // first index of the run in `triangles` or `outline`
  unsigned count;     // number of indices
};

struct QBDrawCache {
  // What the arrays were built from.
  unsigned revision = 0;
  int numvert = -1, numsurface = -1;
  bool has_uv = false;
  float uv_repeat[2] = {1, 1}, uv_offset[2] = {0, 0};
  bool split_quads = false;  // quads went through the tessellator
  bool is_copy = false;
  // Built for a drag that moves single vertices (draw_cache_get_moving):
  // the entry of each corner in the order of the surfaces' corners, so each
  // step writes the moved positions and the normals in place; `shape` sums
  // what the layout was built from, `serial` is the preview step the values
  // were last written for.
  bool moving = false;
  std::vector<unsigned> corner_entries;
  uint64_t shape = 0;
  unsigned serial = 0;

  // One entry per polygon corner.
  std::vector<float> positions;  // 3 per corner
  // Normals: 3 shorts per corner (x 32767, for GL_SHORT) when every normal
  // is within -1..1 (not in the arrays of a drag), else 3 floats per
  // corner; the other array is empty.
  std::vector<short> short_normals;
  std::vector<float> normals;
  std::vector<float> uvs;        // 2 per corner, only with has_uv
  std::vector<unsigned> triangles;
  std::vector<DrawRun> triangle_runs;
  // The edges of the shown surfaces as GL_LINES pairs (closing edge included
  // except for open lines), each edge once: as the first surface that has
  // it goes round; runs by material.
  std::vector<unsigned> outline;
  std::vector<DrawRun> outline_runs;
  // Surfaces drawn one by one: lines, one- or two-corner polygons, polygons
  // the tessellator refused.
  std::vector<Surface *> one_by_one;
  // For each vertex of the object, in list order, an entry of the arrays
  // at its position, for the vertex overlay; empty for the arrays of a drag
  // and when a vertex is in no shown surface (then vertex_points are used).
  // A subdivided copy's overlay shows only the vertices that stand for a
  // control vertex (those with a proxy): its arrays hold only theirs.
  std::vector<unsigned> point_entries;
  // The object's vertex positions, 3 floats each, for the vertex overlay
  // when there are no point_entries: made by draw_cache_vertex_points when
  // the overlay is first drawn.
  std::vector<float> vertex_points;
  // GL_LINES pairs of the edges of shown surfaces whose two vertices carry
  // the control-edge flag (the cage lines on a subdivided copy), in surface
  // and corner order, each edge once (as the first surface that has it goes
  // round); only meant for use when control_lines_complete (no shown
  // surface was left out of the arrays).
  std::vector<unsigned> control_lines;
  bool control_lines_complete = true;
};

// The object's arrays, built or rebuilt as needed; `textured` asks for
// texture coordinates. Never null.
QBDrawCache *draw_cache_get(QBObject *object, bool textured, bool is_copy);
// The object's arrays when it is drawn as a subdivided copy for its cage
// lines: the arrays it already has (built for the filled or the outline
// pass, which differ only in how quads are split), else built as a copy's.
QBDrawCache *draw_cache_get_for_lines(QBObject *object);
// The object's arrays while a drag preview moves single vertices (render
// flag render_preview_moves_vertices): built once, then for each new
// preview step (`serial`) the positions where the views draw the vertices
// and the corners' normals are written in place; the arrays are built again
// only when the surfaces, their corners or their drawing attributes
// changed, or corners sharing an entry part. The vertex points follow the
// drawn positions. These arrays keep float normals.
QBDrawCache *draw_cache_get_moving(QBObject *object, bool textured, bool is_copy, unsigned serial);
// The cache's vertex points (made now if they are not yet) of the object
// it was got for.
const std::vector<float> &draw_cache_vertex_points(QBDrawCache *cache, QBObject *object);
// Frees the arrays (the object's destructor calls it through the model's hook).
void draw_cache_free(QBDrawCache *cache);
// How many times arrays were (re)built in this run: tests use it to see
// that an unchanged object is not rebuilt.
unsigned long draw_cache_build_count(void);

#endif
