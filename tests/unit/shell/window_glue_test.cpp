// The small pieces between the views and the system: extension words, 3D
// mouse dead zone, joystick errors, modifier bits.
#include <gtest/gtest.h>
#include <glob.h>

#include <string>

#include "quib/winglue.h"
#include "shell/devices/joystick.h"
#include "shell/devices/spacemouse.h"
#include "view/gl_extensions.h"

namespace {

TEST(GlExtensions, WholeWordsOnly) {
  const char *text = "GL_ARB_multitexture GL_EXT_texture_object GL_EXT_blend_color";
  EXPECT_TRUE(gl_extension_listed(text, "GL_EXT_texture_object"));
  EXPECT_TRUE(gl_extension_listed(text, "GL_ARB_multitexture"));
  EXPECT_TRUE(gl_extension_listed(text, "GL_EXT_blend_color"));
  // GL_EXT_texture begins the listed GL_EXT_texture_object, so a plain substring search would find
  // it.
  EXPECT_FALSE(gl_extension_listed(text, "GL_EXT_texture"));
  EXPECT_FALSE(gl_extension_listed(text, "GL_EXT_blend"));
  EXPECT_FALSE(gl_extension_listed(text, ""));
  EXPECT_FALSE(gl_extension_listed(nullptr, "GL_EXT_texture"));
  // This text does occur in the list, but spans two words, so it names no single extension.
  EXPECT_FALSE(gl_extension_listed(text, "GL_ARB_multitexture GL_EXT_texture_object"));
}

TEST(SpaceMouse, SmallMotionsAreIgnored) {
  float v[6];
  SpaceMouseMotion small{3, -3, 2, 0, 1, -2};
  EXPECT_FALSE(spacemouse_filter(&small, v));
  // Each axis is filtered by itself: 3 and -3 become 0, while -4 and 100 pass unreduced. One axis
  // beyond 3 is enough for a true result.
  SpaceMouseMotion mixed{3, -4, 0, 0, 100, -3};
  EXPECT_TRUE(spacemouse_filter(&mixed, v));
  EXPECT_EQ(v[0], 0);
  EXPECT_EQ(v[1], -4);
  EXPECT_EQ(v[4], 100);
  EXPECT_EQ(v[5], 0);
}

TEST(Joystick, ErrorsNameTheProblem) {
  JoystickPosition p{};
  const char *error = nullptr;
  EXPECT_FALSE(joystick_read_position(-1, &p, &error));
  EXPECT_STREQ(error, "The specified joystick device identifier is invalid");
  glob_t g;
  const bool any = glob("/dev/input/js*", 0, nullptr, &g) == 0;
  if (any) globfree(&g);
  // Device 0 is sure to be absent only where no js node exists, so the second error is checked
  // just there. glob returns nonzero when nothing matches.
  if (!any) {
    EXPECT_FALSE(joystick_read_position(0, &p, &error));
    EXPECT_STREQ(error, "The joystick driver is not present");
  }
}

TEST(Qualifiers, TkStateBits) {
  // The result is 1, not the masked bit: state 4 gives 1 for control.
  EXPECT_EQ(qualifier_shift(1), 1);
  EXPECT_EQ(qualifier_control(4), 1);
  EXPECT_EQ(qualifier_alt(8), 1);  // Mod1 on X11
  // 4 | 8 sets both other modifiers, showing that neither leaks into shift.
  EXPECT_EQ(qualifier_shift(4 | 8), 0);
  EXPECT_EQ(qualifier_control(1 | 8), 0);
  EXPECT_EQ(qualifier_alt(1 | 4), 0);
}

}  // namespace
