// Test helper for the end-to-end tests, loaded into the running program with
// Tcl's `load`: it reports what no command shows, the texture coordinates of
// an object's corners, through the program's exported interface.
#include <tcl.h>

#include <cstdint>

#include "quib/entity.h"
#include "quib/object.h"
#include "quib/vertex.h"

namespace {

// e2e_corner_uvs <object handle>: one {x y z u v} list per corner, surface
// by surface in list order; an error for a handle that is not a live object.
int corner_uvs(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  Tcl_WideInt handle = 0;
  if (objc != 2 || Tcl_GetWideIntFromObj(interp, objv[1], &handle) != TCL_OK) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj("usage: e2e_corner_uvs <object handle>", -1));
    return TCL_ERROR;
  }
  void *address = reinterpret_cast<void *>(static_cast<intptr_t>(handle));
  if (!qb_entity_exists(address) || !object_exists(static_cast<QBObject *>(address))) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj("not an object of the scene", -1));
    return TCL_ERROR;
  }
  QBObject *object = static_cast<QBObject *>(address);
  Tcl_Obj *result = Tcl_NewListObj(0, nullptr);
  for (listitem *l = qb_object_get_surfacelist(object); l; l = l->next)
    for (listitem *c = static_cast<Surface *>(l->data)->svlist; c; c = c->next) {
      const SVertex *corner = static_cast<SVertex *>(c->data);
      Tcl_Obj *values[5] = {Tcl_NewDoubleObj(corner->vertex->x), Tcl_NewDoubleObj(corner->vertex->y),
                            Tcl_NewDoubleObj(corner->vertex->z), Tcl_NewDoubleObj(corner->u),
                            Tcl_NewDoubleObj(corner->v)};
      Tcl_ListObjAppendElement(interp, result, Tcl_NewListObj(5, values));
    }
  Tcl_SetObjResult(interp, result);
  return TCL_OK;
}

}  // namespace

extern "C" int Uvprobe_Init(Tcl_Interp *interp) {
  Tcl_CreateObjCommand(interp, "e2e_corner_uvs", corner_uvs, nullptr, nullptr);
  return TCL_OK;
}
