// Drawing state shared between the drawing modules of the views and not
// exported: the kind and values of the drag preview.
#ifndef QUIB_VIEW_RENDER_INTERNAL_H
#define QUIB_VIEW_RENDER_INTERNAL_H

#include "quib/vector.h"

class QBObject;

enum PreviewKind { PREVIEW_NONE = 0, PREVIEW_TRANSLATE, PREVIEW_ROTATE, PREVIEW_SCALE };

struct PreviewTransform {
  PreviewKind kind;
  Point3 offset;                 // translate
  Point3 centre, axis;           // rotate
  float angle;                   // rotate, degrees
  Point3 old_centre, new_centre; // scale
  Point3 ratio;                  // scale, per axis
};

extern PreviewTransform render_preview;

// The plug-ins' render callbacks (null when unset).
#include "quib/render.h"
extern render_object_func render_object_callback;
extern pre_render_object_func pre_render_object_callback;
extern post_render_object_func post_render_object_callback;

// Pushes the modelview with the preview transform of a selected object
// while a preview redraw runs; false (nothing pushed) otherwise.
bool render_push_preview(QBObject *object);
void render_pop_preview(bool pushed);
// The modelview push of a preview: a plain push without a preview kind.
void render_push_preview_transform(void);
// 1 when the preview moves single vertices (surface or vertex select mode).
int render_preview_moves_vertices(void);
// 1 when it moves a vertex of the object's list.
int render_preview_moves_object(QBObject *object);
// The arrays to draw a polygon object from, or null to draw it surface by
// surface (see object_draw.cpp).
struct QBDrawCache;
QBDrawCache *render_object_arrays(QBObject *object, bool textured, bool is_copy);
// Counts the preview redraws: the views of one step share its number.
extern unsigned render_preview_serial;

// The one-pixel checkerboard polygon stipple (rows of 0xAA and 0x55 bytes
// in turn) of selected surfaces and hidden parts of the selection box.
const unsigned char *render_checkerboard(void);
// The subdivided copy shown in place of the object in this view, or null.
class QBViewWin;
QBObject *render_shown_copy(QBObject *object, QBViewWin *view);
// The centre marker of an object (three lines of object_centre_size pixels
// each way) when the select mode shows it: group mode for groups and
// children of the world, object mode for polygon objects.
void draw_object_centre_marker(QBObject *object, QBViewWin *view);

#endif
