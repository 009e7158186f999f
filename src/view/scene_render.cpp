// The scene pass of a frame: the selected surfaces and vertices, then the
// object tree walked twice, once for the objects (main pass) and once for
// their editing overlays, and again mirrored when real-time mirroring is on.
#include <GL/gl.h>

#include "quib/draw_object.h"
#include "quib/object.h"
#include "quib/picking.h"
#include "quib/pref_values.h"
#include "quib/render.h"
#include "quib/selection.h"
#include "quib/view.h"
#include "quib/winglue.h"
#include "view/render_internal.h"

static bool is_selected(const QBObject *o) { return (o->flags & OBJECT_SELECTED) != 0; }

// Draws an object and then its children within the same preview transform. `selected` is handed
// down unchanged and matters only for hidden objects in a 3D view; visible ones go by their own
// flag. The callbacks get 1 here and 0 in the overlay pass.
void render_object_tree(QBObject *object, int selected, QBViewWin *view, int filled) {
  if (pre_render_object_callback) pre_render_object_callback(object, 1, view, filled);
  const bool pushed = render_push_preview(object);
  // A light is not drawn in this pass, but its children still are.
  if (object->type != OBJECT_TYPE_LIGHT) {
    const bool visible = (object->flags & OBJECT_VISIBLE) != 0;
    const bool locked = (object->flags & OBJECT_LOCKED) != 0;
    if (visible && !locked) {
      int draw = 1;
      if (render_object_callback) {
        render_object_t info = {object, is_selected(object) ? 1 : 0, filled,
                                window_preview_subdivided_objects(view)};
        // A plug-in that returns 0 suppresses the normal drawing of this object only; its children
        // are still visited.
        draw = render_object_callback(&info);
      }
      if (draw) draw_one_object(object, is_selected(object) ? 1 : 0, view, filled);
    } else if (view->is_2d()) {
      if (locked) draw_locked_object(view, object);
    } else if (locked) {
      if (prefs_show_locked_3d) draw_locked_object(view, object);
    } else if (prefs_show_hidden_3d) {
      draw_one_object(object, selected, view, filled);
    }
  }
  for (listitem *l = object->children; l; l = l->next)
    render_object_tree((QBObject *)l->data, selected, view, filled);
  // Popped after the children so that they move with their parent, and given the push's own result
  // so that the matrix stack stays balanced.
  render_pop_preview(pushed);
  if (post_render_object_callback) post_render_object_callback(object, 1);
}

void render_object_overlays(QBObject *object, int selected, QBViewWin *view) {
  if (pre_render_object_callback) pre_render_object_callback(object, 0, view, 0);
  const bool pushed = render_push_preview(object);
  // The parts of a selected group count as selected.
  if (!selected) selected = is_selected(object) ? 1 : 0;
  // Hidden and locked objects get no overlay of their own, yet the walk goes on into their
  // children.
  if ((object->flags & OBJECT_VISIBLE) && !(object->flags & OBJECT_LOCKED))
    draw_object_overlay(object, selected, view);
  for (listitem *l = object->children; l; l = l->next)
    render_object_overlays((QBObject *)l->data, selected, view);
  render_pop_preview(pushed);
  if (post_render_object_callback) post_render_object_callback(object, 0);
}

// Lighting, then the main and overlay passes (or the pick pass).
static void object_passes(QBViewWin *view, int filled, bool offset) {
  const bool picking = view_render_mode == GL_SELECT;
  // Picking needs only names and depths, so lighting stays off for it.
  gl_set_lighting(filled && !picking);
  glEnable(GL_DEPTH_TEST);
  QBObject *world = qb_get_world();
  if (!world) return;
  if (picking) {
    glPointSize((float)prefs_vert_size);
    glLineWidth(1);
    // Picking has its own tree walk and returns before the main and overlay passes.
    render_pick_tree(world, view);
    glPointSize(1);
    return;
  }
  if (offset) {
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes filled polygons slightly back in depth, so that lines and points lying on the same
    // surface are not hidden by them.
    glPolygonOffset(1, 1);
  }
  render_object_tree(world, 0, view, filled);
  glDisable(GL_POLYGON_OFFSET_FILL);
  if (view->showeditable) {
    gl_set_lighting(0);
    render_object_overlays(world, 0, view);
  }
}

void render_scene(QBViewWin *view, int filled) {
  const bool picking = view_render_mode == GL_SELECT;
  glShadeModel(GL_SMOOTH);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  gl_set_lighting(0);
  QBSelection *selection = qb_get_selection();
  QBObject *world = qb_get_world();
  // Selection highlights are left out while picking, so they cannot add hits.
  if (view->showeditable && !picking && selection->numsurface > 0) draw_selected_surfaces(view, 0);
  if (view->showeditable && !picking && selection->numvert > 0 && world) {
    gl_set_lighting(0);
    set_col(5);
    glPointSize((float)prefs_vert_size_selected);
    draw_selected_vertices(world);
    glPointSize(1);
  }
  object_passes(view, filled, prefs_polygon_offset && view->showeditable);

  if (prefs_realtime_mirror) {
    glMatrixMode(GL_MODELVIEW);
    // The same passes run again under a mirrored modelview: with mode 1 a point at x = 3 appears
    // at x = -3. This happens while picking too, so the mirrored half is covered by the pick pass.
    glPushMatrix();
    switch (prefs_realtime_mirror) {
      case 1: glScalef(-1, 1, 1); break;
      case 2: glScalef(1, -1, 1); break;
      case 3: glScalef(1, 1, -1); break;
      default: break;  // another value mirrors nothing but still draws
    }
    // Scaling one axis by -1 reverses the winding of every polygon; without this switch the front
    // and back sides would be swapped for culling and lighting.
    glFrontFace(GL_CW);
    object_passes(view, filled, prefs_polygon_offset != 0);
    // The mode is set again because the passes may have left another one current, and the pop must
    // hit the stack that was pushed.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glFrontFace(GL_CCW);
  }
}
