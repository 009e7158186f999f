// Test helper for the end-to-end tests, loaded into the running program with
// Tcl's `load`: it reports what no command shows about a view, its mapping
// between model and window and the parts of the selection box under a
// window point, and the current draw mode, through the program's own
// functions.
#include <tcl.h>

#include <initializer_list>
#include <map>

#include "quib/draw_mode.h"
#include "quib/object.h"
#include "quib/render.h"
#include "quib/view.h"

// The pickers of the selection box (resolved from the program).
int check_side(int x, int y, QBViewWin *view, Point3 *out);
int check_handle(int x, int y, QBViewWin *view, Point3 *out);

namespace {

int fail(Tcl_Interp *interp, const char *text) {
  Tcl_SetObjResult(interp, Tcl_NewStringObj(text, -1));
  return TCL_ERROR;
}

// The view of the first word, or null with the error set.
QBViewWin *view_of(Tcl_Interp *interp, Tcl_Obj *word) {
  int id = 0;
  if (Tcl_GetIntFromObj(interp, word, &id) != TCL_OK) return nullptr;
  QBViewWin *v = qb_winid_to_view(id);
  if (!v) Tcl_SetObjResult(interp, Tcl_NewStringObj("no such view", -1));
  return v;
}

Tcl_Obj *int_list(std::initializer_list<int> values) {
  Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
  for (int v : values) Tcl_ListObjAppendElement(nullptr, list, Tcl_NewIntObj(v));
  return list;
}

// e2e_view_xy <view id> x y z: the window pixel of a model point.
int view_xy(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 5) return fail(interp, "usage: e2e_view_xy <view id> x y z");
  QBViewWin *v = view_of(interp, objv[1]);
  if (!v) return TCL_ERROR;
  double c[3];
  for (int i = 0; i < 3; i++)
    if (Tcl_GetDoubleFromObj(interp, objv[2 + i], &c[i]) != TCL_OK) return TCL_ERROR;
  Point3 p = {(float)c[0], (float)c[1], (float)c[2]};
  int x = 0, y = 0;
  if (!v->point2xy(&p, &x, &y)) return fail(interp, "no mapping for this projection");
  Tcl_SetObjResult(interp, int_list({x, y}));
  return TCL_OK;
}

// e2e_view_mapping <view id>: scale and pan (x y z) of the view.
int view_mapping(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 2) return fail(interp, "usage: e2e_view_mapping <view id>");
  QBViewWin *v = view_of(interp, objv[1]);
  if (!v) return TCL_ERROR;
  Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
  for (float f : {v->scale, v->pan.x, v->pan.y, v->pan.z})
    Tcl_ListObjAppendElement(interp, list, Tcl_NewDoubleObj(f));
  Tcl_SetObjResult(interp, list);
  return TCL_OK;
}

// e2e_box_pick <view id> x y: the handle and the face of the selection box
// under the window point (-1 for none).
int box_pick(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 4) return fail(interp, "usage: e2e_box_pick <view id> x y");
  QBViewWin *v = view_of(interp, objv[1]);
  if (!v) return TCL_ERROR;
  int x = 0, y = 0;
  if (Tcl_GetIntFromObj(interp, objv[2], &x) != TCL_OK || Tcl_GetIntFromObj(interp, objv[3], &y) != TCL_OK)
    return TCL_ERROR;
  Point3 out;
  const int handle = check_handle(x, y, v, &out);
  const int face = check_side(x, y, v, &out);
  Tcl_SetObjResult(interp, int_list({handle, face}));
  return TCL_OK;
}

// e2e_draw_mode: the draw-mode variable and the manip type.
int draw_mode_now(ClientData, Tcl_Interp *interp, int, Tcl_Obj *const[]) {
  Tcl_SetObjResult(interp, int_list({draw_mode, manip_type}));
  return TCL_OK;
}

// Passes over the whole scene drawn by each view (by view id) since the
// count was last cleared: the world's tree is drawn a fixed number of times
// per picture, so the count per view over that of one redraw is the number
// of pictures drawn.
std::map<int, int> scene_passes;

void count_pass(QBObject *object, int pass, QBViewWin *view, int) {
  if (pass == 1 && view && object == qb_get_world()) scene_passes[view->id]++;
}

// e2e_scene_passes: {view id, passes} pairs since the last call, which
// clears them (the first call starts the count).
int scene_pass_counts(ClientData, Tcl_Interp *interp, int, Tcl_Obj *const[]) {
  qb_set_pre_render_object_callback(count_pass);
  Tcl_Obj *list = Tcl_NewListObj(0, nullptr);
  for (const auto &[id, n] : scene_passes) {
    Tcl_ListObjAppendElement(interp, list, Tcl_NewIntObj(id));
    Tcl_ListObjAppendElement(interp, list, Tcl_NewIntObj(n));
  }
  scene_passes.clear();
  Tcl_SetObjResult(interp, list);
  return TCL_OK;
}

// e2e_lit_sides ?mode?: how the filled arrays are lit while two-sided
// lighting is on (render_cull_lit_one_sided), set when given; returns the
// mode before.
int lit_sides(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc > 2) return fail(interp, "usage: e2e_lit_sides ?mode?");
  const int before = render_cull_lit_one_sided;
  if (objc == 2) {
    int mode = 0;
    if (Tcl_GetIntFromObj(interp, objv[1], &mode) != TCL_OK) return TCL_ERROR;
    render_cull_lit_one_sided = mode;
  }
  Tcl_SetObjResult(interp, Tcl_NewIntObj(before));
  return TCL_OK;
}

}  // namespace

extern "C" int Viewprobe_Init(Tcl_Interp *interp) {
  Tcl_CreateObjCommand(interp, "e2e_view_xy", view_xy, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "e2e_view_mapping", view_mapping, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "e2e_box_pick", box_pick, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "e2e_draw_mode", draw_mode_now, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "e2e_scene_passes", scene_pass_counts, nullptr, nullptr);
  Tcl_CreateObjCommand(interp, "e2e_lit_sides", lit_sides, nullptr, nullptr);
  return TCL_OK;
}
