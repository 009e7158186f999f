/* Windows: the OpenGL window of class "window", bound to one Togl widget of
 * the interface.
 *
 * A window makes its widget's GL context current, routes the widget's Tk
 * events and Togl's display and reshape callbacks to its virtual operations,
 * and draws plain and inverted (XOR) shapes in window pixels, (0, 0) at the
 * top-left corner with y downwards. The window itself draws nothing: views
 * and the texture-coordinate editor are its subclasses. */
#ifndef QUIB_WINDOW_H
#define QUIB_WINDOW_H

#include "quib/entity.h"

struct Togl;
struct Tk_Window_;
union _XEvent;

class QBWin : public QBGlobalEntity {
 public:
  Togl *togl;             /* the widget (not owned); null once the widget is gone */
  Tk_Window_ *tkwin;      /* its Tk window (not owned); null once the widget is gone */
  char *path;             /* the widget's Tk path (owned copy) */
  int width;              /* resource "window_width": size at the last display/reshape */
  int height;             /* resource "window_height" */

  /* Binds the window to the Togl widget at that Tk path, which the scripts
   * made before. Without such a Tk window or widget the program prints why and
   * ends (exit code 0). */
  explicit QBWin(const char *tk_path);
  /* Unbinds the widget: its events, display and reshape calls no longer reach
   * this window. */
  ~QBWin() override;

  /* Makes the widget's context current and this the current GL window. */
  virtual void set_current();
  virtual void swap_buffers();
  /* Tk cursor by code: 0 the parent's, 5/6/9/10 corners, 17/18/20/24 sides,
   * 64 fleur, 65 exchange, 67 circle, 68 dotbox, any other cross. */
  virtual void set_cursor(int code);
  virtual void draw_to_front();
  virtual void draw_to_back();
  virtual void overlay_begin();
  virtual void overlay_end();
  /* Draws the window's frame without swapping; subclasses override it. */
  virtual void redraw_noswap();
  /* Pixel coordinates for 2D drawing: (0, 0) top-left, y downwards. */
  virtual void prepare_opengl_mouse();
  /* One redraw at the next idle time, however often asked before then. */
  virtual void request_redraw();
  virtual void redraw();
  virtual void draw_line_width(int x1, int y1, int x2, int y2, int width);
  virtual void draw_line(int x1, int y1, int x2, int y2);
  /* Negative sizes extend left/up from (x, y). */
  virtual void draw_rect(int x, int y, int w, int h);
  virtual void rect_stipple(int x, int y, int w, int h);
  virtual void fill_rect(int x, int y, int w, int h);
  virtual void draw_point(int x, int y);
  /* Inverted shapes: drawn twice in the same colour they restore the pixels. */
  virtual void xor_fill_rect(int x, int y, int w, int h);
  virtual void xor_line(int x1, int y1, int x2, int y2);
  virtual void xor_line_stipple(int x1, int y1, int x2, int y2);
  virtual void xor_rect(int x, int y, int w, int h);
  virtual void xor_rect_stipple(int x, int y, int w, int h);
  virtual void xor_ellipse(int cx, int cy, int rx, int ry);
  virtual void xor_ellipse_stipple(int cx, int cy, int rx, int ry);
  virtual void draw_ellipse(float cx, float cy, float rx, float ry, int points);
  /* Text at a model-space or a window raster position, one byte a glyph. */
  virtual void draw_text(float x, float y, float z, const char *text);
  virtual void draw_text(int x, int y, const char *text);
  virtual void event_enter_window();
  virtual void event_leave_window();
  virtual void event_timer();
  virtual void event_mouse_down(_XEvent *event);
  virtual void event_mouse_move(_XEvent *event);
  virtual void event_mouse_up(_XEvent *event);
  virtual void event_redisplay();
  virtual void event_resize_window(int width, int height);
  /* The window's image on the X11 CLIPBOARD selection as a PNG (the caller
   * redraws first: the pixels come from the back buffer). */
  virtual void copy_image_to_clipboard();
  virtual void copy_image_section_to_clipboard(int x, int y, int w, int h);

  /* The current GL window, or null. */
  static QBWin *get_current();
  /* The widget's current size (0 x 0 once the widget is gone). */
  void get_size(int *width, int *height);
  /* 1 while the widget is on screen. */
  int is_mapped();
  /* Inverted drawing on or off for a run of ordinary primitives; depth test
   * off either way. */
  void xor_mode(int on);
  void xor_mode_stipple(int on);
  /* The widget was destroyed: forget it (called from its destroy event);
   * subclasses also stop what would reach it later. */
  virtual void widget_destroyed();

 private:
  unsigned font; /* first of the 256 display lists of the text font; 0 until text */
  void bind_widget();
  void unbind_widget();
};

/* Calls the window's redraw_noswap. */
void qb_win_render_noswap(QBWin *window);
/* The whole window image as RGB bytes, rows bottom first, in a myalloc block
 * of width*height*3 the caller frees with myfree; size through the out
 * parameters. Null when memory runs out. Makes the window current. */
unsigned char *qb_win_get_pixels(QBWin *window, int *width, int *height);
/* The same for a rectangle whose top-left corner (x, y) counts y downwards. */
unsigned char *qb_win_get_pixels_section(QBWin *window, int x, int y, int w, int h);
/* glFlush; the label names the caller. */
void gl_flush(const char *label);
/* Start-up, with a view's context current: records the GL version and the
 * texture-object extension, prints "OpenGL <version> by <vendor>, renderer:
 * <renderer>". */
void init_view3d(void);
/* 1 when the name is a whole word of the GL extension text. */
int QueryExtension(const char *name);
/* 1 while the context is GL 1.0 (inverted drawing by blending, textures in
 * display lists); 1 until init_view3d ran. */
extern int gl_version_1_0;
/* 1 when init_view3d found GL_EXT_texture_object. */
extern int gl_has_texture_object;

/* Creates and registers the abstract class "window" ("window_width",
 * "window_height"); returns it. Called once by init_classes. */
QBClass *init_and_register_class_window(void);

/* The program's additions to the Togl widget. */
/* The widget whose Tk window this is, or null. */
Togl *Togl_TkWindowToTogl(Tk_Window_ *tkwin);
/* The widget's native window (an X11 Window id), 0 when it has none yet. */
unsigned long Togl_GetHWND(Togl *togl);
/* Display procedure with the body of display_cb: store the size, redisplay. */
void redisplay(Togl *togl);

#endif
