// The animation clock: clamping, wrapping, and objects taking the transform
// of their keys at the clock's time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "quib/animator.h"
#include "quib/hierarchy.h"
#include "quib/object.h"
#include "object_fixtures.h"

namespace {

struct ClockCase {
  float start;       // set first (when >= 0)
  bool advance;      // then advance by value, else set to value
  float value;
  float expected;
};

// The clock a run starts with, looked at in a fresh process (the other tests
// of this one move it).
TEST(Animator, StartsAtZeroWithSixtyAsTheLastTime) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(animator_get_current_time() == 0.0f && animator_get_max_time() == 60.0f ? 0 : 1),
              testing::ExitedWithCode(0), "");
}

TEST(Animator, SetClampsAndAdvanceWrapsToOne) {
  const ClockCase cases[] = {
      {-1, false, 100, 60}, {-1, false, 0.5f, 1},  {-1, false, 30, 30},   {55, true, 10, 1},
      {55, true, 5, 60},    {55, true, -60, -5},   {60, true, 0.001f, 1},
  };
  for (const ClockCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << (c.advance ? " + " : " -> ") << c.value);
    if (c.start >= 0) animator_set_current_time(c.start);
    if (c.advance)
      animator_advance_animation(c.value);
    else
      animator_set_current_time(c.value);
    EXPECT_FLOAT_EQ(animator_get_current_time(), c.expected);
  }
}

TEST(Animator, ALastTimeBelowOneStillGivesOne) {
  animator_set_max_time(0.5f);
  animator_set_current_time(0.25f);
  EXPECT_EQ(animator_get_current_time(), 1.0f);
  animator_set_current_time(40);
  EXPECT_EQ(animator_get_current_time(), 1.0f);
  animator_set_max_time(60);
}

// NaN and the infinities are refused, from the command words too; the clock
// keeps its time.
TEST(Animator, NonFiniteTimesAreRefused) {
  animator_set_current_time(12);
  for (float bad : {NAN, INFINITY, -INFINITY}) {
    SCOPED_TRACE(bad);
    animator_set_current_time(bad);
    EXPECT_EQ(animator_get_current_time(), 12.0f);
    animator_advance_animation(bad);
    EXPECT_EQ(animator_get_current_time(), 12.0f);
  }
  for (const char *word : {"nan", "inf", "-inf", "NaN", "1e999"}) {
    SCOPED_TRACE(word);
    run_command({"animator_set_current_time", word});
    EXPECT_EQ(run_command({"animator_get_current_time"}), "12.000000");
    run_command({"animator_advance_animation", word});
    EXPECT_EQ(run_command({"animator_get_current_time"}), "12.000000");
  }
  run_command({"animator_set_current_time", "20"});
  EXPECT_EQ(animator_get_current_time(), 20.0f);
}

using AnimatorScene = SceneTest;

TEST_F(AnimatorScene, ObjectsTakeTheTransformOfTheirKeysAtTheTime) {
  QBObject *keyed = qb_new_object();
  QBObject *still = qb_new_object();
  object_add_child(world, keyed);
  object_add_child(world, still);
  Point3 p0{0, 0, 0}, p1{10, 4, 0}, angles{0, 0, 0};
  keyed->add_position_key(0, &p0);
  keyed->add_position_key(10, &p1);
  keyed->add_rotation_key(0, &angles);
  float before[16];
  for (int i = 0; i < 16; i++) before[i] = still->transform[i];

  animator_set_current_time(5);
  EXPECT_FLOAT_EQ(keyed->transform[12], 5);
  EXPECT_FLOAT_EQ(keyed->transform[13], 2);
  EXPECT_FLOAT_EQ(keyed->transform[14], 0);
  for (int i = 0; i < 16; i++) EXPECT_EQ(still->transform[i], before[i]) << i;  // no keys: unchanged

  animator_advance_animation(2.5f);
  EXPECT_FLOAT_EQ(keyed->transform[12], 7.5f);
  EXPECT_FLOAT_EQ(keyed->transform[13], 3);
}

}  // namespace
