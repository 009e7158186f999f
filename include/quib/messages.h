/* Messages, status line, progress bar and the undo/redo labels. */
#ifndef QUIB_MESSAGES_H
#define QUIB_MESSAGES_H

#include "quib/vector.h"

/* One line on the status line (printf-style, cut to 2047 characters). */
void display_message(const char *format, ...) __attribute__((format(printf, 1, 2)));
/* Modal message box titled "Quib Message"; stderr when there is no display.
 * Returns 1 when closed. */
int message_dialog(const char *format, ...) __attribute__((format(printf, 1, 2)));
int windows_message_dialog(const char *format, ...) __attribute__((format(printf, 1, 2)));
/* Refreshes the interface from the model state (script procedure sync_ui). */
void display_status(void);
/* Recomputes the selection's bounding box, then display_status. */
void update_ui(void);
void popup_3d_menu(int x, int y);
/* Labels of the undo and redo menu entries; null or "" passes an empty word. */
void set_undo_string(const char *name);
void set_redo_string(const char *name);
/* Adds texture `index` to the interface's texture menu. */
void create_texture_menubutton(const char *name, int index);

/* Progress: 0 hides the bar. Both process pending events when a value is
 * shown. The tick form shows only 10, 20, ... 100, each once. */
void set_progress_bar(int percent);
void set_progress_bar_tick(int total, int done);
int progress_bar_is_visible(void);
/* True when Escape is down or was pressed since the previous query. */
int check_escape_pressed(void);

/* Status read-outs (Tcl variables coors and size). */
void display_coor_data(const char *a, const char *b);
void show_angle(float degrees);
void show_coors(const Point3 *p);
void show_coors_and_bb(const Point3 *p, const Point3 *a, const Point3 *b);
void show_coors_and_dim(const Point3 *p, const Point3 *a, const Point3 *b);
void show_coors_and_len(const Point3 *p, const Point3 *a, const Point3 *b);
void show_coors_and_point(const Point3 *p, const Point3 *q);
void show_size(const Point3 *a, const Point3 *b);
/* Puts the preference info_decimal_precision (0..7, else 3) into the
 * read-out formats. */
void set_info_precision(void);
/* The same with the digit given (0..7, else a warning and 3). */
void apply_info_precision(int digits);

#endif
