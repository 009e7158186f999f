// Zooming and panning a view, the walk-and-spin timer of the 3D view, and
// the 3D cursor.
#include <tcl.h>

#include <cmath>
#include <cstdio>

#include "quib/messages.h"
#include "quib/pref_values.h"
#include "quib/view.h"
#include "view/view_mapping.h"

// One cursor serves all views. It supplies the depth axis when xy2point turns a pixel of an
// orthographic view into a model point.
static Point3 cursor_3d = {0, 0, 0};

void set_3d_cursor(float x, float y, float z) {
  // A value that is not finite would spread from here into the points computed by xy2point, so the
  // old cursor is kept.
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
    message_dialog("3D cursor: the values must be finite numbers.");
    return;
  }
  cursor_3d = Point3{x, y, z};
  redraw_all();
}

const Point3 *qb_get_3d_cursor(void) { return &cursor_3d; }

// ---------------------------------------------------------------- zoom, pan

static ViewMapping mapping_of(const QBViewWin *v) {
  return ViewMapping{v->projection, v->scale, v->centre_x, v->centre_y, v->pan};
}

// Only the scale and pan are copied back, as zooming and panning change nothing else in the
// mapping.
static void take_mapping(QBViewWin *v, const ViewMapping &m) {
  v->scale = m.scale;
  v->pan = m.pan;
}

void QBViewWin::scale_view_nr(float f) {
  ViewMapping m = mapping_of(this);
  // A result of 0 still carries a changed scale for the perspective projection, so the mapping is
  // taken back either way. move_view differs: there 0 means that nothing changed.
  if (!view_mapping_scale_mult(&m, f)) std::printf("unknown proj scale_win_nr\n");
  take_mapping(this, m);
}

void QBViewWin::scale_view2_nr(float f) {
  ViewMapping m = mapping_of(this);
  if (!view_mapping_scale_div(&m, f)) std::printf("unknown proj scale_win2_nr\n");
  take_mapping(this, m);
}

void QBViewWin::scale_view(float f) {
  scale_view_nr(f);
  redraw();
}

void QBViewWin::scale_view2(float f) {
  scale_view2_nr(f);
  redraw();
}

// The most steps one zoom takes: more than any wheel or script needs, and
// far from where a loop over them would hang the interface.
static constexpr int kMaxZoomSteps = 10000;

void zoom_view(int view_id, int direction) {
  QBViewWin *v = qb_winid_to_view(view_id);
  if (!v) return;
  // Checking the range before std::abs also keeps out the smallest int, whose absolute value does
  // not fit in an int.
  if (direction < -kMaxZoomSteps || direction > kMaxZoomSteps) {
    display_message("zoomview: %d steps is out of range (-%d to %d)", direction, kMaxZoomSteps, kMaxZoomSteps);
    return;
  }
  const float f = (float)prefs_zoom_accelerated_factor;
  for (int i = std::abs(direction); i > 0; i--) {
    // A scale that would overflow or vanish ends the zoom where it is.
    float now = v->is_3d() ? v->camera->scale : v->scale;
    // The scale is read afresh for each step, so steps compound: with a factor of 1.1, direction 3
    // multiplies by 1.331 and -3 divides by it. The steps do not draw; one redraw is requested
    // after the loop.
    float next = direction > 0 ? now * f : now / f;
    if (!std::isfinite(next) || !(next > 0) || next > 1e30f || next < 1e-30f) break;
    if (v->is_3d()) {
      // A walking camera is placed by its location and direction, so its scale is left alone.
      if (v->camera->is_walk_vehicle()) continue;
      if (direction > 0) v->camera->scale_mult(f);
      else v->camera->scale_div(f);
    } else if (direction > 0) {
      v->scale_view_nr(f);
    } else {
      v->scale_view2_nr(f);
    }
  }
  v->request_redraw();
}

void QBViewWin::move_view(float dx, float dy) {
  if (projection == QB_PROJ_3D) {
    // The offset is applied after the camera's scale, so dividing by the scale keeps the shift on
    // screen independent of zoom: 50 pixels at scale 2 change it by 0.25. The signs differ because
    // window y runs downwards and GL's upwards.
    camera->offset.x -= std::trunc(dx) / 100.0f / camera->scale;
    camera->offset.y += std::trunc(dy) / 100.0f / camera->scale;
  } else {
    ViewMapping m = mapping_of(this);
    if (view_mapping_move(&m, dx, dy)) take_mapping(this, m);
    else std::printf("unknown proj move_view\n");
  }
  redraw();
}

// ---------------------------------------------------------------- timer

static void timer_tick(ClientData data) {
  QBViewWin *v = (QBViewWin *)data;
  // A Tcl timer handler fires once. Clearing the spent token first lets event_timer set a new one,
  // since timer_on does nothing while timer is set.
  v->timer = nullptr;
  v->event_timer();
}

void QBViewWin::timer_on() {
  if (!prefs_allow_3d_spin || timer) return;
  // Tcl keeps the bare view pointer until the tick, so timer_off must run before the view is
  // destroyed.
  timer = (void *)Tcl_CreateTimerHandler(1, timer_tick, this);
}

void QBViewWin::timer_off() {
  if (!timer) return;
  Tcl_DeleteTimerHandler((Tcl_TimerToken)timer);
  timer = nullptr;
}

int QBViewWin::timer_is_on() { return timer ? 1 : 0; }

static bool any_motion(const QBViewWin *v) {
  // The camera is read without a test, so it must exist before timer_check or event_timer is
  // called.
  return v->camera->spin.x != 0 || v->camera->spin.y != 0 || v->moverate != 0 ||
         v->turnrate != 0 || v->uprate != 0 || v->siderate != 0 || v->tiltrate != 0;
}

void QBViewWin::timer_check() {
  if (any_motion(this) && togl) timer_on();
}

void QBViewWin::event_timer() {
  QBCamera *c = camera;
  if (c->spin.x != 0 || c->spin.y != 0) {
    c->rotation.x -= c->spin.x;
    c->rotation.y -= c->spin.y;
    request_redraw();
  }
  // Rates are tenths of a step per tick: a moverate of 20 calls move_forward with 2. Speed
  // therefore follows how often the timer fires.
  if (moverate != 0) c->move_forward(moverate / 10);
  if (turnrate != 0) c->turn_left(turnrate / 10);
  if (uprate != 0) c->move_up(uprate / 10);
  if (siderate != 0) c->move_left(siderate / 10);
  if (tiltrate != 0) c->turn_up(tiltrate / 10);
  if (moverate != 0 || turnrate != 0 || uprate != 0 || siderate != 0 || tiltrate != 0)
    request_redraw();
  // At rest the timer stops; setting a rate or a spin starts it again.
  if (any_motion(this) && togl) timer_on();
}
