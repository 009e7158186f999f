// The benchmarks' view and grid scenes.
#include "bench_view.h"

#include <tcl.h>
#include <tk.h>
#include <togl.h>

#include <cstdlib>
#include <map>
#include <string>

#include "bench_keep.h"
#include "bench_scene.h"
#include "quib/hierarchy.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/vertex.h"
#include "quib/view.h"
#include "shell/tcl_bridge.h"

QBViewWin *bench_view() {
  static QBViewWin *view = []() -> QBViewWin * {
    if (!std::getenv("DISPLAY")) return nullptr;
    Tcl_FindExecutable(nullptr);
    Tcl_Interp *interp = Tcl_CreateInterp();
    if (Tcl_Init(interp) != TCL_OK || Tk_Init(interp) != TCL_OK) return nullptr;
    if (Togl_Init(interp) != TCL_OK) return nullptr;
    tcl_bridge_attach(interp);
    // The interface scripts are not loaded: the procedures the program
    // calls into them (status line, progress bar, undo labels, the state of
    // menus and tool bars) do nothing here, and a message box goes to the
    // console as it does without a display.
    Tcl_Eval(interp,
             "foreach p {display_message set_progress_bar set_undo_string set_redo_string sync_ui "
             "set_select_mode_ui set_draw_mode_ui update_savefile_name watch_texture} { proc $p args {} }\n"
             "proc qb_message_box {title text} { puts stderr \"Quib Message: $text\" }");
    bench_scene_once();
    if (Tcl_Eval(interp,
                 "togl .v -width 640 -height 480 -rgba true -double true -depth true; "
                 "pack .v; update") != TCL_OK)
      return nullptr;
    QBViewWin *v = make_tcl_window(".v", 0, QB_PROJ_3D);
    Tcl_Eval(interp, "update");
    // The size the widget's display callback would store.
    if (v) v->get_size(&v->width, &v->height);
    return v;
  }();
  return view;
}

QBViewWin *bench_view_or_skip(benchmark::State &state) {
  QBViewWin *view = bench_view();
  if (!view) state.SkipWithError("needs an X display with GLX (run under xvfb-run)");
  return view;
}

Grid make_grid(long count) {
  Grid g;
  g.cols = count >= 1000000 ? 1000 : 250;
  g.rows = (int)(count / 2 / g.cols);
  auto at = [&](int r, int c, float *p) {
    p[0] = -2.0f + 4.0f * (float)c / (float)g.cols;
    p[1] = -2.0f + 4.0f * (float)r / (float)g.rows;
    p[2] = 0;
  };
  g.triangles.reserve((size_t)count * 9);
  for (int r = 0; r < g.rows; r++)
    for (int c = 0; c < g.cols; c++) {
      float a[3], b[3], d[3], e[3];
      at(r, c, a), at(r, c + 1, b), at(r + 1, c + 1, d), at(r + 1, c, e);
      for (const float *p : {a, b, d, a, d, e}) g.triangles.insert(g.triangles.end(), p, p + 3);
    }
  return g;
}

namespace {

// The scene shown last. Other benchmarks replace the world or delete what is
// in it: it is still ours only while it is a child of the world (its name
// tells it from a new object made at the same address).
QBObject *shown = nullptr;
long shown_count = 0;

bool shown_alive() {
  if (!shown || !qb_get_world()) return false;
  const std::string name = "bench scene " + std::to_string(shown_count);
  for (listitem *l = qb_get_world()->children; l; l = l->next) {
    const char *n = l->data == shown ? qb_object_get_name(shown) : nullptr;
    if (n && name == n) return true;
  }
  return false;
}

void release_shown() {
  if (shown_alive()) {
    object_remove_child(qb_get_world(), shown);
    object_delete(shown);
  }
  shown = nullptr;
}

}  // namespace

// One size is kept at a time (bench_keep.h): asking for another frees it.
void scene_of(long count) {
  bench_keep(release_shown);
  if (shown_alive() && shown_count == count) return;
  release_shown();
  const std::string name = "bench scene " + std::to_string(count);
  Grid g = make_grid(count);
  QBObject *object = qb_new_object();
  std::vector<Vertex *> grid((size_t)(g.rows + 1) * (g.cols + 1));
  listitem *tail = nullptr;
  for (int r = 0; r <= g.rows; r++)
    for (int c = 0; c <= g.cols; c++) {
      Vertex *v = new_vertex_set(-2.0f + 4.0f * (float)c / (float)g.cols,
                                 -2.0f + 4.0f * (float)r / (float)g.rows, 0);
      grid[(size_t)r * (g.cols + 1) + c] = v;
      tail = qb_object_add_vertex_fast(object, v, tail);
    }
  listitem *stail = nullptr;
  for (int r = 0; r < g.rows; r++)
    for (int c = 0; c < g.cols; c++) {
      Vertex *a = grid[(size_t)r * (g.cols + 1) + c], *b = grid[(size_t)r * (g.cols + 1) + c + 1];
      Vertex *d = grid[(size_t)(r + 1) * (g.cols + 1) + c + 1];
      Vertex *e = grid[(size_t)(r + 1) * (g.cols + 1) + c];
      Surface *s1 = new_surface(), *s2 = new_surface();
      surface_add_tri_refs(s1, a, b, d);
      surface_add_tri_refs(s2, a, d, e);
      stail = object_add_surface_fast(object, s1, stail);
      stail = object_add_surface_fast(object, s2, stail);
    }
  object_calc_normals_force(object);
  qb_object_set_name(object, name.c_str());
  object_add_child(qb_get_world(), object);
  shown = object;
  shown_count = count;
}

