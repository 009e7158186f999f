/* Cameras: the entity of class "camera" that every view owns.
 *
 * A camera works in spin mode (the scene turns about an origin point in front
 * of a fixed eye: rotation angles, scale, offset) or in walk mode (an eye at a
 * location looks along a direction given by a 4x4 rotation matrix and moves
 * like a vehicle). Distances are world units, angles degrees. */
#ifndef QUIB_CAMERA_H
#define QUIB_CAMERA_H

#include "quib/entity.h"
#include "quib/vector.h"

class QBCamera : public QBGlobalEntity {
 public:
  Point3 origin;    /* spin mode: the point the scene turns about */
  Point3 location;  /* walk mode: the eye */
  Point3 direction; /* walk mode: unit view direction, matrix elements 2, 6, 10 */
  Point3 rotation;  /* spin mode: degrees about x, then about y (z unused) */
  Point3 spin;      /* spin mode: degrees taken off rotation x/y per timer tick */
  float scale;      /* spin mode zoom */
  float move_dist;  /* walk mode key step */
  float move_angle; /* walk mode key turn, degrees */
  int walk_vehicle; /* 0 spin mode, 1 walk mode */
  Point3 offset;    /* spin mode pan, taken off after scaling */
  float matrix[16]; /* rotation; elements 1, 5, 9 are the walk-mode up vector */
  float fov;        /* field of view of the 3D projection, degrees */

  /* Spin mode, reset values. Made through the class ("camera"). */
  explicit QBCamera(QBClass *c);
  ~QBCamera() override;

  /* Scale 1, rotation (20,0,0), spin/offset/origin 0, step 0.2, turn 5,
   * location (init3d_x, init3d_y, init3d_z), direction (0,0,-1), fov from the
   * preference fov. The mode stays. */
  void reset();
  void init_matrix();
  int is_walk_vehicle();
  /* Switch mode, with "walk mode" / "spin mode" on the status line. */
  void set_walk();
  void set_spin();
  void add_spin_rotation(float ax, float ay);
  void set_spin_rotation(float ax, float ay);
  void get_spin_rotation(float *ax, float *ay);
  void scale_mult(float f);
  void scale_div(float f);
  void set_location(float x, float y, float z);
  void set_location(Point3 p);
  void set_origin(Point3 p);
  void set_offset(Point3 p);
  void zero_origin();
  void zero_offset();
  /* Matrix from the direction (any length); direction read back normalised. */
  void set_direction(Point3 d);
  /* Walk: look towards p with up (0,1,0); spin: origin p, offset 0. */
  void look_at(Point3 p);
  /* Removes the tilt of the walk-mode matrix. */
  void level();
  void move_forward(float d);
  void move_back(float d);
  /* Horizontal sideways steps along (dir z, 0, -dir x), not normalised. */
  void move_left(float d);
  void move_right(float d);
  void move_up(float d);
  void move_down(float d);
  /* Left/right turn in the camera's frame, up/down in the world's. */
  void turn_left(float a);
  void turn_right(float a);
  void turn_up(float a);
  void turn_down(float a);
  /* Frames the box: walk mode backs the eye off along the view direction by
   * max extent * 0.5 / sin(fov/2) * 1.6 (preference fov); spin mode turns
   * about the box centre and scales the scene so the box fits the view the
   * same way, from the start distance, with the narrower of the view's two
   * angles for the aspect f (width / height, 0 when unknown). Offset 0 in
   * both. */
  void view_box(Point3 *max, Point3 *min, float f);
  /* view_box of the world's bound when it covers more than one vertex. */
  void view_all(float f);
  /* view_box of the selection box when it is valid. */
  void view_selection(float f);
  void print();
  /* A spin set by name starts the owning view's timer. */
  void value_was_set(QBResource *resource, void *value) override;

 private:
  void direction_from_matrix();
};

/* Creates and registers the class "camera" with its resources; returns it.
 * Called once by init_classes. */
QBClass *init_and_register_class_camera(void);
/* 1 when the pointer is a live camera entity. */
int qb_camera_exists(void *camera);

/* Command handlers (template "pf"); none redraws or sets a result. A handle
 * that names no live camera changes nothing. */
void qb_camera_move_forward(QBCamera *camera, float distance);
void qb_camera_move_left(QBCamera *camera, float distance);
void qb_camera_move_up(QBCamera *camera, float distance);
void qb_camera_turn_left(QBCamera *camera, float degrees);
void qb_camera_turn_up(QBCamera *camera, float degrees);

#endif
