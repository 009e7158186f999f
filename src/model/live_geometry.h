// The registries of live vertices and surfaces behind qb_vertex_is_live and
// qb_surface_is_live (and so behind the handle check of the dispatcher).
#ifndef QUIB_MODEL_LIVE_GEOMETRY_H
#define QUIB_MODEL_LIVE_GEOMETRY_H

#include "model/pointer_set.h"

PointerSet &live_vertices(void);
PointerSet &live_surfaces(void);

#endif
