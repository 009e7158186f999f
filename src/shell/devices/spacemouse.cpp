// The 3D mouse: libspnav events through a Tk file handler, turned into view
// and camera movement.
#include "shell/devices/spacemouse.h"

#include <spnav.h>
#include <tcl.h>

#include <cmath>
#include <cstdio>

#include "quib/list.h"
#include "quib/pref_values.h"
#include "quib/view.h"

// Turns 3D mouse motion into zooming, panning and rotation of the current view, and the release of
// button 31 into a fit on the selection. A successful open sets this flag and registers a file
// handler, so events are handled from the Tcl event loop. The handler drains the queue and passes
// each motion through the dead-zone filter, after which the view's kind and the camera's mode
// decide which movements are made.
static bool device_open = false;

int spacemouse_is_open(void) { return device_open ? 1 : 0; }

// Values outside the dead zone pass unscaled, without subtracting the threshold: 3 becomes 0, but
// -4 stays -4.
int spacemouse_filter(const SpaceMouseMotion *e, float out[6]) {
  const int in[6] = {e->tx, e->ty, e->tz, e->rx, e->ry, e->rz};
  int any = 0;
  for (int i = 0; i < 6; i++) {
    out[i] = std::abs(in[i]) < 4 ? 0.0f : (float)in[i];
    if (out[i] != 0) any = 1;
  }
  return any;
}

void spacemouse_motion(const SpaceMouseMotion *event) {
  if (qb_debug_mode())
    std::printf("TX: %d  TY: %d  TZ: %d  RX: %d  RY: %d  RZ: %d  \n", event->tx, event->ty,
                event->tz, event->rx, event->ry, event->rz);
  float v[6];
  if (!spacemouse_filter(event, v)) return;
  float tx = v[0], ty = v[1], tz = v[2], rx = v[3], ry = v[4], rz = v[5];
  QBViewWin *view = qb_views_get_current();
  if (!view) return;
  const float m = (float)prefs_spacemouse_move_factor;
  const float r = (float)prefs_spacemouse_rotate_factor;
  const float z = (float)prefs_spacemouse_zoom_factor;
  if (view->is_2d()) {
    // The cast drops the fraction, so a product of 2.7 zooms by -2 and one below 1 in magnitude
    // zooms by 0.
    zoom_view(view->id, (int)-(z * tz));
    view->move_view(tx, -ty);
    return;
  }
  QBCamera *camera = view->camera;
  if (camera->is_walk_vehicle()) {
    // Flipping swaps the forward and vertical axes and turns by ry instead of rz. With ty 10, tz
    // 20 and ry 5, the camera gets ty 20, tz -10 and rz -5.
    if (prefs_spacemouse_flip_walk_mode) {
      const float oty = ty, otz = tz;
      rz = -ry;
      ty = otz;
      tz = -oty;
    }
    if (rz != 0) camera->turn_right(-(r * rz));
    if (ty != 0) camera->move_forward(m * ty);
    if (tx != 0) camera->move_right(m * tx);
    camera->move_up(m * tz);
    camera->turn_up(r * rx);
    view->redraw();
    return;
  }
  if (prefs_spacemouse_flip_spin_mode) rz = ry;
  zoom_view(view->id, (int)-(z * tz));
  camera->add_spin_rotation(r * rx, r * rz);
  view->move_view(tx, -ty);
}

static void device_readable(ClientData, int) {
  spnav_event e;
  while (spnav_poll_event(&e)) {
    if (e.type == SPNAV_EVENT_MOTION) {
      SpaceMouseMotion m{e.motion.x, e.motion.y, e.motion.z,
                         e.motion.rx, e.motion.ry, e.motion.rz};
      spacemouse_motion(&m);
    } else if (e.type == SPNAV_EVENT_BUTTON && !e.button.press && e.button.bnum == 31) {
      if (QBViewWin *view = qb_views_get_current()) view->fit_selected();
    }
  }
}

void spacemouse_open(void) {
  static bool tried = false;
  if (tried) return;
  // Set before the attempt, so a failed open is not repeated by later calls.
  tried = true;
  if (spnav_open() == -1) {
    debugf("3D mouse: no spacenavd daemon, going on without a 3D mouse\n");
    return;
  }
  debugf("3D mouse open\n");
  device_open = true;
  Tcl_CreateFileHandler(spnav_fd(), TCL_READABLE, device_readable, nullptr);
}
