/* The 3D cursor as the frames draw it, inverted (XOR) lines and crosses
 * drawn over what the views show (drawn twice they leave no trace), and the
 * bitmap font of window text. */
#ifndef QUIB_OVERLAY_H
#define QUIB_OVERLAY_H

#include "quib/vector.h"

class QBViewWin;

/* Three grey lines through the 3D cursor, 12 pixels long each way. */
void draw_3d_cursor(QBViewWin *view);
/* A model-space line in inverting mode in every view, shown at once; the
 * stipple form dashes it. The current GL window is kept. */
void xor_3dline(Point3 *p, Point3 *q);
void xor_3dline_stipple(Point3 *p, Point3 *q);
/* An inverted cross of half size `size` pixels at the point in every
 * orthographic view. */
void xor_cross_all(Point3 *point, int size);
/* xor_cross_all at the 3D cursor, size 12. */
void xor_cursor_all(void);
/* A plain cross at a model point of the view, in window pixels. */
void draw_cross(QBViewWin *view, Point3 *point, int size);

#endif
