// The camera entity: spin and walk modes, its run-time class and commands.
#include "quib/camera.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "quib/messages.h"
#include "quib/pref_values.h"
#include "quib/selection.h"
#include "view/view_internal.h"

// Holds a camera that works in two modes: walking moves location along direction, while spinning
// keeps an origin, rotation angles and a scale for the scene. The matrix holds the orientation and
// direction is a copy taken from it, so the methods that turn the camera refresh direction
// afterwards. init_and_register_class_camera must run before the qb_camera commands have an
// effect, because they compare an entity's class with the one stored here.
static QBClass *camera_class = nullptr;

namespace {

class QBCameraClass : public QBClass {
 public:
  QBCameraClass() : QBClass("camera", nullptr) {}
  QBEntity *new_instance() override { return new QBCamera(this); }
};

constexpr float kPi = 3.1415927410125732f;

}  // namespace

QBCamera::QBCamera(QBClass *c) : QBGlobalEntity(c) {
  origin = location = direction = rotation = spin = offset = Point3{0, 0, 0};
  scale = 1;
  move_dist = 0.2f;
  move_angle = 5;
  fov = 50;
  matrix4_set_identity(matrix);
  reset();
  // reset leaves the mode alone, so it is set here; a later reset keeps the camera walking or
  // spinning.
  walk_vehicle = 0;
}

QBCamera::~QBCamera() {}

void QBCamera::direction_from_matrix() {
  // Elements 2, 6 and 10 hold the viewing direction; an identity matrix gives (0, 0, 1).
  direction = Point3{matrix[2], matrix[6], matrix[10]};
}

void QBCamera::reset() {
  scale = 1;
  rotation = Point3{20, 0, 0};
  spin = Point3{0, 0, 0};
  offset = Point3{0, 0, 0};
  origin = Point3{0, 0, 0};
  move_dist = 0.2f;
  move_angle = 5;
  init_matrix();
  location = Point3{(float)prefs_init3d_x, (float)prefs_init3d_y, (float)prefs_init3d_z};
  Point3 ahead{0, 0, -1};
  // The start view looks along negative z. direction is read back only after the matrix is set,
  // otherwise it would describe the old orientation.
  matrix4_set_direction(matrix, &ahead, 0);
  direction_from_matrix();
  fov = (float)prefs_fov;
}

void QBCamera::init_matrix() { matrix4_set_identity(matrix); }

int QBCamera::is_walk_vehicle() { return walk_vehicle; }

void QBCamera::set_walk() {
  walk_vehicle = 1;
  display_message("walk mode");
}

void QBCamera::set_spin() {
  walk_vehicle = 0;
  display_message("spin mode");
}

void QBCamera::add_spin_rotation(float ax, float ay) {
  // Angles add up without wrapping: 350 plus 20 is stored as 370.
  rotation.x += ax;
  rotation.y += ay;
}

void QBCamera::set_spin_rotation(float ax, float ay) {
  rotation.x = ax;
  rotation.y = ay;
}

void QBCamera::get_spin_rotation(float *ax, float *ay) {
  *ax = rotation.x;
  *ay = rotation.y;
}

void QBCamera::scale_mult(float f) { scale *= f; }
void QBCamera::scale_div(float f) { scale /= f; }
void QBCamera::set_location(float x, float y, float z) { location = Point3{x, y, z}; }
void QBCamera::set_location(Point3 p) { location = p; }
void QBCamera::set_origin(Point3 p) { origin = p; }
void QBCamera::set_offset(Point3 p) { offset = p; }
void QBCamera::zero_origin() { origin = Point3{0, 0, 0}; }
void QBCamera::zero_offset() { offset = Point3{0, 0, 0}; }

void QBCamera::set_direction(Point3 d) {
  matrix4_set_direction(matrix, &d, 0);
  // Read back from the matrix instead of copied from d, so the two agree whatever length d has.
  direction_from_matrix();
}

void QBCamera::look_at(Point3 p) {
  // Walking turns the camera towards p from where it stands; spinning makes p the new centre and
  // leaves the orientation as it is.
  if (walk_vehicle) {
    set_direction(Point3{p.x - location.x, p.y - location.y, p.z - location.z});
    // Makes the middle column the world's y axis. direction comes from other elements, so it needs
    // no second refresh.
    matrix[1] = 0, matrix[5] = 1, matrix[9] = 0;
  } else {
    origin = p;
    zero_offset();
  }
}

void QBCamera::level() {
  matrix4_level(matrix);
  direction_from_matrix();
}

void QBCamera::move_forward(float d) {
  // The step is exactly d long only while direction has length 1.
  location.x += direction.x * d;
  location.y += direction.y * d;
  location.z += direction.z * d;
}

void QBCamera::move_back(float d) { move_forward(-d); }

void QBCamera::move_left(float d) {
  // Moves along direction turned a quarter circle in the xz plane, so height never changes.
  // Looking along (0, 0, -1), a step of 2 changes x by -2. When the view tilts up or down, the
  // horizontal part of direction shrinks and the step with it.
  location.x += direction.z * d;
  location.z += -direction.x * d;
}

void QBCamera::move_right(float d) {
  location.x -= direction.z * d;
  location.z -= -direction.x * d;
}

void QBCamera::move_up(float d) { location.y += d; }
void QBCamera::move_down(float d) { location.y -= d; }

// Turns about y work in the camera's own frame (the rotation applied after
// the matrix), turns about x in the world's (applied before).
static void turn(float *matrix, float angle, bool about_y) {
  float r[16];
  if (about_y) {
    matrix4_set_rotation(angle, 0, 1, 0, r);
    matrix4_multiply(matrix, matrix, r);
  } else {
    matrix4_set_rotation(angle, 1, 0, 0, r);
    matrix4_multiply(matrix, r, matrix);
  }
}

void QBCamera::turn_left(float a) {
  turn(matrix, -a, true);
  direction_from_matrix();
}

void QBCamera::turn_right(float a) {
  turn(matrix, a, true);
  direction_from_matrix();
}

void QBCamera::turn_up(float a) {
  turn(matrix, a, false);
  direction_from_matrix();
}

void QBCamera::turn_down(float a) {
  turn(matrix, -a, false);
  direction_from_matrix();
}

void QBCamera::view_box(Point3 *max, Point3 *min, float aspect) {
  Point3 c, s;
  find_box_centre(max, min, &c);
  find_box_size(max, min, &s);
  // Walking moves the eye back until the box fits, spinning changes the scale instead. Both use
  // the largest side of the box and the same margin of 1.6.
  if (walk_vehicle) {
    zero_offset();
    // The preference, not the camera's own field of view, sets the distance.
    float dist = std::max(s.x, std::max(s.y, s.z)) * 0.5f /
                 std::sin((float)prefs_fov * kPi / 360.0f) * 1.6f;
    // Steps back from the box centre against the viewing direction. With a largest side of 10 and
    // a preference of 60 degrees, dist is 10 * 0.5 / sin(30) * 1.6 = 16.
    location = Point3{c.x - direction.x * dist, c.y - direction.y * dist, c.z - direction.z * dist};
  } else {
    origin = c;
    zero_offset();
    // The eye stays at the start distance (init3d); the scene is scaled so
    // the box fills the view as walk mode's distance would frame it, rather
    // than a large model filling the view from inside. `aspect` (width over
    // height; 0 when unknown) picks the narrower of the view's two angles:
    // the field of view is horizontal in a wide view, vertical in a tall one.
    float eye = std::sqrt((float)(prefs_init3d_x * prefs_init3d_x + prefs_init3d_y * prefs_init3d_y +
                                  prefs_init3d_z * prefs_init3d_z));
    float extent = std::max(s.x, std::max(s.y, s.z));
    // Half the field of view in radians: dividing by 360 instead of 180 does the halving, so 60
    // degrees gives 30.
    float half = fov * kPi / 360.0f;
    // The tangent is scaled, not the angle, because the view's width and height are proportional
    // to tangents. At aspect 2, a half angle of 30 degrees becomes about 16.
    if (aspect > 1) half = std::atan(std::tan(half) / aspect);
    else if (aspect > 0 && aspect < 1) half = std::atan(std::tan(half) * aspect);
    // An empty or endless box, or a start distance of 0, keeps the old scale rather than storing
    // zero or infinity. With eye 10, half 30 degrees and extent 10 the scale is 5 / 8 = 0.625,
    // which is 10 over walk mode's distance of 16.
    if (eye > 0 && extent > 0 && std::isfinite(extent) && half > 0)
      scale = eye * std::sin(half) / (extent * 0.5f * 1.6f);
  }
}

void QBCamera::print() {
  std::printf("camera location %f %f %f\n", location.x, location.y, location.z);
  std::printf("camera direction %f %f %f\n", direction.x, direction.y, direction.z);
  matrix4_print(matrix);
}

// Passes the change on to the views. The move and turn methods above do not call this themselves.
void QBCamera::value_was_set(QBResource *, void *) { views_camera_changed(this); }

QBClass *init_and_register_class_camera(void) {
  QBClass *c = new QBCameraClass();
  // The sizes are in bytes and must match the fields: 12 for a point of three floats, 4 for a
  // float or the integer walk_vehicle. The matrix is not offered as a resource.
  QB_CLASS_ADD_RESOURCE(c, QBCamera, origin, "origin", "point", 12, 0);
  QB_CLASS_ADD_RESOURCE(c, QBCamera, location, "location", "point", 12, 0);
  QB_CLASS_ADD_RESOURCE(c, QBCamera, direction, "direction", "point", 12, 0);
  QB_CLASS_ADD_RESOURCE(c, QBCamera, rotation, "rotation", "point", 12, 0);
  QB_CLASS_ADD_RESOURCE(c, QBCamera, spin, "spin", "point", 12, 0);
  QB_CLASS_ADD_RESOURCE(c, QBCamera, scale, "scale", "float", 4, 0);
  QB_CLASS_ADD_RESOURCE(c, QBCamera, move_dist, "move_dist", "float", 4, 0);
  QB_CLASS_ADD_RESOURCE(c, QBCamera, move_angle, "move_angle", "float", 4, 0);
  QB_CLASS_ADD_RESOURCE(c, QBCamera, walk_vehicle, "walk_vehicle", "boolean", 4, 0);
  QB_CLASS_ADD_RESOURCE(c, QBCamera, offset, "offset", "point", 12, 0);
  QB_CLASS_ADD_RESOURCE(c, QBCamera, fov, "fov", "float", 4, 0);
  qb_register_class(c);
  camera_class = c;
  return c;
}

int qb_camera_exists(void *camera) {
  // The order protects the cast: the handle must be known as a live entity before its class is
  // asked for. Until the class is registered, the answer is 0 for every handle.
  return camera && camera_class && qb_entity_exists(camera) &&
         ((QBEntity *)camera)->get_class() == camera_class;
}

// The dispatcher only knows the handle names some live thing; these commands
// also make sure it is a camera.
void qb_camera_move_forward(QBCamera *camera, float distance) {
  // A negative distance moves backwards, just as move_back does; the commands below reverse in the
  // same way. A handle that is not a camera is ignored without a message.
  if (qb_camera_exists(camera)) camera->move_forward(distance);
}

void qb_camera_move_left(QBCamera *camera, float distance) {
  if (qb_camera_exists(camera)) camera->move_left(distance);
}

void qb_camera_move_up(QBCamera *camera, float distance) {
  if (qb_camera_exists(camera)) camera->move_up(distance);
}

void qb_camera_turn_left(QBCamera *camera, float degrees) {
  if (qb_camera_exists(camera)) camera->turn_left(degrees);
}

void qb_camera_turn_up(QBCamera *camera, float degrees) {
  if (qb_camera_exists(camera)) camera->turn_up(degrees);
}
