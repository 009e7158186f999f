// The OpenGL window bound to a Togl widget: binding, callbacks, the 2D and
// inverted drawing operations, pixel read-back and the GL start-up query.
#include "quib/window.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glx.h>
#include <tcl.h>
#include <tk.h>
#include <togl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "quib/list.h"
#include "quib/messages.h"
#include "quib/tcl.h"
#include "view/clipboard_image.h"
#include "view/gl_extensions.h"

// Ties a C++ window object to an existing Togl widget and supplies the drawing that goes through
// it. Construction stores the object as the widget's client data; display, reshape and X events
// look it up there, or receive it as handler data, and pass on to its event methods. The drawing
// methods issue immediate-mode GL into whichever context is current, so set_current comes first.
// Either side may go first: destroying the widget nulls the object's handles, and destroying the
// object unhooks it from the widget. init_view3d queries the driver and sets the two GL flags, one
// of which picks the inverted drawing method.
int gl_version_1_0 = 1;
int gl_has_texture_object = 0;

// The window last passed through set_current, not owned. The destructor and widget_destroyed both
// clear it when it names the dying window, so it does not dangle.
static QBWin *current_window = nullptr;
// Null until init_and_register_class_window runs; until then the constructor looks the class up by
// name.
static QBClass *window_class = nullptr;

namespace {

class QBWinClass : public QBClass {
 public:
  QBWinClass() : QBClass("window", nullptr) {}
  // Abstract: windows are made by their constructors only.
};

// Tk matches a handler by mask, procedure and data together, so creation and deletion must both
// use this one value. StructureNotifyMask is what delivers DestroyNotify.
constexpr long kEventMask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            EnterWindowMask | LeaveWindowMask | StructureNotifyMask;
constexpr float kTwoPi = 6.2831855f;

}  // namespace

// ---------------------------------------------------------------- Togl glue

Togl *Togl_TkWindowToTogl(Tk_Window_ *tkwin) {
  Tcl_Interp *interp = qb_get_tcl_interp();
  if (!interp || !tkwin) return nullptr;
  Togl *togl = nullptr;
  if (Togl_GetToglFromName(interp, Tk_PathName((Tk_Window)tkwin), &togl) != TCL_OK) {
    // A failed lookup leaves its error text in the interpreter; it is dropped because the caller
    // learns of the failure from the null.
    Tcl_ResetResult(interp);
    return nullptr;
  }
  // Only the widget whose own Tk window this is.
  return Togl_TkWin(togl) == (Tk_Window)tkwin ? togl : nullptr;
}

unsigned long Togl_GetHWND(Togl *togl) {
  if (!togl) return 0;
  return (unsigned long)Tk_WindowId(Togl_TkWin(togl));
}

static QBWin *window_of(Togl *togl) { return togl ? (QBWin *)Togl_GetClientData(togl) : nullptr; }

void redisplay(Togl *togl) {
  QBWin *w = window_of(togl);
  if (!w) return;
  // The stored size is refreshed before the event, so drawing code that reads width and height
  // sees the widget's present size.
  w->width = Togl_Width(togl);
  w->height = Togl_Height(togl);
  w->event_redisplay();
}

// Togl calls these with the widget's path. A widget whose window was
// destroyed has no client data and is left alone.
static int togl_lookup(Tcl_Interp *interp, int objc, Tcl_Obj *const objv[], Togl **togl) {
  if (objc != 2) {
    Tcl_WrongNumArgs(interp, 1, objv, "pathName");
    return TCL_ERROR;
  }
  return Togl_GetToglFromObj(interp, objv[1], togl);
}

// One Tcl command serves all windows: the path argument picks the widget, and its client data
// picks the object.
static int display_cb(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  Togl *togl = nullptr;
  if (togl_lookup(interp, objc, objv, &togl) != TCL_OK) return TCL_ERROR;
  redisplay(togl);
  return TCL_OK;
}

static int reshape_cb(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  Togl *togl = nullptr;
  if (togl_lookup(interp, objc, objv, &togl) != TCL_OK) return TCL_ERROR;
  if (!togl) {
    std::printf("togl is null!\n");
    return TCL_OK;
  }
  QBWin *w = window_of(togl);
  if (!w) return TCL_OK;
  w->width = Togl_Width(togl);
  w->height = Togl_Height(togl);
  // Resize goes before redisplay, so that whatever the window adjusts for its new size is in place
  // when it draws.
  w->event_resize_window(w->width, w->height);
  w->event_redisplay();
  return TCL_OK;
}

static void window_event(ClientData data, XEvent *event) {
  QBWin *w = (QBWin *)data;
  switch (event->type) {
    case ButtonPress: w->event_mouse_down(event); break;
    case ButtonRelease: w->event_mouse_up(event); break;
    case MotionNotify: w->event_mouse_move(event); break;
    case EnterNotify: w->event_enter_window(); break;
    case LeaveNotify: w->event_leave_window(); break;
    case DestroyNotify: w->widget_destroyed(); break;
    default: break;
  }
}

// ---------------------------------------------------------------- life

QBWin::QBWin(const char *tk_path)
    : QBGlobalEntity(window_class ? window_class : qb_find_class("window")),
      togl(nullptr),
      tkwin(nullptr),
      path(nullptr),
      width(0),
      height(0),
      font(0) {
  // Failure to find the Tk window or its Togl record ends the process, with exit status 0, so code
  // after a construction can rely on both handles having been found.
  Tcl_Interp *interp = qb_get_tcl_interp();
  Tk_Window main = interp ? Tk_MainWindow(interp) : nullptr;
  Tk_Window tw = main ? Tk_NameToWindow(interp, tk_path, main) : nullptr;
  if (!tw) {
    std::printf("failed to get Tk windows ID for window named %s\n", tk_path);
    std::fflush(stdout);
    std::exit(0);
  }
  Togl *t = Togl_TkWindowToTogl((Tk_Window_ *)tw);
  if (!t) {
    std::printf("can't get togl id for window %s - it looks like the OpenGL window may have "
                "failed to open/initialize\n",
                tk_path);
    std::fflush(stdout);
    std::exit(0);
  }
  tkwin = (Tk_Window_ *)tw;
  togl = t;
  // Binding comes before the two configure calls, so a callback fired by them already finds this
  // object in the client data. The commands must likewise exist before the widget is told their
  // names.
  bind_widget();
  Tcl_CreateObjCommand(interp, "reshape_cb", reshape_cb, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "display_cb", display_cb, nullptr, nullptr);
  tcl_call(tk_path, "configure", "-reshapecommand", "reshape_cb", nullptr);
  tcl_call(tk_path, "configure", "-displaycommand", "display_cb", nullptr);
  string_set_value(&path, tk_path);
  current_window = nullptr;
}

void QBWin::bind_widget() {
  Togl_SetClientData(togl, this);
  Tk_CreateEventHandler((Tk_Window)tkwin, kEventMask, window_event, this);
}

// The widget outlives the window: nothing of it may still lead here.
void QBWin::unbind_widget() {
  // Without this, Tk would go on calling window_event with a pointer to a deleted window.
  if (tkwin) Tk_DeleteEventHandler((Tk_Window)tkwin, kEventMask, window_event, this);
  if (togl) {
    if (font) {
      // Display lists belong to a context, so the widget's own must be current or the deletion
      // would hit another window's lists.
      Togl_MakeCurrent(togl);
      glDeleteLists(font, 256);
    }
    // The client data is cleared just when it still names this object; if another window has since
    // bound the same widget, its binding stays.
    if (Togl_GetClientData(togl) == this) Togl_SetClientData(togl, nullptr);
  }
  font = 0;
  togl = nullptr;
  tkwin = nullptr;
}

void QBWin::widget_destroyed() {
  // Tk is tearing the widget down: its handlers go with it, and Togl's record
  // may already be freed, so nothing of the widget is touched here.
  togl = nullptr;
  tkwin = nullptr;
  // The font's lists are forgotten without a GL call, since there is no context left that could be
  // made current for deleting them.
  font = 0;
  if (current_window == this) current_window = nullptr;
}

QBWin::~QBWin() {
  // After widget_destroyed the handles are null and this does nothing, so either order of
  // destruction works.
  unbind_widget();
  if (current_window == this) current_window = nullptr;
  myfree(path);
}

QBWin *QBWin::get_current() { return current_window; }

void QBWin::get_size(int *w, int *h) {
  *w = togl ? Togl_Width(togl) : 0;
  *h = togl ? Togl_Height(togl) : 0;
}

int QBWin::is_mapped() { return tkwin && Tk_IsMapped((Tk_Window)tkwin) ? 1 : 0; }

// ---------------------------------------------------------------- slots

void QBWin::set_current() {
  // With the widget gone the call is ignored and the previous window stays current.
  if (!togl) return;
  Togl_MakeCurrent(togl);
  current_window = this;
}

void QBWin::swap_buffers() {
  if (!togl) return;
  Togl_SwapBuffers(togl);
  gl_flush("QBWin::swap_buffers");
}

void QBWin::set_cursor(int code) {
  if (!tkwin) return;
  const char *name;
  switch (code) {
    case 0: name = ""; break;
    case 5: name = "top_left_corner"; break;
    case 6: name = "bottom_left_corner"; break;
    case 9: name = "top_right_corner"; break;
    case 10: name = "bottom_right_corner"; break;
    case 17: name = "top_side"; break;
    case 18: name = "bottom_side"; break;
    case 20: name = "left_side"; break;
    case 24: name = "right_side"; break;
    case 64: name = "fleur"; break;
    case 65: name = "exchange"; break;
    case 67: name = "circle"; break;
    case 68: name = "dotbox"; break;
    default: name = "cross"; break;
  }
  tcl_call(path, "configure", "-cursor", name, nullptr);
}

// The draw buffer is state of the current context, not of this object: call set_current first, or
// another window's buffer is switched.
void QBWin::draw_to_front() { glDrawBuffer(GL_FRONT); }
void QBWin::draw_to_back() { glDrawBuffer(GL_BACK); }
void QBWin::overlay_begin() {}
void QBWin::overlay_end() {}

void QBWin::redraw_noswap() {
  std::printf("virtual function QBWin::redraw_noswap() must be overridden\n");
}

// Sets up a projection in window pixels with y running downwards from the top, as mouse events
// count it. A vertex is first translated, then flipped: in a viewport 400 high, y = 0 becomes
// -400, then 400, the top edge; y = 400 becomes 0, the bottom. Both matrices are overwritten
// without being pushed, and the matrix mode is left at GL_MODELVIEW.
void QBWin::prepare_opengl_mouse() {
  GLint vp[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(0, vp[2], 0, vp[3]);
  glScalef(1, -1, 1);
  glTranslatef(0, (GLfloat)-vp[3], 0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// Drawing is posted, not done here: it happens later from Tk's idle loop through display_cb, so it
// is cheap to ask repeatedly.
void QBWin::request_redraw() {
  if (togl) Togl_PostRedisplay(togl);
}

void QBWin::redraw() {}

void QBWin::draw_line_width(int x1, int y1, int x2, int y2, int w) {
  glLineWidth((GLfloat)w);
  draw_line(x1, y1, x2, y2);
  // The width goes back to 1, not to what the caller had set.
  glLineWidth(1);
}

void QBWin::draw_line(int x1, int y1, int x2, int y2) {
  glBegin(GL_LINES);
  glVertex2i(x1, y1);
  glVertex2i(x2, y2);
  glEnd();
}

// Turns a rectangle dragged leftwards or upwards into one with positive sides covering the same
// area: x = 10, w = -4 becomes x = 6, w = 4. The corner must move before the sign of the side
// changes.
static void normalise_rect(int *x, int *y, int *w, int *h) {
  if (*w < 0) *x += *w, *w = -*w;
  if (*h < 0) *y += *h, *h = -*h;
}

static void rect_outline(int x, int y, int w, int h) {
  normalise_rect(&x, &y, &w, &h);
  glBegin(GL_LINE_LOOP);
  glVertex2i(x, y);
  glVertex2i(x, y + h);
  glVertex2i(x + w, y + h);
  glVertex2i(x + w, y);
  glEnd();
}

void QBWin::draw_rect(int x, int y, int w, int h) { rect_outline(x, y, w, h); }

void QBWin::rect_stipple(int x, int y, int w, int h) {
  // The pattern is read from its lowest bit, and factor 2 doubles each bit: two pixels skipped,
  // two drawn, and so on.
  glLineStipple(2, 0xAAAA);
  glEnable(GL_LINE_STIPPLE);
  rect_outline(x, y, w, h);
  glDisable(GL_LINE_STIPPLE);
}

void QBWin::fill_rect(int x, int y, int w, int h) {
  normalise_rect(&x, &y, &w, &h);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glBegin(GL_POLYGON);
  glVertex2i(x, y);
  glVertex2i(x, y + h);
  glVertex2i(x + w, y + h);
  glVertex2i(x + w, y);
  glEnd();
}

void QBWin::draw_point(int x, int y) {
  glBegin(GL_POINTS);
  glVertex2i(x, y);
  glEnd();
}

// Inverted drawing: XOR by logic op, or by blending on a GL 1.0 context.
static void xor_begin(bool stipple) {
  // Depth testing is turned off and xor_end does not restore it, so code that needs it must enable
  // it again afterwards.
  glDisable(GL_DEPTH_TEST);
  if (gl_version_1_0) {
    glEnable(GL_BLEND);
    // The result is source times (1 - destination). In white this inverts: 0.25 becomes 0.75, and
    // a second pass brings 0.25 back. Other colours do not restore the picture this way.
    glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ZERO);
  } else {
    glEnable(GL_COLOR_LOGIC_OP);
    // Drawing the same shape twice in the same colour restores the pixels: 0x40 ^ 0xFF = 0xBF, and
    // 0xBF ^ 0xFF = 0x40. This is how a rubber band is erased without a redraw.
    glLogicOp(GL_XOR);
    if (stipple) glEnable(GL_LINE_STIPPLE);
  }
  if (stipple) glLineStipple(2, 0xAAAA);
}

static void xor_end(bool stipple) {
  if (gl_version_1_0) {
    glDisable(GL_BLEND);
  } else {
    glDisable(GL_COLOR_LOGIC_OP);
    if (stipple) glDisable(GL_LINE_STIPPLE);
  }
}

// Leaves the inverting state on between calls, for a caller that draws several shapes; each
// switch-on needs its switch-off, or later drawing is inverted too.
void QBWin::xor_mode(int on) {
  if (on) xor_begin(false);
  else {
    glDisable(GL_DEPTH_TEST);
    xor_end(false);
  }
}

void QBWin::xor_mode_stipple(int on) {
  if (on) xor_begin(true);
  else {
    glDisable(GL_DEPTH_TEST);
    xor_end(true);
  }
}

void QBWin::xor_fill_rect(int x, int y, int w, int h) {
  normalise_rect(&x, &y, &w, &h);
  // A rectangle with a zero side has no area and would fill nothing, so it is widened to one
  // pixel: 0 by 20 is drawn as 1 by 20.
  if (w == 0) w = 1;
  if (h == 0) h = 1;
  xor_begin(false);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glRecti(x, y, x + w, y + h);
  xor_end(false);
}

void QBWin::xor_line(int x1, int y1, int x2, int y2) {
  xor_begin(false);
  draw_line(x1, y1, x2, y2);
  xor_end(false);
}

void QBWin::xor_line_stipple(int x1, int y1, int x2, int y2) {
  xor_begin(true);
  draw_line(x1, y1, x2, y2);
  xor_end(true);
}

void QBWin::xor_rect(int x, int y, int w, int h) {
  xor_begin(false);
  rect_outline(x, y, w, h);
  xor_end(false);
}

void QBWin::xor_rect_stipple(int x, int y, int w, int h) {
  xor_begin(true);
  rect_outline(x, y, w, h);
  xor_end(true);
}

void QBWin::xor_ellipse(int cx, int cy, int rx, int ry) {
  xor_begin(false);
  draw_ellipse((float)cx, (float)cy, (float)rx, (float)ry, 50);
  xor_end(false);
}

void QBWin::xor_ellipse_stipple(int cx, int cy, int rx, int ry) {
  xor_begin(true);
  draw_ellipse((float)cx, (float)cy, (float)rx, (float)ry, 50);
  xor_end(true);
}

// Joins points at equal angles; the line loop closes the last to the first, so the end angle is
// not repeated. With points = 4 the angles are 0, 90, 180 and 270 degrees. A count of zero or less
// draws nothing.
void QBWin::draw_ellipse(float cx, float cy, float rx, float ry, int points) {
  glBegin(GL_LINE_LOOP);
  for (int i = 0; i < points; i++) {
    float a = (float)i * kTwoPi / (float)points;
    glVertex2f(cx + rx * std::cos(a), cy + ry * std::sin(a));
  }
  glEnd();
}

// Text goes through a bitmap font of the X server (8x13, else "fixed") made
// into display lists of the window's context, one list a byte.
static unsigned load_bitmap_font(Tk_Window tkwin) {
  Display *display = Tk_Display(tkwin);
  XFontStruct *xfont = XLoadQueryFont(display, "8x13");
  if (!xfont) xfont = XLoadQueryFont(display, "fixed");
  if (!xfont) {
    std::printf("no bitmap font for view text\n");
    return 0;
  }
  GLuint base = glGenLists(256);
  // The 256 lists are consecutive, so the glyph of byte c is list base + c; 'A' (65) is base + 65.
  // Zero means that no lists could be made.
  if (base) {
    glXUseXFont(xfont->fid, 0, 256, (int)base);
    // Blank glyphs come out without their advance: give the spaces theirs.
    static const int blanks[] = {32, 160};
    for (int c : blanks) {
      // The widest glyph's advance serves when the font has no per-character table or the code
      // lies outside its range, which keeps the index below within the table.
      int advance = xfont->max_bounds.width;
      if (xfont->per_char && c >= (int)xfont->min_char_or_byte2 &&
          c <= (int)xfont->max_char_or_byte2)
        advance = xfont->per_char[c - xfont->min_char_or_byte2].width;
      // Replaces the list glXUseXFont has just made, so this loop must follow that call.
      glNewList(base + c, GL_COMPILE);
      static const GLubyte empty[4] = {0, 0, 0, 0};  // one clear pixel
      glBitmap(1, 1, 0, 0, (GLfloat)advance, 0, empty);
      glEndList();
    }
  }
  XFreeFont(display, xfont);
  return base;
}

static void write_text(Tk_Window tkwin, unsigned *font, const char *text) {
  if (!tkwin || !text) return;
  // The font is loaded on the first text drawn, into the context current then. A failed load
  // leaves 0, so the next text tries again.
  if (!*font) *font = load_bitmap_font(tkwin);
  if (!*font) return;
  glListBase(*font);
  // Bytes are taken as unsigned, so codes above 127 index the upper half of the lists instead of
  // going negative. The base is then reset, as other glCallLists users would otherwise have their
  // list numbers shifted.
  glCallLists((GLsizei)std::strlen(text), GL_UNSIGNED_BYTE, text);
  glListBase(0);
}

void QBWin::draw_text(float x, float y, float z, const char *text) {
  // GL takes the text's colour at this call, so the colour must be set before draw_text. If the
  // position is clipped, the whole string disappears.
  glRasterPos3f(x, y, z);
  write_text((Tk_Window)tkwin, &font, text);
}

void QBWin::draw_text(int x, int y, const char *text) {
  glRasterPos3i(x, y, 0);
  write_text((Tk_Window)tkwin, &font, text);
}

// Default answers to the events passed on above: a plain window ignores them, so its redisplay
// draws nothing.
void QBWin::event_enter_window() {}
void QBWin::event_leave_window() {}
void QBWin::event_timer() {}
void QBWin::event_mouse_down(_XEvent *) {}
void QBWin::event_mouse_move(_XEvent *) {}
void QBWin::event_mouse_up(_XEvent *) {}
void QBWin::event_redisplay() {}
void QBWin::event_resize_window(int, int) {}

void QBWin::copy_image_to_clipboard() {
  int w = 0, h = 0;
  get_size(&w, &h);
  copy_image_section_to_clipboard(0, 0, w, h);
}

void QBWin::copy_image_section_to_clipboard(int x, int y, int w, int h) {
  if (!togl) return;
  w = std::abs(w);
  h = std::abs(h);
  unsigned char *pixels = qb_win_get_pixels_section(this, x, y, w, h);
  if (!pixels) return;
  int offered = clipboard_offer_rgb_image(tkwin, pixels, w, h);
  // The pixels belong to this method and are freed whether or not the offer succeeded.
  myfree(pixels);
  if (offered) display_message("window image copied to system clipboard");
}

// ---------------------------------------------------------------- exported

void qb_win_render_noswap(QBWin *window) { window->redraw_noswap(); }

// Reads a rectangle given from the window's top left into a new RGB buffer, which the caller
// releases with myfree. Null comes back for a window without a widget, an empty rectangle or
// failed memory. The window becomes the current one as a side effect, and rows are stored from the
// bottom up.
unsigned char *qb_win_get_pixels_section(QBWin *window, int x, int y, int w, int h) {
  if (!window->togl || w <= 0 || h <= 0) return nullptr;
  window->set_current();
  unsigned char *buffer = (unsigned char *)myalloc(w * h * 3);
  if (!buffer) {
    std::printf("malloc failed get_pixels\n");
    return nullptr;
  }
  int ww = 0, wh = 0;
  window->get_size(&ww, &wh);
  // With GL's default alignment of 4, a row 5 pixels wide would take 16 bytes instead of 15 and
  // run past the buffer. Both alignments stay at 1 afterwards.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // GL counts y from the bottom, so the lower edge is converted: in a window 300 high, y = 20 and
  // h = 50 give 230.
  glReadPixels(x, wh - y - h, w, h, GL_RGB, GL_UNSIGNED_BYTE, buffer);
  return buffer;
}

unsigned char *qb_win_get_pixels(QBWin *window, int *width, int *height) {
  int w = 0, h = 0;
  window->get_size(&w, &h);
  unsigned char *buffer = qb_win_get_pixels_section(window, 0, 0, w, h);
  *width = w;
  *height = h;
  return buffer;
}

void gl_flush(const char *) { glFlush(); }

// Needs a current context, since glGetString has no answers without one. Until it has run,
// gl_version_1_0 keeps its initial 1 and inverted drawing uses blending.
void init_view3d(void) {
  const char *extensions = (const char *)glGetString(GL_EXTENSIONS);
  gl_has_texture_object = gl_extension_listed(extensions, "GL_EXT_texture_object");
  const char *version = (const char *)glGetString(GL_VERSION);
  // Compares three characters, so "1.0.2" counts as 1.0 and "1.4" does not; a null version gives
  // 0.
  gl_version_1_0 = version && std::strncmp(version, "1.0", 3) == 0 ? 1 : 0;
  const char *vendor = (const char *)glGetString(GL_VENDOR);
  const char *renderer = (const char *)glGetString(GL_RENDERER);
  std::printf("OpenGL %s by %s, renderer: %s\n", version ? version : "", vendor ? vendor : "",
              renderer ? renderer : "");
}

int QueryExtension(const char *name) {
  return gl_extension_listed((const char *)glGetString(GL_EXTENSIONS), name);
}

QBClass *init_and_register_class_window(void) {
  QBClass *c = new QBWinClass();
  QB_CLASS_ADD_RESOURCE(c, QBWin, width, "window_width", "int", 4, 1);
  QB_CLASS_ADD_RESOURCE(c, QBWin, height, "window_height", "int", 4, 1);
  qb_register_class(c);
  // From here on the constructor takes the class from this pointer instead of searching by name.
  window_class = c;
  return c;
}
