/* The thin layer between the views and the window system: drawing colours
 * from the colour preferences, the view label, cursors, modifier keys of Tk
 * event states, opening documents and web pages. */
#ifndef QUIB_WINGLUE_H
#define QUIB_WINGLUE_H

class QBWin;
class QBViewWin;

/* GL colour from colour preference `index` (0 col_foreground .. 15
 * col_locked), 0xRRGGBB; the alpha form adds an alpha byte 0..255. An index
 * outside 0..15 prints a console line and leaves the colour alone. */
void set_col(int index);
void set_col_alpha(int index, int alpha);
/* 0xRRGGBB of colour preference `index`, or -1 outside 0..15. */
long colour_pref_value(int index);
/* The label of the view's projection (preferences view_label_0..6) in
 * (200, 200, 200) at window position (8, 17); the GL state must be in pixel
 * coordinates (prepare_opengl_mouse). */
void draw_window_label(QBViewWin *view);
/* Tk cursor of the window's widget: 0 fleur, 1 exchange, 2 diamond_cross;
 * other modes leave it. */
void win_set_mode_cursor(QBWin *window, int mode);
/* Shift (bit 0), Control (bit 2) and Alt (bit 17 of the program's state
 * words; Tk's Mod1, bit 3, on X11) of a Tk event state word. */
int qualifier_shift(unsigned int state);
int qualifier_control(unsigned int state);
int qualifier_alt(unsigned int state);
/* Nothing to do on this platform; kept for the callers. */
void set_busy_cursor(int flag);
void create_ui(void);
/* Opens a document or web page with the desktop's handler (xdg-open, the
 * target passed as one argument, never through a shell). 1 when started. */
int start_web_browser(const char *target);

#endif
