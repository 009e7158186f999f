// Fuzz target: glyph outlines made from the bytes, as FreeType would hand
// them over (contour ends rising and inside the points), through the
// vectoriser and its tessellation or one of the four glyph builders, as
// making text builds one glyph of one kind at a time.
//
// Bytes: flags (bit 0 reverse fill, bit 1 even-odd, bits 2-7 the builder:
// their value modulo 5 picks the vectoriser's mesh, the flat, outline,
// extruded or bevelled glyph), curve step choice, bevel angle choice, then
// contours: a point count (1 to 64) and that many points of int16 x, int16 y
// (little-endian) and a tag byte each; at most 16 contours and 256 points.
// At the finest curve step (1/64, and the steps below it that are raised to
// it) at most 8 points, through the vectoriser's mesh, the flat or the
// outline glyph: every curve piece turns into 65 points there, and the
// extruded and bevelled glyphs make several vertices and faces of each; the
// fuzzing favours such inputs (bigger loops count as new coverage) and they
// took most of its time, going through the same code per point as the
// coarser steps do.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "model/world.h"
#include "quib/entity.h"
#include "shapes/glyph_builders.h"
#include "shapes/glyph_vectoriser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool ready = false;
  if (!ready) {
    init_classes();
    qb_set_new_world();
    ready = true;
  }
  if (size < 3) return 0;
  static const float steps[] = {0.2f, 0.25f, 1.0f, 0.5f, 1.0f / 64, 0, -1, 1e-9f};
  static const float angles[] = {0.785398f, 0, 1.570796f, -0.5f, 3.14159f, 0.01f};
  const int flags = (data[0] & 1 ? FT_OUTLINE_REVERSE_FILL : 0) | (data[0] & 2 ? FT_OUTLINE_EVEN_ODD_FILL : 0);
  const float step = steps[data[1] % 8];
  const float angle = angles[data[2] % 6];
  const bool finest = step > 0 && step <= kMinCurveStep;
  const size_t max_points = finest ? 8 : 256;
  std::vector<FT_Vector> points;
  std::vector<char> tags;
  std::vector<short> ends;
  size_t at = 3;
  while (at < size && ends.size() < 16 && points.size() < max_points) {
    const int count = 1 + data[at++] % 64;
    for (int i = 0; i < count && at + 5 <= size && points.size() < max_points; i++, at += 5) {
      points.push_back({(int16_t)(data[at] | data[at + 1] << 8), (int16_t)(data[at + 2] | data[at + 3] << 8)});
      tags.push_back((char)data[at + 4]);
    }
    if (ends.empty() ? !points.empty() : (size_t)ends.back() + 1 < points.size())
      ends.push_back((short)(points.size() - 1));
  }
  points.shrink_to_fit();
  tags.shrink_to_fit();
  FT_Outline outline = {};
  outline.n_contours = (short)ends.size();
  outline.n_points = (short)points.size();
  outline.points = points.data();
  outline.tags = tags.data();
  outline.contours = ends.data();
  outline.flags = flags;

  switch ((data[0] >> 2) % (finest ? 3 : 5)) {
    case 0: {
      FTVectoriser v(&outline, step);
      v.make_mesh(1);
      break;
    }
    case 1: {
      FTPolyGlyph flat(&outline, 10, step);
      break;
    }
    case 2: {
      FTOutlineGlyph lines(&outline, 10, step);
      break;
    }
    case 3: {
      FTExtrdGlyph solid(&outline, 10, step, 2);
      break;
    }
    default: {
      FTBevelGlyph bevel(&outline, 10, step, 2, 0.5f, angle);
      QBObject *copy = bevel.render_at({64, 0, 0});
      if (copy) object_free(copy);
      break;
    }
  }
  return 0;
}
