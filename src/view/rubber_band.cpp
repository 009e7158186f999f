// The rubber band of a selection drag, drawn over a fresh frame of its
// window in window pixels.
#include <GL/gl.h>

#include "quib/mouse.h"
#include "quib/window.h"
#include "quib/winglue.h"

// Borrowed, not owned. While it is null the frame and drawing calls do nothing.
static QBWin *band_window = nullptr;

void rubber_band_init(QBWin *window) { band_window = window; }

void rubber_band_start_frame(void) {
  if (band_window) band_window->redraw_noswap();
}

void rubber_band_draw_rect(int x, int y, int w, int h) {
  if (!band_window) return;
  // A drag to the left or upwards gives negative sizes: x = 100, w = -30 becomes x = 70, w = 30.
  // The corner has to move before the sign is flipped.
  if (w < 0) x += w, w = -w;
  if (h < 0) y += h, h = -h;
  band_window->prepare_opengl_mouse();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_NORMALIZE);
  glDisable(GL_BLEND);
  glDisable(GL_COLOR_MATERIAL);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_COLOR_LOGIC_OP);
  glLineWidth(1);
  glEnable(GL_LINE_STIPPLE);
  const struct {
    int colour;
    unsigned short pattern;
  } passes[2] = {{1, 0xAAAA}, {0, 0x5555}};
  // The two patterns are complements, so the second colour fills exactly the gaps of the first.
  // The repeat factor of 2 makes each dash two pixels long.
  for (const auto &pass : passes) {
    set_col(pass.colour);
    glLineStipple(2, pass.pattern);
    glBegin(GL_LINE_LOOP);
    glVertex2i(x, y);
    glVertex2i(x + w, y);
    glVertex2i(x + w, y + h);
    glVertex2i(x, y + h);
    glEnd();
  }
  glDisable(GL_LINE_STIPPLE);
}

void rubber_band_end_frame(void) {
  if (band_window) band_window->swap_buffers();
}

void rubber_band_cleanup(void) { band_window = nullptr; }
