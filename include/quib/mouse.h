/* The mouse in the views: snapping pointer positions to the grid and to
 * nearby vertices, and the rubber band that a selection drag draws over a
 * window.
 *
 * Only one button interaction runs at a time across all views and the
 * texture-coordinate editor; while it runs, other presses are ignored. */
#ifndef QUIB_MOUSE_H
#define QUIB_MOUSE_H

#include "quib/vector.h"

class QBWin;
class QBViewWin;

/* With the preference gridsnap set: the point to the nearest multiple of
 * the preference grid on each axis; otherwise it stays. */
void snap_to_grid(Point3 *point);
/* Each coordinate c to the nearest multiple of its step g, halves away from
 * zero; a step of 0 leaves that coordinate alone. */
void snap_to_grid_float(Point3 *point, float gx, float gy, float gz);
/* The point becomes the position of the nearest vertex of the scene (one
 * exactly at the point does not count) when that lies within
 * snap_near_pixels pixels of the view's scale; otherwise it stays. */
void snap_near(Point3 *point, QBViewWin *view);
/* The same within a model distance. */
void snap_near_within(Point3 *point, float distance);
/* 1 while a mouse button interaction runs (keys are ignored then). */
int mouse_button_held(void);

/* The rubber band: init names its window; a frame redraws that window
 * without swapping, draws the band's rectangle (corner (x, y), extents w, h
 * in window pixels, negative extents allowed) as two dashed outlines in the
 * foreground and background colours, and swaps; cleanup forgets it. */
void rubber_band_init(QBWin *window);
void rubber_band_start_frame(void);
void rubber_band_draw_rect(int x, int y, int w, int h);
void rubber_band_end_frame(void);
void rubber_band_cleanup(void);

#endif
