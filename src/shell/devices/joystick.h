// The joystick: its position from the Linux joystick device, and the Tcl
// command joystick::getpos.
#ifndef QUIB_SHELL_JOYSTICK_H
#define QUIB_SHELL_JOYSTICK_H

#include <tcl.h>

struct JoystickPosition {
  int x, y, z;        // 0..65535, centre 32768
  unsigned buttons;   // bit n: button n down
};

// Reads joystick `id` (/dev/input/js<id>). 0 with one of the fixed error
// texts: no device at all, a bad id, that device missing, anything else.
int joystick_read_position(int id, JoystickPosition *out, const char **error);
// Creates joystick::getpos (package Joystick 1.0).
void joystick_create_command(Tcl_Interp *interp);

#endif
