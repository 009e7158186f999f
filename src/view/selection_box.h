// The selection's bounding box as the views show it: enlarged by a few
// pixels, its edges, square resize handles on its faces and, with the move
// and extrude tools, six cones to drag along one axis; the parts hidden
// behind the model stippled. The same shapes carry pick names so that the
// mouse can find what lies under the pointer:
//   handles: the cursor code of the handle's place seen in the view of its
//     face: corners 5 top left, 6 bottom left, 9 top right, 10 bottom right;
//     edge middles 17 top, 18 bottom, 20 left, 24 right;
//   cones: 64 +z, 65 -x, 66 +y, 67 -z, 68 +x, 69 -y;
//   faces: the projection code of the view facing them: 0 front (z max),
//     1 left (x min), 2 top (y max), 3 back (z min), 4 right (x max),
//     5 bottom (y min).
// Sizes in pixels are turned into model sizes with the view's saved GL state
// (pixels_to_world), so the shapes keep their pixel size at any zoom.
#ifndef QUIB_VIEW_SELECTION_BOX_H
#define QUIB_VIEW_SELECTION_BOX_H

#include "quib/vector.h"

class QBViewWin;

enum {
  BOX_HANDLE_TOP = 1,
  BOX_HANDLE_BOTTOM = 2,
  BOX_HANDLE_LEFT = 4,
  BOX_HANDLE_RIGHT = 8,
  BOX_HANDLE_SIDE = 16,
  BOX_CONE = 0x40,
};

// The box from max and min grown on every side by the smaller of the model
// sizes of boundbox_space pixels at the two corners.
void selection_box_enlarged(QBViewWin *view, const Point3 *max, const Point3 *min, Point3 *big_max,
                            Point3 *big_min);
// The enlarged box with handles and cones (frames without a drag preview).
void draw_selection_box_full(QBViewWin *view, Point3 *max, Point3 *min);
// The box's outline alone, not enlarged (frames with a drag preview; turned
// with a rotation preview).
void draw_selection_box_outline(QBViewWin *view, Point3 *max, Point3 *min);
// The cones (move and extrude tools, preference drag_cones or
// drag_cones_orth) and the handles (when the selection's handles are valid
// for the view's projection) of one face (0..5), or of all six (-1), on the
// box with corners max and min.
void draw_box_handles(QBViewWin *view, int face, Point3 *max, Point3 *min);
// The six faces of the box, filled and wound outwards, each under its name.
void draw_box_faces_named(QBViewWin *view, Point3 *max, Point3 *min);

#endif
