// Internal declarations of the texture mappings.
#ifndef QUIB_BUILD_TEXTURE_MAPPING_H
#define QUIB_BUILD_TEXTURE_MAPPING_H

#include "quib/texture_mapping.h"

// Spherical mapping about the centre with the polar axis 0 x, 2 z, any other
// value y; then FixUVWrap per surface and sphere_fix_polar_mapping.
void surfaces_calc_sphere_coors(listitem *surfaces, int axis, Point3 *centre);

#endif
