// The mouse in the views: one process-wide interaction, decided at the
// press from the draw mode, the button, the modifiers, the view and what
// lies under the pointer, kept in draw_mode as an interaction state while
// the button is held, carried out on each motion and committed at the
// release, after which the tool that was current at the press returns.
#include <GL/gl.h>
#include <X11/Xlib.h>

#include <initializer_list>

#include "quib/draw_mode.h"
#include "quib/entity.h"
#include "quib/messages.h"
#include "quib/object.h"
#include "quib/mouse.h"
#include "quib/picking.h"
#include "quib/pref_values.h"
#include "quib/render.h"
#include "quib/selection.h"
#include "quib/vertex_marks.h"
#include "quib/view.h"
#include "quib/winglue.h"
#include "shell/linked_vars.h"
#include "view/draw_tools.h"
#include "view/mouse_state.h"
#include "view/picking/pointer_geometry.h"
#include "view/selection_drag.h"

// Static storage starts this at zero, so held_button is 0 until a first press. The press position,
// mode_at_press and modifiers stay as they are after a release, which is why restore_tool can
// still read them once held_button has been cleared.
MouseState mouse_state = {};

// The view whose press started the interaction that runs, or null.
static QBViewWin *interaction_view = nullptr;

int mouse_button_held(void) { return mouse_state.held_button != 0; }

namespace {

// The range stops at 30, while restore_tool also counts 31 as a creating mode; a press in mode 31
// is therefore not passed to draw_tool_press.
bool is_primitive_tool(int mode) { return (mode >= 23 && mode <= 30) || mode == DRAW_MODE_BLOCK; }
// This relies on the numeric order of the mode constants: a mode numbered between these two counts
// as a selection drag.
bool is_selection_drag(int mode) { return mode >= DRAW_MODE_SUBMOVE && mode <= DRAW_MODE_SUBEXTRUDE; }

// The model point under the pointer; the 3D cursor where the view finds
// none. Returns the face code of its plane (-1 when none was found).
int point_under(QBViewWin *view, int x, int y, Point3 *point) {
  *point = *qb_get_3d_cursor();
  // In an orthographic view the result is the projection number itself, so 0 is a good answer and
  // only a negative value means that nothing was found.
  return view->xy2point(x, y, point);
}

bool camera_walks(QBViewWin *view) { return view->camera && view->camera->is_walk_vehicle(); }

// Navigation with Alt or in a viewing-only view.
void start_navigation_by_modifier(QBViewWin *view, int button, int pan, int zoom) {
  // A walking camera takes whichever button was pressed. Otherwise pan and zoom hold 2 and 3 in
  // one order or the other, so buttons 1 to 3 each find a branch. A flat view has nothing to spin,
  // so there button 1 pans.
  if (view->is_3d()) {
    if (camera_walks(view)) draw_mode = DRAW_MODE_WALK;
    else if (button == 1) draw_mode = DRAW_MODE_SPIN;
    else if (button == pan) draw_mode = DRAW_MODE_PAN;
    else if (button == zoom) draw_mode = DRAW_MODE_ZOOM_DRAG;
  } else {
    if (button == 1 || button == pan) draw_mode = DRAW_MODE_PAN;
    else if (button == zoom) draw_mode = DRAW_MODE_ZOOM_DRAG;
  }
}

// Navigation by the middle and right buttons; false when the press selects
// instead (Shift in a selectable tool) or the camera walks.
bool start_navigation_by_button(QBViewWin *view, int button, int pan, int zoom) {
  const MouseState &m = mouse_state;
  // Returning false sends the press on to the handle and face tests in handle_mouse_down.
  if ((button != 2 && button != 3) || camera_walks(view)) return false;
  // Control turns the zoom button into a second pan button. Control together with Shift does not
  // get here, because the press handler has already made that pair a painting stroke.
  if (button == zoom && m.control) {
    draw_mode = DRAW_MODE_PAN;
    return true;
  }
  if (m.add || m.remove) return false;
  draw_mode = button == pan ? DRAW_MODE_PAN : DRAW_MODE_ZOOM_DRAG;
  return true;
}

// The tools move, rotate and extrude on empty space (or with Shift): a
// rubber band, or a walk in the 3D view when nav_select is set.
void start_selection(QBViewWin *view) {
  // Other tools leave draw_mode alone, so a primitive tool is still current when handle_mouse_down
  // goes on to test for it.
  const MouseState &m = mouse_state;
  const int mode = m.mode_at_press;
  if (mode != DRAW_MODE_MOVE && mode != DRAW_MODE_ROTATE && mode != DRAW_MODE_EXTRUDE) return;
  // A walk that ends on the pixel where it began is turned back into a rubber band at the release,
  // so a plain click in the 3D view still selects.
  if (view->is_3d() && prefs_nav_select && !m.shift && !m.control && !m.alt) {
    draw_mode = DRAW_MODE_WALK;
    return;
  }
  draw_mode = DRAW_MODE_RUBBER_BAND;
  rubber_band_init(view);
}

void hover(QBViewWin *view, Point3 *point, int x, int y) {
  if (draw_mode_is_line_drawing(draw_mode)) return;
  QBSelection *selection = qb_get_selection();
  if (!selection->valid) {
    view->set_cursor(0);
    show_coors(point);
    return;
  }
  const bool viewing_only = view->is_viewing_only() != 0;
  if ((draw_mode == DRAW_MODE_MOVE || draw_mode == DRAW_MODE_EXTRUDE) && prefs_pov_active_pointer &&
      check_handle(x, y, view, nullptr) >= 0) {
    view->set_cursor(viewing_only ? 0 : 66);
  } else if (!viewing_only && check_side(x, y, view, nullptr) >= 0) {
    win_set_mode_cursor(view, draw_mode);
  } else {
    view->set_cursor(0);
  }
  // With two vertices the selection is a line, so its length is worth showing; with one it is a
  // point, and the box would have no extent.
  if (selection->numvert == 2) show_coors_and_len(point, &selection->max, &selection->min);
  else if (selection->numvert == 1) show_coors_and_point(point, &selection->centre);
  else show_coors_and_bb(point, &selection->max, &selection->min);
}

// Rates grow with the distance from the press point, not with the last motion, so a pointer held
// still away from that point keeps the camera moving. With the press at y 200 and the pointer at y
// 150, up is 50 and moverate becomes 50 times the move speed. Left of the press gives a positive
// side value.
void walk_rates(QBViewWin *view, int x, int y) {
  const MouseState &m = mouse_state;
  const float up = (float)(m.press_y - y), side = (float)(m.press_x - x);
  const float move = (float)prefs_walk_move_speed, turn = (float)prefs_walk_turn_speed;
  switch (m.button_at_press) {
    case 1:
      qb_entity_set_float_value(view, "moverate", up * move);
      qb_entity_set_float_value(view, "turnrate", side * turn);
      break;
    case 2:
      qb_entity_set_float_value(view, "uprate", up * move);
      qb_entity_set_float_value(view, "siderate", side * move);
      break;
    case 3:
      qb_entity_set_float_value(view, "tiltrate", up * turn);
      qb_entity_set_float_value(view, "turnrate", side * turn);
      break;
    default:
      break;
  }
  // One start is enough: event_timer sets the timer again for as long as a rate is not zero.
  if (!view->timer_is_on()) view->timer_on();
}

void drag_motion(QBViewWin *view, Point3 *point, int x, int y) {
  MouseState &m = mouse_state;
  // These are steps since the previous event, because handle_mouse_move stores the new position
  // only after this function returns. Storing it earlier would make both zero.
  const int dx = x - m.last_x, dy = y - m.last_y;
  if (is_primitive_tool(draw_mode)) {
    draw_tool_motion(view, point, x, y);
  } else if (is_selection_drag(draw_mode)) {
    selection_drag_motion(view, x, y);
  } else if (draw_mode == DRAW_MODE_PAN) {
    // move_view redraws before it returns, so the push and pop must enclose the call for that
    // frame to count as interactive.
    push_interactive();
    view->move_view((float)dx, (float)dy);
    pop_interactive();
  } else if (draw_mode == DRAW_MODE_ZOOM_DRAG) {
    if (prefs_zoom_accelerated) {
      push_interactive();
      // Window y grows downwards, hence the sign: moving 5 pixels up gives dy -5 and 5 steps of
      // zooming in.
      zoom_view(view->id, -dy);
      pop_interactive();
    } else if (dy != 0) {
      // Upwards zooms in, downwards out, as with zoom_accelerated.
      if (dy < 0) view->scale_view((float)prefs_zoom_factor_2d);
      else view->scale_view2((float)prefs_zoom_factor_2d);
    }
  } else if (draw_mode == DRAW_MODE_SPIN || draw_mode == DRAW_MODE_WALK) {
    if (!camera_walks(view)) {
      // The angles go to glRotatef in degrees, so one pixel turns the model by one degree.
      // Sideways motion turns about the y axis, up and down about the x axis.
      view->camera->rotation.y += (float)dx;
      view->camera->rotation.x += (float)dy;
      push_interactive();
      view->redraw();
      pop_interactive();
    } else {
      walk_rates(view, x, y);
    }
  }
}

// The tool after a release: line drawing keeps its mode; creating tools and
// an extrude return to "move" unless drawmode_preserve keeps them; all
// else returns to the mode at the press.
void restore_tool(int state) {
  if (draw_mode_is_line_drawing(state)) return;
  // For example, an extrude drag ends in "move" unless drawmode_preserve is set, while a move drag
  // begun with the rotate tool returns to rotate.
  const bool creates = (state >= 23 && state <= 31) || state == DRAW_MODE_BLOCK ||
                       state == DRAW_MODE_SUBEXTRUDE || state == DRAW_MODE_LINE_DONE;
  if (creates && !drawmode_preserve) set_new_draw_mode(DRAW_MODE_MOVE);
  else set_new_draw_mode(mouse_state.mode_at_press);
}

void stop_walk(QBViewWin *view) {
  // These names match the rates that any_motion tests; one left out here could keep the camera
  // drifting after the button is up.
  for (const char *rate : {"moverate", "turnrate", "uprate", "siderate", "tiltrate"})
    qb_entity_set_float_value(view, rate, 0);
  view->timer_off();
}

}  // namespace

// ---------------------------------------------------------------- events

void QBViewWin::event_mouse_down(_XEvent *event) {
  // X counts pixels from the top left of the window with y downwards, and the handlers keep that
  // convention.
  const XButtonEvent &e = event->xbutton;
  handle_mouse_down(e.x, e.y, (int)e.button, (int)e.state, (int)e.time);
}

void QBViewWin::event_mouse_move(_XEvent *event) {
  const XMotionEvent &e = event->xmotion;
  handle_mouse_move(e.x, e.y, (int)e.time);
}

void QBViewWin::event_mouse_up(_XEvent *event) {
  const XButtonEvent &e = event->xbutton;
  handle_mouse_up(e.x, e.y, (int)e.button, (int)e.time);
}

// ---------------------------------------------------------------- press

void QBViewWin::handle_mouse_down(int x, int y, int button, int state, int) {
  MouseState &m = mouse_state;
  // One button owns the interaction. A second press during it is dropped here and its release is
  // dropped in handle_mouse_up, so neither can overwrite the saved state. Buttons above 3, such as
  // the wheel's, are not handled here.
  if (m.held_button != 0 || button < 1 || button > 3) return;
  m.mode_at_press = draw_mode;
  // Line drawing needs only the held button, so that the release is accepted. The press position,
  // modifiers and selection box keep their earlier values and must not be relied on in this mode.
  if (draw_mode_is_line_drawing(draw_mode)) {
    m.held_button = button;
    interaction_view = this;
    return;
  }
  selection_drag_reset();
  QBSelection *selection = qb_get_selection();
  // The box is copied before a drag can start, so the values from the press stay available however
  // the selection changes later.
  m.box_max = selection->max;
  m.box_min = selection->min;
  m.box_centre = selection->centre;
  m.press_x = m.last_x = x;
  m.press_y = m.last_y = y;
  m.held_button = m.button_at_press = button;
  interaction_view = this;
  m.ray = mouse_ray_direction(this, x, y);
  m.shift = qualifier_shift((unsigned)state);
  m.control = qualifier_control((unsigned)state);
  m.alt = qualifier_alt((unsigned)state);
  set_current();

  m.add = m.remove = 0;
  // Shift with button 1 adds and with button 2 or 3 removes. In a mode that cannot select both
  // flags stay 0, even with Shift down.
  if (m.shift && mode_is_selectable(draw_mode)) {
    if (button == 1) m.add = 1;
    else m.remove = 1;
  }

  Point3 point;
  m.axis_code = point_under(this, x, y, &point);
  m.start = m.current = m.press = point;

  // Painting leaves draw_mode untouched and is marked by its own flag. The test stands before
  // navigation because Control with the zoom button would otherwise pan.
  if (m.control && m.shift) {
    m.paint = 1;
    return;
  }
  int pan = 2, zoom = 3;
  if (prefs_swap_middle_right_mbs) pan = 3, zoom = 2;
  // Returning here keeps a press in a viewing-only view from reaching the handle and face tests
  // below, which start edits.
  if (m.alt || is_viewing_only()) {
    start_navigation_by_modifier(this, button, pan, zoom);
    return;
  }
  if (start_navigation_by_button(this, button, pan, zoom)) return;

  const int handle = check_handle(x, y, this, nullptr);
  const int face = check_side(x, y, this, nullptr);
  const int tool = m.mode_at_press;
  const bool drag_tool = tool == DRAW_MODE_MOVE || tool == DRAW_MODE_ROTATE || tool == DRAW_MODE_EXTRUDE;
  // A handle wins over a face, even with Shift down. A face starts a drag only without Shift
  // selection and with the move, rotate or extrude tool; under another tool a hit face does
  // nothing at this point.
  if (handle >= 0) {
    selection_drag_start(this, handle, face);
  } else if (!m.add && !m.remove && face >= 0) {
    if (drag_tool) selection_drag_start(this, -1, face);
  } else {
    start_selection(this);
  }
  // This tests draw_mode as it is now, not the mode at the press, so a press that has just become
  // a drag or a rubber band does not also start a primitive.
  if (is_primitive_tool(draw_mode)) draw_tool_press(this, x, y);
  if (qb_get_select_mode() == SELECT_MODE_SURFACE)
    object_mark_vertices_of_selected_surfaces(qb_get_world());
}

// ---------------------------------------------------------------- motion

void QBViewWin::handle_mouse_move(int x, int y, int) {
  MouseState &m = mouse_state;
  Point3 point;
  point_under(this, x, y, &point);
  // The band follows the raw pointer, so this branch returns before the grid snap. The width and
  // height passed on may be negative: from a press at 100, 80 to a pointer at 60, 50 they are -40
  // and -30.
  if (m.held_button && draw_mode == DRAW_MODE_RUBBER_BAND) {
    m.current = point;
    m.last_x = x, m.last_y = y;
    rubber_band_start_frame();
    rubber_band_draw_rect(m.press_x, m.press_y, x - m.press_x, y - m.press_y);
    rubber_band_end_frame();
    show_size(&m.start, &m.current);
    return;
  }
  snap_to_grid(&point);
  if (draw_mode_is_line_drawing(draw_mode)) {
    draw_tool_show_coors(this, &point, x, y);
    m.last_x = x, m.last_y = y;
  }
  if (!m.held_button) {
    hover(this, &point, x, y);
  } else if (interaction_view == this) {
    if (m.paint) {
      // Each event selects in the rectangle between two successive positions, so a stroke is a
      // chain of small windows.
      window_select_opaque(m.last_x, m.last_y, x, y, this, m.add, m.remove);
    } else {
      drag_motion(this, &point, x, y);
    }
  }
  m.last_x = x, m.last_y = y;
}

// ---------------------------------------------------------------- release

void QBViewWin::handle_mouse_up(int x, int y, int button, int) {
  MouseState &m = mouse_state;
  // This also drops a release whose press was ignored or whose interaction view_mouse_forget has
  // already ended.
  if (button != m.held_button) return;
  m.held_button = 0;
  interaction_view = nullptr;
  stop_walk(this);

  Point3 point;
  point_under(this, x, y, &point);
  // This has to come before the snap test below, because a click turned into a rubber band must
  // keep its unsnapped point.
  if (draw_mode == DRAW_MODE_WALK && x == m.press_x && y == m.press_y)
    draw_mode = DRAW_MODE_RUBBER_BAND;
  if (draw_mode != DRAW_MODE_RUBBER_BAND) snap_to_grid(&point);

  // The last piece of the stroke is selected here. No tool is restored, since painting never
  // changed draw_mode.
  if (m.paint) {
    window_select_opaque(m.last_x, m.last_y, x, y, this, m.add, m.remove);
    m.paint = 0;
    display_status();
    return;
  }
  const int state = draw_mode;
  if (draw_mode_is_line_drawing(state) || is_primitive_tool(state) || state == DRAW_MODE_LIGHT) {
    draw_tool_release(this, &point, x, y, button);
  } else if (state == DRAW_MODE_RUBBER_BAND) {
    rubber_band_cleanup();
    if (prefs_select_transparent) {
      // Only the transparent selection is told that the window is a mere click.
      const int click = x == m.press_x && y == m.press_y;
      window_select_transparent(m.press_x, m.press_y, x, y, this, m.add, m.remove, click);
    } else {
      window_select_opaque(m.press_x, m.press_y, x, y, this, m.add, m.remove);
    }
  } else if (is_selection_drag(state)) {
    selection_drag_release(this, x, y);
  } else if (state == DRAW_MODE_PAN || state == DRAW_MODE_ZOOM_DRAG || state == DRAW_MODE_SPIN ||
             state == DRAW_MODE_WALK) {
    // Frames during a pan or spin were drawn between push_interactive and pop_interactive; this
    // one is drawn outside them.
    redraw();
  }
  // The current draw_mode is passed, not the copy in state, so a mode set by the release functions
  // decides what comes next.
  restore_tool(draw_mode);
}

// A view that goes away while its press is held ends the interaction: no
// release will come for it.
void view_mouse_forget(QBViewWin *view) {
  // Without clearing held_button, handle_mouse_down would refuse every later press in all views.
  if (interaction_view != view || !mouse_state.held_button) return;
  mouse_state.held_button = 0;
  mouse_state.paint = 0;
  interaction_view = nullptr;
  rubber_band_cleanup();
  if (!draw_mode_is_line_drawing(draw_mode)) set_new_draw_mode(mouse_state.mode_at_press);
}
