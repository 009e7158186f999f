// The small selected world a view draws unseen before its first frame
// stands in for the scene only while it is drawn: the scene, its selection
// record, the plug-ins' render hooks and the hierarchy flag come back as they
// were, also when the drawing throws (a command or the main loop catches
// it, and the program goes on with whatever the world then is).
#include <new>
#include <stdexcept>
#include <string>

#include "object_fixtures.h"
#include "quib/hierarchy.h"
#include "quib/render.h"
#include "quib/selection.h"
#include "view/render_internal.h"
#include "view/view_internal.h"

namespace {

void pre_hook(QBObject *, int, QBViewWin *, int) {}
int draw_hook(render_object_t *) { return 1; }
void post_hook(QBObject *, int) {}

class ViewWarmUp : public SceneTest {
 protected:
  void TearDown() override {
    qb_set_render_object_callback(nullptr);
    qb_set_pre_render_object_callback(nullptr);
    qb_set_post_render_object_callback(nullptr);
    clear_selection();
    SceneTest::TearDown();
  }
};

TEST_F(ViewWarmUp, TheSceneComesBackAlsoWhenTheDrawingThrows) {
  enum Ending { kReturns, kThrowsBadAlloc, kThrowsOther };
  const struct {
    const char *label;
    Ending ending;
  } cases[] = {
      {"the drawing returns", kReturns},
      {"the drawing runs out of memory", kThrowsBadAlloc},
      {"the drawing throws something else", kThrowsOther},
  };
  QBObject *cube = add_cube("kept");
  Point3 far = {10, 20, 30};
  cube->translate(&far);
  clear_selection();
  qb_select_object(cube);
  qb_set_render_object_callback(draw_hook);
  qb_set_pre_render_object_callback(pre_hook);
  qb_set_post_render_object_callback(post_hook);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    hier_reset_changed_flag();
    const QBSelection before = *qb_get_selection();
    ASSERT_EQ(before.numobjects, 1);
    bool drawn = false;
    auto draw = [&] {
      drawn = true;
      QBObject *stand_in = qb_get_world();
      EXPECT_NE(stand_in, world);
      EXPECT_EQ(stand_in->numchildren, 2);
      EXPECT_EQ(qb_get_selection()->numobjects, 2);
      EXPECT_EQ(qb_get_selection()->max.x, 0.5f);
      EXPECT_EQ(render_object_callback, nullptr);
      EXPECT_EQ(pre_render_object_callback, nullptr);
      EXPECT_EQ(post_render_object_callback, nullptr);
      if (c.ending == kThrowsBadAlloc) throw std::bad_alloc();
      if (c.ending == kThrowsOther) throw std::runtime_error("drawing failed");
    };
    if (c.ending == kReturns)
      view_with_stand_in_scene(draw);
    else
      EXPECT_ANY_THROW(view_with_stand_in_scene(draw));
    EXPECT_TRUE(drawn);
    EXPECT_EQ(qb_get_world(), world);
    ASSERT_EQ(world->numchildren, 1);
    EXPECT_EQ(world->children->data, cube);
    const QBSelection &after = *qb_get_selection();
    EXPECT_EQ(after.numobjects, before.numobjects);
    EXPECT_EQ(after.numsurface, before.numsurface);
    EXPECT_EQ(after.numvert, before.numvert);
    EXPECT_EQ(after.valid, before.valid);
    EXPECT_EQ(after.max.x, before.max.x);
    EXPECT_EQ(after.min.z, before.min.z);
    EXPECT_EQ(after.centre.y, before.centre.y);
    EXPECT_EQ(render_object_callback, &draw_hook);
    EXPECT_EQ(pre_render_object_callback, &pre_hook);
    EXPECT_EQ(post_render_object_callback, &post_hook);
    EXPECT_FALSE(hier_has_changed());
  }
}

}  // namespace
