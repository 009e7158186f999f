// The arithmetic under picking and pointer snapping that needs no display:
// colour codes of pick names for the colour depths a context may have, the
// growth of the select buffer, snapping to the grid and to near vertices.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "object_fixtures.h"
#include "quib/mouse.h"
#include "quib/object.h"
#include "quib/vertex.h"
#include "view/picking/picking_internal.h"

namespace {

// What a framebuffer channel of `bits` bits stores for a colour value and
// hands back as a byte: the nearest step, widened to 8 bits by repeating
// its high bits.
unsigned char stored(float value, int bits) {
  if (bits == 0) return 255;  // no alpha in the buffer reads back as 1
  const unsigned max = (1u << bits) - 1;
  const unsigned step = (unsigned)std::lround(value * (float)max);
  unsigned byte = step << (8 - bits);
  for (int filled = bits; filled < 8; filled += bits) byte |= byte >> bits;
  return (unsigned char)(byte & 255);
}

unsigned round_trip(unsigned n, const ColourPickBits &b) {
  float rgba[4];
  colour_pick_encode(n, b, rgba);
  for (float c : rgba) EXPECT_TRUE(std::isfinite(c) && c >= 0 && c <= 1) << n;
  const unsigned char px[4] = {stored(rgba[0], b.red), stored(rgba[1], b.green), stored(rgba[2], b.blue),
                               stored(rgba[3], b.alpha)};
  return colour_pick_decode(px, b);
}

TEST(ColourPickCodes, NamesSurviveTheFramebufferAtEachDepth) {
  struct Depth {
    int r, g, b, a;
    unsigned last;  // the largest name the channels hold
  } depths[] = {
      {8, 8, 8, 0, (1u << 24) - 1},  // no alpha bits: the alpha maximum counts 1
      {8, 8, 8, 8, 0xFFFFFFFFu},
      {5, 6, 5, 0, 65535},
  };
  for (const Depth &d : depths) {
    const ColourPickBits bits = colour_pick_bits(d.r, d.g, d.b, d.a);
    EXPECT_EQ(bits.alpha_max, d.a ? 255.0f : 1.0f);
    for (unsigned n : {1000u, 1001u, 1255u, 1256u, 4095u, 65535u, d.last}) {
      if (n > d.last) continue;
      EXPECT_EQ(round_trip(n, bits), n) << d.r << d.g << d.b << d.a << " name " << n;
    }
    for (unsigned n = 1000; n < 1000 + 5000; n += 7) EXPECT_EQ(round_trip(n, bits), n);
  }
}

TEST(SelectBuffer, DoublesUntilGLCannotTakeIt) {
  EXPECT_EQ(select_buffer_grown_size(32786), 65572);
  EXPECT_EQ(select_buffer_grown_size(INT_MAX / 2), INT_MAX / 2 * 2);
  EXPECT_EQ(select_buffer_grown_size(INT_MAX / 2 + 1), 0);
  EXPECT_EQ(select_buffer_grown_size(0), 0);
}

TEST(Snapping, GridHalvesGoAwayFromZeroAndAZeroStepStays) {
  struct Case {
    Point3 in;
    float gx, gy, gz;
    Point3 out;
  } cases[] = {
      {{0.26f, -0.26f, 0.04f}, 0.5f, 0.5f, 0.1f, {0.5f, -0.5f, 0.0f}},
      {{0.25f, -0.25f, 1.0f}, 0.5f, 0.5f, 0.3f, {0.5f, -0.5f, 0.9f}},
      {{0.24f, -0.24f, -0.16f}, 0.5f, 0.5f, 0.1f, {0.0f, 0.0f, -0.2f}},
      {{1.234f, -7.5f, 3.0f}, 0, 0, 0, {1.234f, -7.5f, 3.0f}},
  };
  for (const Case &c : cases) {
    Point3 p = c.in;
    snap_to_grid_float(&p, c.gx, c.gy, c.gz);
    EXPECT_NEAR(p.x, c.out.x, 1e-6);
    EXPECT_NEAR(p.y, c.out.y, 1e-6);
    EXPECT_NEAR(p.z, c.out.z, 1e-6);
  }
}

class SnapNear : public SceneTest {};

TEST_F(SnapNear, NearVertexWithinTheDistanceOnly) {
  QBObject *o = qb_new_object();
  object_add_vertex(o, new_vertex_set(1, 0, 0));
  object_add_vertex(o, new_vertex_set(0, 2, 0));
  object_add_child(world, o);
  struct Case {
    Point3 in;
    float within;
    Point3 out;
  } cases[] = {
      {{1.05f, 0, 0}, 0.1f, {1, 0, 0}},
      {{1.2f, 0, 0}, 0.1f, {1.2f, 0, 0}},
      {{0, 1.9f, 0}, 0.5f, {0, 2, 0}},
      // A point on a vertex snaps to the nearest other vertex, if near enough.
      {{1, 0, 0}, 10.0f, {0, 2, 0}},
      {{1, 0, 0}, 1.0f, {1, 0, 0}},
  };
  for (const Case &c : cases) {
    Point3 p = c.in;
    snap_near_within(&p, c.within);
    EXPECT_FLOAT_EQ(p.x, c.out.x);
    EXPECT_FLOAT_EQ(p.y, c.out.y);
    EXPECT_FLOAT_EQ(p.z, c.out.z);
  }
}

}  // namespace
