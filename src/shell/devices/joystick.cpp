// The Tcl command joystick::getpos, reading the Linux joystick device
// /dev/input/js<id>.
#include "shell/devices/joystick.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/joystick.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

// Whether any joystick device exists (the driver is loaded and has one).
static bool any_joystick_device() {
  // Called only after opening a device failed with ENOENT, to choose between the two messages for
  // a missing device. A directory that can't be opened counts as having no joystick.
  DIR *d = opendir("/dev/input");
  if (!d) return false;
  bool found = false;
  while (dirent *e = readdir(d))
    if (std::strncmp(e->d_name, "js", 2) == 0) found = true;
  closedir(d);
  return found;
}

// On failure `out` is left untouched and `error` points to a string literal, so the caller must
// not free it. On success `error` is not written.
int joystick_read_position(int id, JoystickPosition *out, const char **error) {
  if (id < 0 || id > 31) {
    *error = "The specified joystick device identifier is invalid";
    return 0;
  }
  // The range check above bounds the name: the longest, "/dev/input/js31", takes 15 characters and
  // the terminating null.
  char name[32];
  std::snprintf(name, sizeof name, "/dev/input/js%d", id);
  // O_NONBLOCK is what ends the read loop below: once the queued events are used up, read fails at
  // once instead of waiting for the stick to move.
  int fd = open(name, O_RDONLY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT)
      *error = any_joystick_device() ? "The specified joystick is not connected to the system."
                                     : "The joystick driver is not present";
    else
      *error = "Unknown error.";
    return 0;
  }
  // A fresh open replays the current state as initial events.
  int axes[3] = {0, 0, 0};
  unsigned buttons = 0;
  js_event e;
  while (read(fd, &e, sizeof e) == (ssize_t)sizeof e) {
    // Initial events carry the JS_EVENT_INIT bit on top of their type; masking it lets replayed
    // state and live changes share the same branches.
    int type = e.type & ~JS_EVENT_INIT;
    // Later events overwrite earlier ones, so the newest value wins. An axis the device lacks
    // stays 0 and is reported as the centre, 32768.
    if (type == JS_EVENT_AXIS && e.number < 3) axes[e.number] = e.value;
    // The bound keeps the shift within the 32 bits of the mask; higher buttons are ignored.
    if (type == JS_EVENT_BUTTON && e.number < 32) {
      if (e.value) buttons |= 1u << e.number;
      else buttons &= ~(1u << e.number);
    }
  }
  close(fd);
  // Positions in 0..65535 with the centre at 32768, as joystick scripts expect.
  out->x = axes[0] + 32768;
  out->y = axes[1] + 32768;
  out->z = axes[2] + 32768;
  out->buttons = buttons;
  return 1;
}

static int getpos_cmd(ClientData, Tcl_Interp *interp, int objc, Tcl_Obj *const objv[]) {
  if (objc != 2) {
    Tcl_WrongNumArgs(interp, 1, objv, "id");
    return TCL_ERROR;
  }
  int id = 0;
  if (Tcl_GetIntFromObj(interp, objv[1], &id) != TCL_OK) return TCL_ERROR;
  JoystickPosition p{};
  const char *error = nullptr;
  if (!joystick_read_position(id, &p, &error)) {
    Tcl_SetObjResult(interp, Tcl_NewStringObj(error, -1));
    return TCL_ERROR;
  }
  // The mask goes out as a wide integer because button 31 alone gives 2147483648, which a signed
  // 32-bit int would show as negative.
  Tcl_Obj *values[4] = {Tcl_NewIntObj(p.x), Tcl_NewIntObj(p.y), Tcl_NewIntObj(p.z),
                        Tcl_NewWideIntObj((Tcl_WideInt)p.buttons)};
  Tcl_SetObjResult(interp, Tcl_NewListObj(4, values));
  return TCL_OK;
}

void joystick_create_command(Tcl_Interp *interp) {
  Tcl_CreateObjCommand(interp, "joystick::getpos", getpos_cmd, nullptr, nullptr);
  Tcl_PkgProvide(interp, "Joystick", "1.0");
}
