// A view's first frame is preceded by one frame of a small selected scene
// drawn into its back buffer and never shown.
//
// The software GL builds machine code for each kind of drawing the first
// time a context draws it (a shaded object, its outlines and vertex dots,
// the selection box's lines, cones and handles) and keeps that code with
// the context for the rest of the run: about 7 MB over the four views.
// Drawn at start-up, this is paid once, before any scene is there.
// Otherwise it came in the middle of the first large load, after that
// load's peak, so every later load of the same scene peaked higher; and the
// first load waited for the code to be built.
//
// What the GL keeps from the batches of a large scene (a few MB, see
// draw_pieces.cpp) is left to the first such scene: drawing a grid of two
// batches here took 3-4 MB more at start-up and raised the peaks of later
// loads by 3 MB.
#include <GL/gl.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "model/world.h"
#include "quib/hierarchy.h"
#include "quib/object.h"
#include "quib/primitives.h"
#include "quib/render.h"
#include "quib/selection.h"
#include "quib/vertex.h"
#include "quib/view.h"
#include "view/render_internal.h"
#include "view/view_internal.h"

namespace {

std::vector<QBViewWin *> warmed;

// While it lives, a world holding only two selected unit cubes, one of
// one-sided and one of two-sided surfaces (their outlines are drawn
// different ways), stands in for the scene and its selection, and the
// plug-ins' render hooks are off; going, it puts all of it back as it was
// and frees the stand-in, also when the drawing throws.
class StandInScene {
 public:
  StandInScene() : kept(*qb_get_selection()), hierarchy_was_changed(hier_has_changed() != 0) {
    scene = new_world();
    if (!scene) return;
    for (int twosided = 0; twosided < 2; twosided++) {
      QBObject *cube = create_regular_cube();
      if (!cube) continue;
      for (listitem *l = cube->geom.surfacelist; l; l = l->next) surface_set_twosided((Surface *)l->data, twosided);
      cube->flags |= OBJECT_SELECTED;
      object_add_child(scene, cube);
    }
    QBSelection *selection = qb_get_selection();
    selection->numvert = selection->numsurface = 0;
    selection->numobjects = 2;
    selection->max = Point3{0.5f, 0.5f, 0.5f};
    selection->min = Point3{-0.5f, -0.5f, -0.5f};
    selection->centre = Point3{0, 0, 0};
    selection->size = Point3{1, 1, 1};
    selection->valid = 1;
    // Plug-ins watching the drawing of objects see only the scene's.
    pre = pre_render_object_callback;
    draw = render_object_callback;
    post = post_render_object_callback;
    pre_render_object_callback = nullptr;
    render_object_callback = nullptr;
    post_render_object_callback = nullptr;
    live = world_swap(scene);
  }
  StandInScene(const StandInScene &) = delete;
  StandInScene &operator=(const StandInScene &) = delete;
  ~StandInScene() {
    if (!scene) return;
    world_swap(live);
    pre_render_object_callback = pre;
    render_object_callback = draw;
    post_render_object_callback = post;
    *qb_get_selection() = kept;
    object_free(scene);
    if (!hierarchy_was_changed) hier_reset_changed_flag();
  }
  bool ready() const { return scene != nullptr; }

 private:
  QBWorld *scene = nullptr;
  QBWorld *live = nullptr;
  const QBSelection kept;
  const bool hierarchy_was_changed;
  pre_render_object_func pre = nullptr;
  render_object_func draw = nullptr;
  post_render_object_func post = nullptr;
};

}  // namespace

void view_with_stand_in_scene(const std::function<void()> &draw) {
  StandInScene stand_in;
  if (stand_in.ready()) draw();
}

namespace {

// One frame of `view` with the stand-in scene.
void draw_warm_up_frame(QBViewWin *view) {
  view_with_stand_in_scene([view] {
    view->redraw_noswap();
    // The driver draws on threads of its own: what they take is taken now.
    glFinish();
  });
}

}  // namespace

void view_warm_up(QBViewWin *view) {
  if (std::find(warmed.begin(), warmed.end(), view) != warmed.end()) return;
  if (!view->is_mapped() || view_render_mode != GL_RENDER || render_colour_picking) return;
  warmed.push_back(view);
  draw_warm_up_frame(view);
}

void view_warm_up_forget(QBViewWin *view) {
  warmed.erase(std::remove(warmed.begin(), warmed.end(), view), warmed.end());
}
