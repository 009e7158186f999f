// The flat mapper's three texture-coordinate tools over the whole surfaces
// of the selection. Each records the coordinates first as one undoable
// step; each does nothing when no whole surface is selected.
#ifndef FLATMAPPER_TOOLS_H
#define FLATMAPPER_TOOLS_H

struct Surface;

// How the tools reach the texture-coordinate editor: a Tcl script
// ("quib uv_redisplay", "quib uv_move_relative 0 0 "). The default runs
// it; tests put a recorder in its place.
extern void (*flatmapper_script)(const char *script);

// "Planar map by material": each material's surfaces projected along their
// mean facing axis, laid side by side in a grid of unit cells, then fitted.
void zalflatmapper_planarmapbymaterial(void);
// "Fit to uv map": the coordinates scaled (proportions kept) and centred
// into the unit square.
void zalflatmapper_fituvtomap(void);
// "Adjust for bilinear filter": the unit square shrinks to 1/32 .. 31/32.
void zalflatmapper_adjustuv(void);

// Area of a surface (Heron's formula per triangle; a squared area below
// 1e-17 counts as 0).
double zalflatmapper_surface_area(Surface *surface);

#endif
