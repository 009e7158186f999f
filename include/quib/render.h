/* Scene drawing: the passes that draw the object tree into a view's frame,
 * the hooks through which plug-ins take part, the drag previews that show
 * the selection moving before an edit is committed, and the drawing state
 * the passes share.
 *
 * Everything here draws into the GL context that is current (a view makes
 * its own current before its frame) and is valid only during one redraw. */
#ifndef QUIB_RENDER_H
#define QUIB_RENDER_H

#include "quib/vector.h"

class QBObject;
class QBViewWin;
struct Vertex;

/* What a plug-in's render-object callback receives. */
struct render_object_t {
  QBObject *object;        /* the object about to be drawn */
  int selected;            /* 1 when the object's selected flag is set */
  int filled;              /* 1 for filled, lit surfaces; 0 for wireframe */
  int subdivision_preview; /* the view kind's subdivision-preview preference */
};

/* Asked before the built-in drawing of each visible, unlocked object of the
 * main pass; returning 0 skips that drawing (children are still visited). */
typedef int (*render_object_func)(render_object_t *info);
/* Before an object and its children are drawn; pass 1 main, 0 overlays
 * (filled is 0 in the overlay pass). */
typedef void (*pre_render_object_func)(QBObject *object, int pass, QBViewWin *view, int filled);
/* After an object and its children were drawn. */
typedef void (*post_render_object_func)(QBObject *object, int pass);

/* Set (null clears) the one callback of each kind; the new one replaces the old. */
void qb_set_render_object_callback(render_object_func f);
void qb_set_pre_render_object_callback(pre_render_object_func f);
void qb_set_post_render_object_callback(post_render_object_func f);

/* glPushMatrix / glPopMatrix of the current matrix. */
void opengl_push_matrix(void);
void opengl_pop_matrix(void);
/* preview_subdivisions_3d for the 3D view, else preview_subdivisions_orth. */
int window_preview_subdivided_objects(QBViewWin *view);

/* Around a mouse drag: wireframe_move makes the 3D view wireframe and
 * untextured, move_wireframe_orth makes the orthographic views unfilled;
 * pop_interactive puts the saved values back. */
void push_interactive(void);
void pop_interactive(void);
/* Redraw every view with the selection drawn moved, rotated (degrees about
 * the axis through the centre) or scaled from the old box to the new one;
 * nothing is changed in the scene. */
void preview_translate(Point3 *offset);
void preview_rotate(Point3 *centre, float angle, Point3 *axis);
void preview_scale(QBViewWin *view, Point3 *old_min, Point3 *old_max, Point3 *new_min,
                   Point3 *new_max);

/* Where a vertex is drawn: its position, or position plus pending offset
 * while a drag preview moves it (surface or vertex select mode). */
void vertex_draw_position(Vertex *vertex, Point3 *out);

/* The scene pass and the two walks of the object tree (the frames call them). */
void render_scene(QBViewWin *view, int filled);
void render_object_tree(QBObject *object, int selected, QBViewWin *view, int filled);
void render_object_overlays(QBObject *object, int selected, QBViewWin *view);

/* Drawing state shared by the passes. */
extern int render_colour_picking;  /* 1 while picking draws names as colours */
extern int render_orthographic;    /* 1 while an orthographic frame is drawn */
extern int render_drag_preview;    /* 1 while a preview redraw runs */
extern int render_material_cache;  /* palette index set last, -1 none */
/* How the filled arrays are lit while two-sided lighting is on: 1 (the
   usual) one-sided for runs whose back faces are culled, which gives the
   same picture for less work; 0 two-sided for every run; 2 one-sided for
   every run. Tests compare the pictures of the three. */
extern int render_cull_lit_one_sided;

#endif
