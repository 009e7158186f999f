// Status line, message boxes, progress bar, read-outs and the undo labels.
#include "quib/messages.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <tcl.h>
#include <tk.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "quib/list.h"
#include "quib/pref_values.h"
#include "quib/tcl.h"
#include "shell/message_boxes.h"
#include "shell/tcl_bridge.h"

// Carries messages, progress and read-outs from the program to the interface, by calling Tcl
// procedures or setting Tcl variables. Message boxes are formatted by format_text and pass through
// show_dialog, which counts them and turns to stderr when there is no main window. The coordinate
// read-outs share four format strings, rewritten by apply_info_precision, and end in
// display_coor_data. The last progress value is remembered and also decides whether the bar counts
// as visible.
static int last_progress = 0;
static int boxes_shown = 0;

static bool boxes_to_console = true;
static std::string status_text;

// The pointer leads into status_text, so it is good only until the next display_message.
const char *last_status_message(void) { return status_text.c_str(); }

int message_box_count(void) { return boxes_shown; }
void message_boxes_to_console(bool on) { boxes_to_console = on; }

// The caller starts and ends the argument list, because va_start works only inside the variadic
// function itself.
static std::string format_text(const char *format, va_list args) {
  char text[2048];  // messages are cut to 2047 characters
  std::vsnprintf(text, sizeof text, format, args);
  return text;
}

void display_message(const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = format_text(format, args);
  va_end(args);
  debugf("sending command to TCL: %s\n", text.c_str());
  // Stored before the Tcl call, so last_status_message gives the new text even if that call fails.
  status_text = text;
  tcl_call("display_message", text.c_str(), nullptr);
}

static int show_dialog(const std::string &text) {
  // Counted before the display is looked at, so a box that goes to the console, or is silenced
  // there, counts too. A caller can compare message_box_count before and after an operation.
  boxes_shown++;
  // Without a display the box has nowhere to go: the console gets it.
  if (!tcl_has_main_window()) {
    if (boxes_to_console) std::fprintf(stderr, "Quib Message: %s\n", text.c_str());
    return 1;
  }
  tcl_call("qb_message_box", "Quib Message", text.c_str(), nullptr);
  return 1;
}

int message_dialog(const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = format_text(format, args);
  va_end(args);
  return show_dialog(text);
}

int windows_message_dialog(const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = format_text(format, args);
  va_end(args);
  return show_dialog(text);
}

void display_status(void) {
  tcl_call("sync_ui", nullptr);
  debugf("done display status\n");
}

void popup_3d_menu(int x, int y) {
  std::string sx = std::to_string(x), sy = std::to_string(y);
  tcl_call("popup_3d_menu", sx.c_str(), sy.c_str(), nullptr);
}

void set_undo_string(const char *name) { tcl_call("set_undo_string", name ? name : "", nullptr); }
void set_redo_string(const char *name) { tcl_call("set_redo_string", name ? name : "", nullptr); }

void create_texture_menubutton(const char *name, int index) {
  // The first texture brings a separator that sets the texture entries off from those above.
  if (index == 0) tcl_command(".mbar.object.menu.texture add separator");
  std::string command = "quib set_texture " + std::to_string(index);
  tcl_call(".mbar.object.menu.texture", "add", "command", "-label", name, "-command",
           command.c_str(), nullptr);
}

// ---------------------------------------------------------------- progress

void set_progress_bar(int percent) {
  // Recorded before events are handled, so that code run from there gets the new value from
  // progress_bar_is_visible.
  last_progress = percent;
  std::string p = std::to_string(percent);
  tcl_call("set_progress_bar", p.c_str(), nullptr);
  // Lets the interface redraw the bar while a long operation is running. Other event handlers can
  // run here too, so callers must be ready for that.
  handle_tcl_events();
}

// Passes on only whole tens, and each ten once in a row. With a total of 250, done 75 gives 30 and
// is shown, done 76 also gives 30 and is dropped, and done 20 gives 8 and is dropped.
void set_progress_bar_tick(int total, int done) {
  if (total == 0) return;
  int percent = (int)((double)(float)done / ((double)(float)total / 100.0));
  // The filter keeps calls from a tight loop cheap, since each update handles events. Zero does
  // not get through, so the bar is reset with set_progress_bar(0) directly.
  if (percent == 0 || percent % 10 != 0 || percent == last_progress) return;
  set_progress_bar(percent);
}

int progress_bar_is_visible(void) { return last_progress > 0; }

// Escape: down now, or pressed since the last query (the scripts' binding
// sets escape_pressed).
int check_escape_pressed(void) {
  int pressed = 0;
  Tcl_Interp *interp = qb_get_tcl_interp();
  if (interp && Tk_MainWindow(interp)) {
    Display *display = Tk_Display(Tk_MainWindow(interp));
    char keys[32];
    // Asks the X server for the keys held at this moment, so a held Escape is noticed even while
    // its key event still waits in the queue.
    XQueryKeymap(display, keys);
    KeyCode code = XKeysymToKeycode(display, XK_Escape);
    // The 32 bytes hold one bit for each of 256 key codes: code 9 is bit 1 of byte 1. Code 0 means
    // that the keyboard has no Escape key.
    if (code && (keys[code / 8] & (1 << (code % 8)))) pressed = 1;
    const char *flag = Tcl_GetVar(interp, "escape_pressed", TCL_GLOBAL_ONLY);
    if (flag && std::strcmp(flag, "0") != 0) {
      pressed = 1;
      // Cleared as soon as it is read, so one press is reported once.
      Tcl_SetVar(interp, "escape_pressed", "0", TCL_GLOBAL_ONLY);
    } else if (pressed) {
      // Seen down before the interface had its key press: that press is
      // still queued and must not reach the views once the work has
      // stopped (there Escape clears the selection).
      Tcl_SetVar(interp, "qb_escape_pending", "1", TCL_GLOBAL_ONLY);
    }
  }
  return pressed;
}

// ---------------------------------------------------------------- read-outs

static char point_format[64] = "X %3.3f Y %3.3f Z %3.3f";
// These texts serve as printf formats, so their number of conversions is fixed: three doubles for
// those given to fmt3, one for the distance. Their size of 64 is repeated in apply_info_precision.
static char extent_format[64] = "W %3.3f H %3.3f D %3.3f";
static char point2_format[64] = "V X%.3f Y%.3f  Z%.3f";
static char distance_format[64] = "Distance: %.3f";

void apply_info_precision(int digits) {
  if (digits < 0 || digits > 7) {
    std::printf("WARNING - illegal info_decimal_precision (%d) should be 0->7, using 3\n", digits);
    digits = 3;
  }
  // Each @ stands for the number of decimals. With 2 digits "X %3.@f" becomes "X %3.2f". One
  // character is put in for each mark, so the value has to be a single digit, which the range test
  // ensures.
  struct {
    char *out;
    const char *pattern;
  } formats[] = {
      {point_format, "X %3.@f Y %3.@f Z %3.@f"},
      {extent_format, "W %3.@f H %3.@f D %3.@f"},
      {point2_format, "V X%.@f Y%.@f  Z%.@f"},
      {distance_format, "Distance: %.@f"},
  };
  for (auto &f : formats) {
    std::string s = f.pattern;
    for (char &c : s)
      if (c == '@') c = (char)('0' + digits);
    std::snprintf(f.out, 64, "%s", s.c_str());
  }
}

// The read-outs use the stored formats, so a changed preference shows only after this has run.
void set_info_precision(void) { apply_info_precision(prefs_info_decimal_precision); }

static std::string fmt3(const char *format, double a, double b, double c) {
  char text[256];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

// Both fields are written each time. A read-out with nothing for one of them passes a blank or
// empty text, which removes what an earlier read-out left there.
void display_coor_data(const char *a, const char *b) {
  tcl_set_string("coors", a ? a : "");
  tcl_set_string("size", b ? b : "");
}

void show_angle(float degrees) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f degrees", (double)degrees);
  display_coor_data(text, "");
}

void show_coors(const Point3 *p) {
  display_coor_data(fmt3(point_format, p->x, p->y, p->z).c_str(), " ");
}

void show_coors_and_bb(const Point3 *p, const Point3 *a, const Point3 *b) {
  // If the two corners are the same there is no extent, and the position is shown in place of
  // three zeros. Otherwise the differences keep their sign, so a has to be the upper corner: a.x 4
  // and b.x 1 give a width of 3.
  std::string size = (a->x == b->x && a->y == b->y && a->z == b->z)
                         ? fmt3(point_format, b->x, b->y, b->z)
                         : fmt3(extent_format, a->x - b->x, a->y - b->y, a->z - b->z);
  display_coor_data(fmt3(point_format, p->x, p->y, p->z).c_str(), size.c_str());
}

// The absolute values let the two corners come in either order: x values 5 and 2 give 3, and so do
// 2 and 5.
void show_coors_and_dim(const Point3 *p, const Point3 *a, const Point3 *b) {
  display_coor_data(fmt3(point_format, p->x, p->y, p->z).c_str(),
                    fmt3(extent_format, std::fabs(b->x - a->x), std::fabs(b->y - a->y),
                         std::fabs(b->z - a->z))
                        .c_str());
}

// Shows the straight distance between a and b. Differences of 3, 4 and 0 give "Distance: 5.000"
// with three decimals.
void show_coors_and_len(const Point3 *p, const Point3 *a, const Point3 *b) {
  double dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
  char text[128];
  std::snprintf(text, sizeof text, distance_format, std::sqrt(dx * dx + dy * dy + dz * dz));
  display_coor_data(fmt3(point_format, p->x, p->y, p->z).c_str(), text);
}

void show_coors_and_point(const Point3 *p, const Point3 *q) {
  display_coor_data(fmt3(point_format, p->x, p->y, p->z).c_str(),
                    fmt3(point2_format, q->x, q->y, q->z).c_str());
}

void show_size(const Point3 *a, const Point3 *b) {
  display_coor_data(" ", fmt3(extent_format, std::fabs(b->x - a->x), std::fabs(b->y - a->y),
                              std::fabs(b->z - a->z))
                             .c_str());
}
