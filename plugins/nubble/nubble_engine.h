// The nubble engine: bevelled plates on a random share of the selected
// three- and four-cornered surfaces (quads optionally divided into two,
// three or four panels), random nubbles on a random share of the resulting
// faces, and the result as one object "nubble" or a group "nubbles" added to
// the world, as one undoable step or without one. One generator seeded once
// per run draws every random number in a fixed order, so equal seeds,
// settings and selections give equal geometry.
#ifndef NUBBLE_ENGINE_H
#define NUBBLE_ENGINE_H

#include <cstddef>

#include "nubble_run.h"

struct Surface;

// Runs the engine on the selection. Returns a new list of the created
// objects, top object first (the caller frees the list; the objects belong
// to the scene), or null when nothing was created. Escape during the run
// stops it and adds nothing. `draws`, when given, receives the number of
// random draws the run took.
listitem *wynnubble_apply(const wynnubble_settings *settings, bool undoable, size_t *draws = nullptr);

// One bevelled plate on the polygon of n corners (3 or 4) in xs, ys, zs,
// raised along the normal of `source`, whose properties its faces take.
// Returns the plate's top face.
Surface *wynnubble_bevel_surface(NubbleRun *run, Surface *source, int n, const float *xs, const float *ys,
                                 const float *zs);

#endif
