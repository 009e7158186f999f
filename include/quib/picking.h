/* Picking: the vertices, surfaces or objects (by the select mode) under a
 * window point or inside a window rectangle of a view, handed to the
 * selection.
 *
 * Two methods draw the view's frame once more in a pick pass that names
 * every pickable (visible, unlocked) item: transparent picking uses OpenGL's
 * selection mode and finds every item in the rectangle, also items hidden
 * behind others, or the nearest one for a click; opaque picking draws each
 * item in a colour that encodes its name into the back buffer and reads the
 * rectangle back, so it finds only the items that can be seen. Window
 * coordinates count from the widget's top-left corner, y downwards. */
#ifndef QUIB_PICKING_H
#define QUIB_PICKING_H

#include "quib/list.h"

class QBObject;
class QBViewWin;

/* Transparent picking of the rectangle with corners (x1, y1), (x2, y2) (a
 * zero side is pick_pixel_range pixels wide, centred), then selection_alter
 * with the items found (add, remove or replace; replacing with nothing
 * found clears the selection), a redraw request and an interface refresh.
 * nearest_only keeps the nearest item alone. When the select buffer cannot
 * grow for a huge pick, a message box says so and the selection stays. */
void window_select_transparent(int x1, int y1, int x2, int y2, QBViewWin *view, int add,
                               int remove, int nearest_only);
/* The same with opaque (colour-coded) picking, without a nearest-only form. */
void window_select_opaque(int x1, int y1, int x2, int y2, QBViewWin *view, int add, int remove);
/* The object seen under (x, y) (a square of pick_pixel_range pixels),
 * picked in object select mode whatever the mode is; null when none. */
QBObject *view_get_object_under_mouse(QBViewWin *view, int x, int y);
/* In GL_SELECT mode: multiplies the projection by the pick matrix of the
 * pick under way (viewport: the view's, as four integers). */
void do_pick_projection_matrix(int *viewport);

/* The pick pass, for the frames: the items found are numbered from 1000 in
 * drawing order. Outside GL_SELECT mode pick_name_item does nothing. */
void pick_name_item(void *item);
/* The select buffer installed and GL_SELECT render mode entered (the frames
 * call it before the scene pass of a transparent pick). */
void pick_enter_selection_mode(void);
/* Every visible, unlocked object of the tree under `object`, depth first,
 * drawn with pick names for the select mode. */
void render_pick_tree(QBObject *object, QBViewWin *view);
void render_pick_object(QBObject *object, QBViewWin *view);

/* Colour-coded picking of the rectangle: a new list of the items seen (the
 * caller frees it with list_free; an item seen in separate runs of pixels
 * comes more than once). Null when nothing is seen, the rectangle lies
 * outside the window or the colour depth is too small (console line). */
listitem *pick_by_colour(int x1, int y1, int x2, int y2, QBViewWin *view);

#endif
