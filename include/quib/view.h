/* Views: windows of class "view" that show the model in one of seven
 * projections, each with its own camera.
 *
 * Projection codes (also the face codes): 0 front, 1 left, 2 top, 3 back,
 * 4 right, 5 bottom (orthographic), 6 perspective through the camera. Window
 * coordinates count pixels from the widget's top-left corner, y downwards.
 * Views live in one list in creation order; the interface names them by id. */
#ifndef QUIB_VIEW_H
#define QUIB_VIEW_H

#include "quib/camera.h"
#include "quib/image.h"
#include "quib/list.h"
#include "quib/vector.h"
#include "quib/window.h"

enum { QB_PROJ_FRONT = 0, QB_PROJ_LEFT, QB_PROJ_TOP, QB_PROJ_BACK, QB_PROJ_RIGHT,
       QB_PROJ_BOTTOM, QB_PROJ_3D };

class QBViewWin : public QBWin {
 public:
  float scale;         /* pixels per model unit; 100 new or reset */
  int centre_x;        /* half the window size, refreshed on display/resize */
  int centre_y;
  Point3 pan;          /* pixel offset in model axes after scaling */
  int projection;      /* resource "projection" */
  QBImage *background_image;  /* behind an orthographic view, or null */
  int background_image_xoffset;
  int background_image_yoffset;
  float background_image_scale;
  QBCamera *camera;    /* owned, made and destroyed with the view */
  int showeditable;    /* 0: the scene without editing aids */
  int antialias;       /* 3D view: four jittered passes */
  int viewingonly;
  float moverate, turnrate, uprate, siderate, tiltrate; /* walk rates, per timer tick */
  int viewport[4];     /* GL state as read_opengl_state last saved it */
  double modelview[16];
  double projmatrix[16];
  void *timer;         /* the pending walk/spin timer, or null */
  int id;

  /* Use make_tcl_window: it checks the widget first. */
  QBViewWin(const char *tk_path, int id, int projection);
  /* Stops the timer, leaves the view list, frees the camera. */
  ~QBViewWin() override;

  /* Slots of the window. */
  void redraw_noswap() override;
  void redraw() override;
  void event_enter_window() override;
  void event_leave_window() override;
  void event_timer() override;
  void event_redisplay() override;
  void event_resize_window(int width, int height) override;
  /* Mouse events of the widget, handed to the handlers below. */
  void event_mouse_down(_XEvent *event) override;
  void event_mouse_move(_XEvent *event) override;
  void event_mouse_up(_XEvent *event) override;
  void widget_destroyed() override;
  /* Refuses a background image that is not an image entity. */
  int allow_set_value(QBResource *resource, void *value) override;
  /* A walk rate set by name starts the timer. */
  void value_was_set(QBResource *resource, void *value) override;

  /* The mouse in the view: a press decides the interaction (navigation,
   * rubber band, paint selection, a drag of the selection box or a create
   * tool) from the draw mode, the button, the modifiers of the Tk state
   * word and what lies under the pointer; motion carries it out (or, with
   * no button held, sets the cursor and the read-out); the release of the
   * same button commits it and restores the tool. Buttons above 3 and
   * presses while another button is held are ignored. The time is unused. */
  void handle_mouse_down(int x, int y, int button, int state, int time);
  void handle_mouse_move(int x, int y, int time);
  void handle_mouse_up(int x, int y, int button, int time);

  QBCamera *get_camera();
  int get_id();
  int is_2d();
  int is_3d();
  int is_antialiased();
  void set_antialias(int on);
  int is_viewing_only();
  /* The camera's field of view cut to an integer; set it in degrees. */
  int get_camera_fov();
  void set_camera_fov(int degrees);
  /* Walk (1) or spin (0) when it changes, with the status message; redraws. */
  void set_camera_walk(int walk);
  /* Stops the timer and stores the code; no redraw. */
  void set_projection(int projection);
  /* Shows the image behind the view (an orthographic view draws it) and
   * redraws. The image stays an entity of its own. */
  void set_background_image(QBImage *image);
  /* No image, offsets 0, scale 1; no redraw. */
  void clear_background_image();
  /* Scale 100, pan 0, camera reset. */
  void reset();
  void read_opengl_state();
  static void opengl_get_viewport_size(int *width, int *height);

  /* The walk-and-spin timer (1 ms Tcl timer, re-armed only while a rate or a
   * spin is not 0 and the preference allow_3d_spin is set). */
  void timer_on();
  void timer_off();
  int timer_is_on();
  /* Starts the timer when a rate or spin is set and it is not running. */
  void timer_check();

  /* Model point to window pixel; returns 0 (outputs untouched) for an
   * unknown projection. */
  int point2xy(const Point3 *point, int *x, int *y);
  /* Window pixel to model point for an orthographic view: the screen axes
   * from the pixel, the depth axis from the 3D cursor. Returns the
   * projection code, -1 for the 3D view (its pointer plane rule belongs to
   * the pointer geometry) and unknown codes. */
  int xy2point(int x, int y, Point3 *point);
  /* Model distances of `pixels` to the right and upwards at the point, by
   * the saved GL state. */
  void pixels_to_world(const Point3 *point, float pixels, float *dx, float *dy);
  /* Window position of a model point by the saved GL state (y downwards). */
  void world_to_mouse(const Point3 *point, int *x, int *y);
  int distance_to_pixels(float distance);
  float pixels_to_distance(int pixels);

  /* Projection and modelview for this view into the current context. */
  void opengl_set_projection_and_position();
  void opengl_set_view_projection();
  void opengl_set_view_position();
  /* Clears colour and depth to the view's background preference. */
  void clear();
  /* The grids of an orthographic view in window pixels (after
   * prepare_opengl_mouse): the snap grid (spacing `grid`), then the drawn
   * grid (spacing `drawgrid`) with the axes through the origin. 1 when the
   * grid was drawn, 0 when it was off or finer than 5 pixels. */
  int draw_orth_grid();
  int draw_orth_snapgrid();
  /* The axis arms and letters in the bottom-left corner of an orthographic
   * view (preference show_orth_axis). */
  void draw_axis_guide();

  /* Fit ratio of a box size for an orthographic view, -1 when none. */
  float fit_scale_factor(const Point3 *size);
  void fit_all();
  void fit_selected();
  void goto_selected();
  void goto_point(const Point3 *point);

  void scale_view_nr(float f);
  void scale_view2_nr(float f);
  void scale_view(float f);
  void scale_view2(float f);
  void move_view(float dx, float dy);
};

/* The jittered frustum of the anti-aliased 3D view (pixel and eye offsets). */
void jittered_frustum(double left, double right, double bottom, double top, double near_plane,
                      double far_plane, double pixdx, double pixdy, double eyedx, double eyedy,
                      double focus);
void jittered_perspective(double fov, double aspect, double near_plane, double far_plane,
                          double pixdx, double pixdy, double eyedx, double eyedy, double focus);

/* Making and finding views. */
/* Makes a view on the Togl widget at that Tk path; null (with the console
 * line of the missing window or widget) when there is none. */
QBViewWin *make_tcl_window(const char *tk_path, int id, int projection);
/* make_tcl_window (command view_openglify). */
void qb_view_openglify(char *tk_path, int id, int projection);
/* Destroys the view with that id (command view_destroy). */
void qb_view_destroy(int id);
int qb_get_num_views(void);
/* The view list's head (read only; items are QBViewWin). */
listitem *qb_views_get_list(void);
QBViewWin *qb_winid_to_view(int id);
/* The smallest id from 0 that no view has. */
int qb_views_get_new_id(void);
QBViewWin *qb_views_tkname_to_view(const char *name);
int qb_views_tkname_to_viewid(const char *name);
/* The first view with projection 6, or null; its camera. */
QBViewWin *qb_views_get_3d(void);
QBCamera *qb_views_get_default_camera(void);
/* The view the pointer entered last, or null. */
QBViewWin *qb_views_get_current(void);
int qb_view_get_projection(QBViewWin *view);
void qb_view_get_size(QBViewWin *view, int *width, int *height);
/* Draws the view at once, also inside an undo step. */
void qb_view_redraw(QBViewWin *view);
/* Sets the projection of the view with that id (command view_set_projection). */
void qb_view_set_projection(int id, int projection);
int qb_view_distance_to_pixels(QBViewWin *view, float distance);
float qb_view_pixels_to_distance(QBViewWin *view, int pixels);
void qb_view_fit_selected(int id);
/* 1 when the pointer is a live view. */
int qb_view_exists(void *view);

/* Redraws (nothing while the preference allow_redraws is 0, except a view's
 * own redraw). While an undo step runs (its execute, undo or redo) the views
 * are drawn once it has finished, when the program is next idle: a step
 * that needs a view's picture at once (to read its pixels) draws that view
 * with qb_view_redraw, which always draws at once. */
void redraw_all(void);
void redraw_3d(void);
void redraw_orth(void);
void request_redraw_all(void);
/* The scene changed: every view draws it again when the program is next
 * idle, unless it has drawn since (so a command followed by a redraw of the
 * views draws each view once). */
void redraw_all_when_idle(void);
void redraw_all_priority(QBViewWin *view);
void reset_views(void);

/* Fitting and zooming every view, or one by id. */
void fit_all(void);
void fit_selected_all(void);
void goto_selected_all(void);
/* |direction| zoom steps of zoom_accelerated_factor, in (>0) or out (<0). */
void zoom_view(int id, int direction);

/* Reads the image file with the texture readers and makes it the background
 * of every view (-1) or of the view with that id, then redraws all; a file
 * that does not read gives a message box. */
void load_background_image(const char *file_name, int view_id);

/* The 3D cursor. */
void set_3d_cursor(float x, float y, float z);
const Point3 *qb_get_3d_cursor(void);

/* GL_RENDER normally, GL_SELECT while picking (no swap then). */
extern int view_render_mode;

/* The frames (the scene drawing fills in their bodies). */
void render_3d(QBViewWin *view);
void render_orth(QBViewWin *view);

/* Registers the abstract class "view" (superclass "window"); called once by
 * init_classes. */
QBClass *init_and_register_class_view(void);

#endif
