// The drawing state the passes share, the plug-in render callbacks, the
// wireframe switch around drags, the drag previews and the drawn position
// of a vertex.
#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "quib/normals.h"
#include "quib/object.h"
#include "quib/pref_values.h"
#include "quib/render.h"
#include "quib/selection.h"
#include "quib/subdivision.h"
#include "quib/vertex.h"
#include "quib/view.h"
#include "view/render_internal.h"

// Holds the flags and the preview transform shared by the drawing code, and runs the redraws that
// show a drag before the mesh is changed. The three preview functions fill render_preview and end
// in preview_redraw, which raises render_drag_preview for one redraw and then clears it. During
// that redraw, vertex_draw_position adds pending offsets in surface and vertex mode, while
// render_push_preview puts the transform on the matrix for a selected object. The stored x, y and
// z of the vertices are not written here.
int render_colour_picking = 0;
int render_orthographic = 0;
int render_drag_preview = 0;
int render_material_cache = -1;
int render_cull_lit_one_sided = 1;
PreviewTransform render_preview = {};
unsigned render_preview_serial = 0;

render_object_func render_object_callback = nullptr;
pre_render_object_func pre_render_object_callback = nullptr;
post_render_object_func post_render_object_callback = nullptr;

void qb_set_render_object_callback(render_object_func f) { render_object_callback = f; }
void qb_set_pre_render_object_callback(pre_render_object_func f) { pre_render_object_callback = f; }
void qb_set_post_render_object_callback(post_render_object_func f) { post_render_object_callback = f; }

void opengl_push_matrix(void) { glPushMatrix(); }
void opengl_pop_matrix(void) { glPopMatrix(); }

int window_preview_subdivided_objects(QBViewWin *view) {
  return view->projection == QB_PROJ_3D ? prefs_preview_subdivisions_3d
                                        : prefs_preview_subdivisions_orth;
}

// ---------------------------------------------------------------- drags

namespace {

struct SavedPrefs {
  int view3dmode, view3dtextures, filled_orth;
};

// Returns the three values as they were before the switch; restore needs them even when just one
// of the two preferences is on.
SavedPrefs switch_to_wireframe() {
  SavedPrefs saved = {prefs_view3dmode, prefs_view3dtextures, prefs_filled_orth};
  if (prefs_wireframe_move) {
    prefs_view3dmode = 1;
    prefs_view3dtextures = 0;
  }
  if (prefs_move_wireframe_orth) prefs_filled_orth = 0;
  return saved;
}

void restore(const SavedPrefs &saved) {
  // Tests the same preferences as the switch did, so a setting that was not switched keeps its
  // present value. The preferences must therefore not change between the two calls.
  if (prefs_wireframe_move) {
    prefs_view3dmode = saved.view3dmode;
    prefs_view3dtextures = saved.view3dtextures;
  }
  if (prefs_move_wireframe_orth) prefs_filled_orth = saved.filled_orth;
}

// A single slot, so push and pop do not nest: a second push would save the wireframe values over
// the user's.
SavedPrefs interactive_saved;

// The caller sets render_preview first. Its kind goes back to PREVIEW_NONE at the end, so each
// drag step has to fill it again.
void preview_redraw() {
  render_drag_preview = 1;
  render_preview_serial++;
  SavedPrefs saved = switch_to_wireframe();
  redraw_all();
  restore(saved);
  render_drag_preview = 0;
  render_preview.kind = PREVIEW_NONE;
}

// Whether a vertex moves with the drag of the current select mode.
bool takes_part(const Vertex *v, int mode) {
  return mode == SELECT_MODE_VERTEX ? (v->flags & VERTEX_SELECTED) != 0
                                    : (v->flags & VERTEX_MARKED) != 0;
}

template <typename F>
void each_object(QBObject *o, F f) {
  f(o);
  for (listitem *l = o->children; l; l = l->next) each_object((QBObject *)l->data, f);
}

}  // namespace

void push_interactive(void) { interactive_saved = switch_to_wireframe(); }
void pop_interactive(void) { restore(interactive_saved); }

int render_preview_moves_vertices(void) {
  int mode = qb_get_select_mode();
  return render_drag_preview && render_preview.kind != PREVIEW_NONE &&
         (mode == SELECT_MODE_SURFACE || mode == SELECT_MODE_VERTEX);
}

// Stops at the first vertex that takes part; an object without vertices gives 0.
int render_preview_moves_object(QBObject *object) {
  if (!render_preview_moves_vertices()) return 0;
  const int mode = qb_get_select_mode();
  for (listitem *l = object->geom.vertexlist; l; l = l->next)
    if (takes_part((Vertex *)l->data, mode)) return 1;
  return 0;
}

void preview_translate(Point3 *offset) {
  render_preview.kind = PREVIEW_TRANSLATE;
  render_preview.offset = *offset;
  preview_redraw();
}

void preview_rotate(Point3 *centre, float angle, Point3 *axis) {
  render_preview.kind = PREVIEW_ROTATE;
  render_preview.centre = *centre;
  render_preview.angle = angle;
  render_preview.axis = *axis;
  preview_redraw();
}

void preview_scale(QBViewWin *view, Point3 *old_min, Point3 *old_max, Point3 *new_min,
                   Point3 *new_max) {
  (void)view;
  // A flat side has no size to divide by, so the new size itself becomes the factor: 2 to 6 gives
  // 3, 0 to 5 gives 5.
  auto ratio = [](float old_size, float new_size) {
    return old_size == 0 ? new_size : new_size / old_size;
  };
  PreviewTransform &p = render_preview;
  p.kind = PREVIEW_SCALE;
  p.old_centre = {(old_min->x + old_max->x) / 2, (old_min->y + old_max->y) / 2,
                  (old_min->z + old_max->z) / 2};
  p.new_centre = {(new_min->x + new_max->x) / 2, (new_min->y + new_max->y) / 2,
                  (new_min->z + new_max->z) / 2};
  // Sizes are absolute, so a new box whose corners have crossed over does not mirror the shape.
  p.ratio = {ratio(std::fabs(old_max->x - old_min->x), std::fabs(new_max->x - new_min->x)),
             ratio(std::fabs(old_max->y - old_min->y), std::fabs(new_max->y - new_min->y)),
             ratio(std::fabs(old_max->z - old_min->z), std::fabs(new_max->z - new_min->z))};
  const int mode = qb_get_select_mode();
  const bool per_vertex = mode == SELECT_MODE_SURFACE || mode == SELECT_MODE_VERTEX;
  QBObject *world = qb_get_world();
  std::vector<QBObject *> subdivided;  // copies that follow the offsets
  if (per_vertex && world) {
    each_object(world, [&](QBObject *o) {
      bool moved = false;
      for (listitem *l = o->geom.vertexlist; l; l = l->next) {
        Vertex *v = (Vertex *)l->data;
        if (!takes_part(v, mode)) {
          // Clears what an earlier step may have left, since the loop visits vertices whether or
          // not they move.
          v->pending = {0, 0, 0};
          continue;
        }
        // With x from 0..2 to 0..6, the centres are 1 and 3 and the ratio is 3. A vertex at x = 2
        // gets (2 - 1) * 3 + 3 - 2 = 4 and is drawn at 6.
        v->pending = {(v->x - p.old_centre.x) * p.ratio.x + p.new_centre.x - v->x,
                      (v->y - p.old_centre.y) * p.ratio.y + p.new_centre.y - v->y,
                      (v->z - p.old_centre.z) * p.ratio.z + p.new_centre.z - v->z};
        v->flags |= VERTEX_NORMALS_DIRTY;
        moved = true;
      }
      if (!moved) return;
      o->update_normals();
      if (o->is_subdivided()) {
        qb_object_refresh_subdivision(o);
        subdivided.push_back(o);
      }
    });
  }
  preview_redraw();
  if (world)
    each_object(world, [](QBObject *o) {
      // The offsets must last through the redraw above and be zero before the copies are refreshed
      // below.
      for (listitem *l = o->geom.vertexlist; l; l = l->next) ((Vertex *)l->data)->pending = {0, 0, 0};
    });
  // The copies were placed for the preview: back where the mesh is.
  for (QBObject *o : subdivided) qb_object_refresh_subdivision(o);
}

// ---------------------------------------------------------------- positions

void vertex_draw_position(Vertex *vertex, Point3 *out) {
  if (render_preview_moves_vertices() && takes_part(vertex, qb_get_select_mode())) {
    *out = {vertex->x + vertex->pending.x, vertex->y + vertex->pending.y,
            vertex->z + vertex->pending.z};
    return;
  }
  // Joints carry no deformation matrices yet: a bound vertex is drawn
  // where it is stored.
  *out = {vertex->x, vertex->y, vertex->z};
}

// Pushes a matrix even for PREVIEW_NONE, so each call needs one pop, and leaves GL_MODELVIEW as
// the current matrix mode.
void render_push_preview_transform(void) {
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  const PreviewTransform &p = render_preview;
  switch (p.kind) {
    case PREVIEW_TRANSLATE:
      glTranslatef(p.offset.x, p.offset.y, p.offset.z);
      break;
    case PREVIEW_SCALE:
      // OpenGL applies the last call to a point first: off the old centre, scale, then out to the
      // new centre, the same sum as the pending offsets in preview_scale.
      glTranslatef(p.new_centre.x, p.new_centre.y, p.new_centre.z);
      glScalef(p.ratio.x, p.ratio.y, p.ratio.z);
      glTranslatef(-p.old_centre.x, -p.old_centre.y, -p.old_centre.z);
      break;
    case PREVIEW_ROTATE:
      glTranslatef(p.centre.x, p.centre.y, p.centre.z);
      glRotatef(p.angle, p.axis.x, p.axis.y, p.axis.z);
      glTranslatef(-p.centre.x, -p.centre.y, -p.centre.z);
      break;
    case PREVIEW_NONE:
      break;
  }
}

// The result goes to render_pop_preview, which pops just when a matrix was pushed here.
bool render_push_preview(QBObject *object) {
  if (!render_drag_preview || !(object->flags & OBJECT_SELECTED)) return false;
  render_push_preview_transform();
  return true;
}

void render_pop_preview(bool pushed) {
  if (!pushed) return;
  // Set again because drawing in between may have selected another matrix stack.
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}
