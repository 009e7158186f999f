#include <gtest/gtest.h>

#include <cmath>

#include "quib/camera.h"
#include "quib/entity.h"
#include "quib/pref_values.h"

namespace {

struct CameraTest : ::testing::Test {
  QBCamera *camera = nullptr;
  void SetUp() override {
    init_classes();
    camera = (QBCamera *)qb_new_entity("camera");
    ASSERT_NE(camera, nullptr);
  }
  void TearDown() override { delete camera; }
};

void expect_point(const Point3 &got, float x, float y, float z) {
  EXPECT_NEAR(got.x, x, 1e-5);
  EXPECT_NEAR(got.y, y, 1e-5);
  EXPECT_NEAR(got.z, z, 1e-5);
}

TEST_F(CameraTest, NewCameraSpinsFromTheDefaults) {
  EXPECT_EQ(camera->is_walk_vehicle(), 0);
  expect_point(camera->rotation, 20, 0, 0);
  EXPECT_FLOAT_EQ(camera->scale, 1);
  expect_point(camera->location, 0, 0, 10);
  expect_point(camera->direction, 0, 0, -1);
  EXPECT_FLOAT_EQ(camera->fov, 50);
  EXPECT_TRUE(qb_camera_exists(camera));
  EXPECT_STREQ(camera->get_class_name(), "camera");
}

// Values scripts set by resource name land in the camera.
TEST_F(CameraTest, ResourcesReachTheFields) {
  EXPECT_TRUE(qb_entity_set_value_from_string(camera, "origin", "1 2 3"));
  expect_point(camera->origin, 1, 2, 3);
  EXPECT_TRUE(qb_entity_set_float_value(camera, "fov", 33));
  EXPECT_FLOAT_EQ(camera->fov, 33);
  EXPECT_TRUE(qb_entity_set_boolean_value(camera, "walk_vehicle", 1));
  EXPECT_EQ(camera->is_walk_vehicle(), 1);
}

TEST_F(CameraTest, SidewaysStepsStayHorizontal) {
  camera->move_left(1);
  expect_point(camera->location, -1, 0, 10);
  camera->move_right(1);
  camera->move_right(1);
  expect_point(camera->location, 1, 0, 10);
  // Looking straight up there is no sideways direction.
  camera->set_direction({0, 1, 0});
  camera->move_left(1);
  expect_point(camera->location, 1, 0, 10);
}

TEST_F(CameraTest, TurnsKeepAUnitDirection) {
  camera->turn_left(90);
  expect_point(camera->direction, -1, 0, 0);
  camera->turn_right(45);
  EXPECT_NEAR(std::hypot(camera->direction.x, camera->direction.z), 1, 1e-5);
  camera->turn_up(30);
  float len = std::sqrt(camera->direction.x * camera->direction.x +
                        camera->direction.y * camera->direction.y +
                        camera->direction.z * camera->direction.z);
  EXPECT_NEAR(len, 1, 1e-5);
  EXPECT_GT(camera->direction.y, 0);
}

TEST_F(CameraTest, LookAtInSpinModeOnlyMovesTheOrigin) {
  camera->offset = {1, 1, 1};
  camera->look_at({4, 5, 6});
  expect_point(camera->origin, 4, 5, 6);
  expect_point(camera->offset, 0, 0, 0);
  expect_point(camera->location, 0, 0, 10);
}

TEST_F(CameraTest, ViewBoxInWalkModeBacksOffAlongTheView) {
  camera->set_walk();
  Point3 max{1, 1, 1}, min{-1, -1, -1};
  camera->view_box(&max, &min, 0);
  // 2 * 0.5 / sin(25 degrees) * 1.6
  expect_point(camera->location, 0, 0, 3.785923f);
  camera->set_spin();
  Point3 max2{3, 3, 3}, min2{1, 1, 1};
  camera->view_box(&max2, &min2, 0);
  expect_point(camera->origin, 2, 2, 2);
}

// Spin mode keeps the eye where it starts (init3d) and scales the scene so
// the box fills the view as walk mode frames it: a large model no longer
// fills the view from inside.
TEST_F(CameraTest, ViewBoxInSpinModeScalesTheSceneToFit) {
  struct Box {
    float half;
  } boxes[] = {{50}, {1}, {0.001f}};
  for (const Box &b : boxes) {
    SCOPED_TRACE(b.half);
    Point3 max{3 + b.half, b.half, b.half}, min{3 - b.half, -b.half, -b.half};
    camera->view_box(&max, &min, 0);
    expect_point(camera->origin, 3, 0, 0);
    // |init3d| (10) * sin(25 degrees) / (size * 0.5 * 1.6)
    EXPECT_NEAR(camera->scale, 10 * std::sin(25 * M_PI / 180) / (2 * b.half * 0.8), 1e-4 * camera->scale);
    // The scaled box, seen from the eye's distance, fits the field of view.
    float half_size = b.half * camera->scale * std::sqrt(3.0f);
    EXPECT_LT(half_size, 10 * std::tan(25 * M_PI / 180));
  }
  // A wide view (fov horizontal) fits with its narrower vertical angle, a
  // tall one with its narrower horizontal angle.
  Point3 max{1, 1, 1}, min{-1, -1, -1};
  for (float aspect : {2.0f, 0.5f}) {
    camera->view_box(&max, &min, aspect);
    float half = std::atan(std::tan(25 * (float)M_PI / 180) / 2);
    EXPECT_NEAR(camera->scale, 10 * std::sin(half) / 1.6f, 1e-4) << aspect;
  }
  // A box of no extent (one point, or two equal ones) keeps the scale.
  float before = camera->scale;
  Point3 p{1, 2, 3};
  camera->view_box(&p, &p, 0);
  EXPECT_EQ(camera->scale, before);
  expect_point(camera->origin, 1, 2, 3);
}

TEST_F(CameraTest, ResetKeepsTheMode) {
  camera->set_walk();
  camera->move_forward(3);
  camera->scale_mult(2);
  camera->reset();
  EXPECT_EQ(camera->is_walk_vehicle(), 1);
  expect_point(camera->location, 0, 0, 10);
  EXPECT_FLOAT_EQ(camera->scale, 1);
}

// Camera commands refuse handles that are live entities but no camera.
TEST_F(CameraTest, CommandsIgnoreOtherEntities) {
  QBEntity *image = qb_new_entity("image");
  ASSERT_NE(image, nullptr);
  // As the dispatcher passes a live handle of another kind.
  qb_camera_move_forward(reinterpret_cast<QBCamera *>(static_cast<void *>(image)), 5);
  EXPECT_FALSE(qb_camera_exists(image));
  delete image;
  qb_camera_move_forward(camera, 2);
  expect_point(camera->location, 0, 0, 8);
  qb_camera_move_up(camera, -1);
  expect_point(camera->location, 0, -1, 8);
}

}  // namespace
