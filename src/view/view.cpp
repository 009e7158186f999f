// Views: construction and destruction, the view list and its lookups, the
// current view, redraws and the run-time class "view".
#include "quib/view.h"

#include <GL/gl.h>
#include <tcl.h>
#include <tk.h>
#include <togl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "quib/messages.h"
#include "quib/pref_values.h"
#include "model/class_registry.h"
#include "model/undo/undo_stack.h"
#include "quib/tcl.h"
#include "quib/texture.h"
#include "view/view_internal.h"

// Keeps the list of open views, finds them by number, widget path or projection, and decides when
// each is drawn. A view enters the list in its constructor and leaves it in its destructor, while
// the current view follows the pointer in and out of the windows. Redraws of several views go out
// at once, or, while an undo step runs, into a waiting list that an idle call works off. Drawing a
// view by any route takes it off that list, and so does its end, so the list holds no view that is
// gone.
int view_render_mode = GL_RENDER;

static listitem *view_list = nullptr;  // of QBViewWin, creation order
static int view_count = 0;
static QBViewWin *current_view = nullptr;
static QBClass *view_class = nullptr;
// Views that have not drawn since the scene last changed, and whether the
// idle call that draws them is posted.
static std::vector<QBViewWin *> views_behind;
static bool behind_posted = false;

// Does nothing for a view that is not waiting, so it can be called at any time, and more than
// once.
static void forget_behind(QBViewWin *view) {
  views_behind.erase(std::remove(views_behind.begin(), views_behind.end(), view), views_behind.end());
}

namespace {

class QBViewWinClass : public QBClass {
 public:
  explicit QBViewWinClass(QBClass *super) : QBClass("view", super) {}
  // Abstract: views are made by make_tcl_window only.
};

}  // namespace

QBViewWin::QBViewWin(const char *tk_path, int view_id, int proj) : QBWin(tk_path) {
  // view_class is set once the run-time class is registered; until then the class is looked up by
  // name.
  set_class(view_class ? view_class : qb_find_class("view"));
  centre_x = width / 2;
  centre_y = height / 2;
  projection = proj;
  showeditable = 1;
  viewingonly = 0;
  background_image = nullptr;
  background_image_xoffset = background_image_yoffset = 0;
  background_image_scale = 1;
  list_add_item(&view_list, this);
  id = view_id;
  // The view owns this camera and deletes it in its destructor. The null check further down covers
  // a camera that could not be made.
  camera = (QBCamera *)qb_new_entity("camera");
  timer = nullptr;
  moverate = turnrate = uprate = siderate = tiltrate = 0;
  antialias = 0;
  pan = Point3{0, 0, 0};
  scale = 100;
  std::memset(viewport, 0, sizeof viewport);
  std::memset(modelview, 0, sizeof modelview);
  std::memset(projmatrix, 0, sizeof projmatrix);
  if (camera) camera->reset();
  // The view's context has to be current before its textures are built, or they would go to
  // another window's.
  set_current();
  // Textures are built per context: a new view builds them all for its own.
  texture_rebuild_all_textures_for_current_context();
  view_count++;
}

// Everything that might still reach the view, from the waiting list to the timer, is cut off
// before the camera is deleted.
QBViewWin::~QBViewWin() {
  forget_behind(this);
  view_warm_up_forget(this);
  view_mouse_forget(this);
  timer_off();
  list_remove_item(&view_list, this);
  view_count--;
  if (current_view == this) current_view = nullptr;
  delete camera;
  camera = nullptr;
}

// The widget is gone but the object is not: drawing, mouse and timer stop here, while the view
// stays in the list and in the count until it is deleted.
void QBViewWin::widget_destroyed() {
  forget_behind(this);
  view_warm_up_forget(this);
  view_mouse_forget(this);
  timer_off();
  if (current_view == this) current_view = nullptr;
  QBWin::widget_destroyed();
}

QBViewWin *make_tcl_window(const char *tk_path, int view_id, int proj) {
  // A path that names no Togl widget ends the program in the window
  // constructor; from a command it is refused instead, and the scene stays.
  Tcl_Interp *interp = qb_get_tcl_interp();
  // Without an interpreter or a main window there is nothing to search, and this ends in the same
  // refusal as an unknown path.
  Tk_Window main = interp ? Tk_MainWindow(interp) : nullptr;
  Tk_Window tw = main ? Tk_NameToWindow(interp, tk_path, main) : nullptr;
  // A failed lookup leaves an error text in the interpreter, which would otherwise show up as the
  // result of the calling command.
  if (interp) Tcl_ResetResult(interp);
  if (!tw) {
    std::printf("failed to get Tk windows ID for window named %s\n", tk_path);
    return nullptr;
  }
  if (!Togl_TkWindowToTogl((Tk_Window_ *)tw)) {
    std::printf("can't get togl id for window %s - it looks like the OpenGL window may have "
                "failed to open/initialize\n",
                tk_path);
    return nullptr;
  }
  // The constructor puts the view in the list, so a caller may drop the returned pointer, as
  // qb_view_openglify does.
  return new QBViewWin(tk_path, view_id, proj);
}

// Projection codes index the tables of every view operation.
static bool projection_known(const char *what, int proj) {
  if (proj >= 0 && proj <= QB_PROJ_3D) return true;
  std::printf("%s - unknown projection %d (0 to %d)\n", what, proj, QB_PROJ_3D);
  return false;
}

void qb_view_openglify(char *tk_path, int view_id, int proj) {
  // Checked before the view is made, so a bad code leaves no half-made window behind.
  if (!projection_known("view_openglify", proj)) return;
  make_tcl_window(tk_path, view_id, proj);
}

void qb_view_destroy(int view_id) {
  QBViewWin *v = qb_winid_to_view(view_id);
  if (!v) {
    std::printf("qb_view_destroy - invalid viewid %d\n", view_id);
    return;
  }
  delete v;
}

// ---------------------------------------------------------------- lookups

int qb_get_num_views(void) { return view_count; }
listitem *qb_views_get_list(void) { return view_list; }

// Ids are not checked for duplicates when a view is made; if two share one, the view created first
// is found.
QBViewWin *qb_winid_to_view(int view_id) {
  for (listitem *l = view_list; l; l = l->next)
    if (((QBViewWin *)l->data)->id == view_id) return (QBViewWin *)l->data;
  return nullptr;
}

// Gives the lowest free id: with 0, 1 and 3 in use it returns 2. Nothing is reserved, so a second
// call returns the same number until a view has taken it.
int qb_views_get_new_id(void) {
  for (int candidate = 0;; candidate++)
    if (!qb_winid_to_view(candidate)) return candidate;
}

QBViewWin *qb_views_tkname_to_view(const char *name) {
  for (listitem *l = view_list; l; l = l->next) {
    QBViewWin *v = (QBViewWin *)l->data;
    // A view without a path is passed over, since strcmp needs two strings.
    if (v->path && std::strcmp(v->path, name) == 0) return v;
  }
  return nullptr;
}

int qb_views_tkname_to_viewid(const char *name) {
  QBViewWin *v = qb_views_tkname_to_view(name);
  return v ? v->id : -1;
}

// With several 3D views, the one created first is returned, and its camera is the default one.
QBViewWin *qb_views_get_3d(void) {
  for (listitem *l = view_list; l; l = l->next)
    if (((QBViewWin *)l->data)->projection == QB_PROJ_3D) return (QBViewWin *)l->data;
  return nullptr;
}

QBCamera *qb_views_get_default_camera(void) {
  QBViewWin *v = qb_views_get_3d();
  return v ? v->camera : nullptr;
}

// Null while the pointer is in none of the views.
QBViewWin *qb_views_get_current(void) { return current_view; }
int qb_view_get_projection(QBViewWin *view) { return view->projection; }
void qb_view_get_size(QBViewWin *view, int *w, int *h) { view->get_size(w, h); }
void qb_view_redraw(QBViewWin *view) { view->redraw(); }

void qb_view_set_projection(int view_id, int proj) {
  QBViewWin *v = qb_winid_to_view(view_id);
  if (!v) {
    std::printf("qb_view_set_projection - no such view (id %d)\n", view_id);
    return;
  }
  if (!projection_known("qb_view_set_projection", proj)) return;
  v->set_projection(proj);
}

int qb_view_distance_to_pixels(QBViewWin *view, float distance) {
  return view->distance_to_pixels(distance);
}

float qb_view_pixels_to_distance(QBViewWin *view, int pixels) {
  return view->pixels_to_distance(pixels);
}

// Compares addresses only and never looks inside the given pointer, so it can be asked about a
// view that has already been deleted.
int qb_view_exists(void *view) {
  for (listitem *l = view_list; l; l = l->next)
    if (l->data == view) return 1;
  return 0;
}

// ---------------------------------------------------------------- members

QBCamera *QBViewWin::get_camera() { return camera; }
int QBViewWin::get_id() { return id; }
int QBViewWin::is_2d() { return projection != QB_PROJ_3D; }
int QBViewWin::is_3d() { return projection == QB_PROJ_3D; }
int QBViewWin::is_antialiased() { return antialias; }
void QBViewWin::set_antialias(int on) { antialias = on; }
int QBViewWin::is_viewing_only() { return viewingonly; }
// The fraction is cut off: a field of view of 45.7 reads as 45.
int QBViewWin::get_camera_fov() { return (int)camera->fov; }
void QBViewWin::set_camera_fov(int degrees) { camera->fov = (float)degrees; }

void QBViewWin::set_camera_walk(int walk) {
  // Both sides are reduced to yes or no, so any non-zero value counts as walking, and asking for
  // the present mode causes no redraw.
  if ((walk != 0) == (camera->is_walk_vehicle() != 0)) return;
  if (walk) camera->set_walk();
  else camera->set_spin();
  redraw();
}

// Neither checks the code nor redraws; qb_view_set_projection checks it before calling.
void QBViewWin::set_projection(int proj) {
  timer_off();
  projection = proj;
}

void QBViewWin::clear_background_image() {
  background_image = nullptr;
  background_image_xoffset = background_image_yoffset = 0;
  background_image_scale = 1;
}

void QBViewWin::reset() {
  scale = 100;
  pan = Point3{0, 0, 0};
  camera->reset();
}

void reset_views(void) {
  // All views are reset first and then drawn together, since reset itself draws nothing.
  for (listitem *l = view_list; l; l = l->next) ((QBViewWin *)l->data)->reset();
  redraw_all();
}

// ---------------------------------------------------------------- events

void QBViewWin::event_enter_window() { current_view = this; }

void QBViewWin::event_leave_window() {
  // If another view has already been entered, its claim must not be wiped out by a late leave
  // event from this one.
  if (current_view == this) current_view = nullptr;
}

void QBViewWin::event_redisplay() {
  centre_x = width / 2;
  centre_y = height / 2;
  // Long work with a progress bar lets events through, and painting now would draw the scene in
  // the middle of it. The centre is brought up to date all the same.
  if (progress_bar_is_visible()) return;
  redraw();
}

void QBViewWin::event_resize_window(int w, int h) {
  centre_x = w / 2;
  centre_y = h / 2;
  // The viewport belongs to a context, so this view's must be current before it is set.
  set_current();
  glViewport(0, 0, w, h);
}

// ---------------------------------------------------------------- redraw

void QBViewWin::redraw_noswap() {
  if (!is_mapped()) return;
  set_current();
  if (projection == QB_PROJ_3D) render_3d(this);
  else render_orth(this);
}

// Taken off the waiting list first, since this drawing is the one it was waiting for.
void QBViewWin::redraw() {
  forget_behind(this);
  view_warm_up(this);
  redraw_noswap();
  // In selection mode OpenGL records hits and writes no pixels, so a swap would show a back buffer
  // that was not drawn.
  if (view_render_mode != GL_SELECT && is_mapped()) swap_buffers();
}

static void draw_behind(QBViewWin *view);

// While an undo step runs (its execute, undo or redo), the views are drawn
// once it has finished instead: Undo and Redo redraw every view after the
// step anyway, and a step's own redraw would draw a big scene twice.
static void redraw_where(int which) {  // 0 all, 1 3D only, 2 orthographic only
  if (!prefs_allow_redraws) return;
  const bool later = undo_step_running();
  for (listitem *l = view_list; l; l = l->next) {
    QBViewWin *v = (QBViewWin *)l->data;
    // The second comparison skips a view whose kind differs from the one asked for: with 1, an
    // orthographic view gives true against false and is passed over; with 2, a 3D view is.
    if (which != 0 && (which == 1) != (v->projection == QB_PROJ_3D)) continue;
    if (later) draw_behind(v);
    else v->redraw();
  }
}

void redraw_all(void) { redraw_where(0); }
void redraw_3d(void) { redraw_where(1); }
void redraw_orth(void) { redraw_where(2); }

void request_redraw_all(void) {
  if (!prefs_allow_redraws) return;
  for (listitem *l = view_list; l; l = l->next) ((QBViewWin *)l->data)->request_redraw();
}

static void draw_views_behind(ClientData) {
  // Cleared before anything is drawn, so that a view put on the list during the drawing posts a
  // call of its own.
  behind_posted = false;
  // The views may all have been redrawn directly since the call was posted.
  if (views_behind.empty()) return;
  // A long step showing progress lets events through in the middle of its
  // work: the scene is drawn once it is done (and the idle call is not
  // posted again at once, which would keep that event loop turning).
  if (progress_bar_is_visible() || undo_step_running()) {
    // The flag goes back up because the timer now stands in for the idle call; with it down,
    // draw_behind would post a second one. The scene is looked at again after 20 milliseconds.
    behind_posted = true;
    Tcl_CreateTimerHandler(20, draw_views_behind, nullptr);
    return;
  }
  if (!prefs_allow_redraws) {
    // With redraws turned off, the waiting views are dropped, not kept for later.
    views_behind.clear();
    return;
  }
  std::vector<QBViewWin *> due;
  // redraw erases each view from views_behind, which would upset a loop running over that same
  // vector, so the views are moved to a local one first.
  due.swap(views_behind);
  for (QBViewWin *v : due) v->redraw();
}

// Puts the view among those drawn when the program is next idle.
static void draw_behind(QBViewWin *view) {
  if (std::find(views_behind.begin(), views_behind.end(), view) == views_behind.end()) views_behind.push_back(view);
  if (!behind_posted) {
    behind_posted = true;
    Tcl_DoWhenIdle(draw_views_behind, nullptr);
  }
}

void redraw_all_when_idle(void) {
  if (!prefs_allow_redraws) return;
  for (listitem *l = view_list; l; l = l->next) draw_behind((QBViewWin *)l->data);
}

// Only the given view is drawn before this returns; the others are merely asked to redraw.
void redraw_all_priority(QBViewWin *view) {
  if (!prefs_allow_redraws) return;
  view->redraw();
  for (listitem *l = view_list; l; l = l->next)
    if (l->data != view) ((QBViewWin *)l->data)->request_redraw();
}

// ---------------------------------------------------------------- class

int QBViewWin::allow_set_value(QBResource *resource, void *value) {
  // Scripts may set a background image by handle: only an image will do.
  if (std::strcmp(resource->name, "background_image") == 0) {
    // The value is the address of the entity pointer, not the pointer itself. Null is accepted and
    // means no image, and the handle is checked to exist before is_class is called on it.
    QBEntity *e = *(QBEntity **)value;
    if (e && !(qb_entity_exists(e) && e->is_class("image"))) {
      std::printf("view: background_image must be an image entity\n");
      return 0;
    }
  }
  return 1;
}

// A walk rate set by name starts the timer that applies it.
void QBViewWin::value_was_set(QBResource *, void *) { timer_check(); }

// Goes through the whole list rather than stopping at the first match, so every view with this
// camera has its timer checked.
void views_camera_changed(QBCamera *changed) {
  for (listitem *l = view_list; l; l = l->next) {
    QBViewWin *v = (QBViewWin *)l->data;
    if (v->camera == changed) v->timer_check();
  }
}

QBClass *init_and_register_class_view(void) {
  // The view class is built on "window", which therefore has to be registered before this runs.
  QBClass *c = new QBViewWinClass(class_find_superclass_or_exit("window", "view"));
  QB_CLASS_ADD_RESOURCE(c, QBViewWin, projection, "projection", "int", 4, 0);
  QB_CLASS_ADD_RESOURCE(c, QBViewWin, camera, "camera", "entity", 8, 1);
  QB_CLASS_ADD_RESOURCE(c, QBViewWin, showeditable, "showeditable", "int", 4, 0);
  QB_CLASS_ADD_RESOURCE(c, QBViewWin, background_image_xoffset, "background_image_xoffset",
                        "int", 4, 0);
  QB_CLASS_ADD_RESOURCE(c, QBViewWin, background_image_yoffset, "background_image_yoffset",
                        "int", 4, 0);
  QB_CLASS_ADD_RESOURCE(c, QBViewWin, background_image_scale, "background_image_scale", "float",
                        4, 0);
  QB_CLASS_ADD_RESOURCE(c, QBViewWin, background_image, "background_image", "entity", 8, 0);
  QB_CLASS_ADD_RESOURCE(c, QBViewWin, antialias, "antialias", "boolean", 4, 0);
  QB_CLASS_ADD_RESOURCE(c, QBViewWin, moverate, "moverate", "float", 4, 0);
  QB_CLASS_ADD_RESOURCE(c, QBViewWin, turnrate, "turnrate", "float", 4, 0);
  QB_CLASS_ADD_RESOURCE(c, QBViewWin, uprate, "uprate", "float", 4, 0);
  QB_CLASS_ADD_RESOURCE(c, QBViewWin, siderate, "siderate", "float", 4, 0);
  QB_CLASS_ADD_RESOURCE(c, QBViewWin, tiltrate, "tiltrate", "float", 4, 0);
  QB_CLASS_ADD_RESOURCE(c, QBViewWin, viewingonly, "viewingonly", "int", 4, 0);
  qb_register_class(c);
  // Kept for the constructor, which then gives each new view its class without a lookup.
  view_class = c;
  return c;
}
