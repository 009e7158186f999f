// Texture helpers that need no GL context: the power-of-two test and the
// filters that textures built later get.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "quib/gl_texture.h"

TEST(GlTexture, PowerOfTwo) {
  const struct { int n, want; } cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 0},   {64, 1},
                                           {96, 0}, {-4, 0}, {1 << 30, 1}, {(1 << 30) + 1, 0}};
  for (const auto &c : cases) EXPECT_EQ(is_power_of_2(c.n), c.want) << c.n;
}

TEST(GlTexture, FiltersReturnThePreviousOne) {
  const int mag = qb_set_opengl_texture_mag_filter(GL_NEAREST);
  const int min = qb_set_opengl_texture_min_filter(GL_NEAREST);
  EXPECT_EQ(qb_set_opengl_texture_mag_filter(mag), GL_NEAREST);
  EXPECT_EQ(qb_set_opengl_texture_min_filter(min), GL_NEAREST);
  qb_set_mipmap_nearest();
  EXPECT_EQ(qb_set_opengl_texture_mag_filter(mag), GL_NEAREST);
  EXPECT_EQ(qb_set_opengl_texture_min_filter(min), GL_NEAREST_MIPMAP_NEAREST);
}
