// The arrays the selected surfaces are drawn from: their fill and lines a
// batch of surfaces at a time.
#ifndef QUIB_VIEW_SELECTED_ARRAYS_H
#define QUIB_VIEW_SELECTED_ARRAYS_H

#include <cstddef>
#include <vector>

#include "quib/object.h"
#include "quib/pref_values.h"
#include "quib/render.h"

// The selected surfaces' fill and lines from client arrays, a batch of
// surfaces at a time (the arrays are read when each call is made, so one
// small set of arrays serves every batch). Everything is drawn in one
// colour, so the picture does not depend on the order: triangles and quads
// are the triangles their strips make, lines the same pairs as before.
struct SelectedArrays {
  static constexpr size_t kSurfaces = 4096;
  // Room kept between batches: a batch of quads and triangles needs less.
  static constexpr size_t kKeptCorners = 8 * kSurfaces;
  std::vector<float> positions;  // 3 per corner of a surface of the batch
  std::vector<unsigned> triangles, lines;
  std::vector<Surface *> tessellated;  // polygons the tessellator fills
  size_t surfaces = 0;
  bool stipple = false;

  void add(Surface *s, bool from_copy) {
    const unsigned base = (unsigned)(positions.size() / 3);
    unsigned n = 0;
    for (listitem *l = s->svlist; l; l = l->next, n++) {
      Point3 p;
      vertex_draw_position(((SVertex *)l->data)->vertex, &p);
      positions.insert(positions.end(), {p.x, p.y, p.z});
    }
    if (stipple && s->type != SURFACE_LINE && s->numvert >= 3) {
      // Triangles and quads fill as the main pass draws them; larger
      // polygons go through the tessellator.
      if (s->numvert == 3 || (s->numvert == 4 && !prefs_triangulate_quads)) {
        if (n == (unsigned)s->numvert) {
          // The strip 0 1 (3) 2.
          if (n == 3) triangles.insert(triangles.end(), {base, base + 1, base + 2});
          else triangles.insert(triangles.end(), {base, base + 1, base + 3, base + 3, base + 1, base + 2});
        }
      } else {
        tessellated.push_back(s);
      }
    }
    unsigned k = 0;
    for (listitem *l = s->svlist; l; l = l->next, k++) {
      if (!l->next && s->type == SURFACE_LINE) break;
      const unsigned next = l->next ? k + 1 : 0;
      if (from_copy) {
        Vertex *a = ((SVertex *)l->data)->vertex;
        Vertex *b = ((SVertex *)(l->next ? l->next : s->svlist)->data)->vertex;
        if (!(a->flags & VERTEX_CONTROL) || !(b->flags & VERTEX_CONTROL)) continue;
      }
      lines.insert(lines.end(), {base + k, base + next});
    }
    if (++surfaces == kSurfaces) flush();
  }

  // Draws the batch (object_draw.cpp) and starts the next.
  void flush();

  // Empties the arrays for the next batch. Their room stays for the next
  // batch and frame, but for room a batch of large polygons needed (one
  // selected polygon of 10^6 corners takes ~20 MB): that is given back.
  void reset() {
    positions.clear(), triangles.clear(), lines.clear(), tessellated.clear();
    surfaces = 0;
    if (positions.capacity() > 3 * kKeptCorners) std::vector<float>().swap(positions);
    if (triangles.capacity() > 2 * kKeptCorners) std::vector<unsigned>().swap(triangles);
    if (lines.capacity() > 2 * kKeptCorners) std::vector<unsigned>().swap(lines);
    if (tessellated.capacity() > kSurfaces) std::vector<Surface *>().swap(tessellated);
  }

  // The bytes the arrays hold on to.
  size_t bytes_kept() const {
    return positions.capacity() * sizeof(float) + (triangles.capacity() + lines.capacity()) * sizeof(unsigned) +
           tessellated.capacity() * sizeof(Surface *);
  }
};

#endif
