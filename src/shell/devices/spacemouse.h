// The 3D mouse (through the spacenavd daemon and libspnav), when present.
#ifndef QUIB_SHELL_SPACEMOUSE_H
#define QUIB_SHELL_SPACEMOUSE_H

// One motion of the device: translation TX, TY, TZ and rotation RX, RY, RZ.
struct SpaceMouseMotion {
  int tx, ty, tz, rx, ry, rz;
};

// Opens the device once; without the daemon or a device the program goes on
// without one (a debug line says so). Events then arrive through Tk's loop.
void spacemouse_open(void);
// 1 while a device is open.
int spacemouse_is_open(void);
// Applies one motion to the current view (values below 4 in magnitude count
// as 0; an all-zero motion or no current view does nothing).
void spacemouse_motion(const SpaceMouseMotion *event);
// The motion as floats with the dead zone applied; 0 when all are zero.
int spacemouse_filter(const SpaceMouseMotion *event, float out[6]);

#endif
