// The split of a convex quad into the two triangles the polygon tessellator
// would deliver for it, found from the quad's shape without running the
// tessellator. Used where many quads are triangulated at once (triangle
// meshes, surface triangulation).
#ifndef QUIB_MODEL_QUAD_SPLIT_H
#define QUIB_MODEL_QUAD_SPLIT_H

// Puts into order the corner indexes (0-3, in the quad's corner order) of
// the two triangles the tessellator delivers for the quad, the first
// delivered in order[0..2]; false when the quad is not one whose split is
// settled by its shape alone (not strictly convex in the plane the
// tessellator projects it onto, or degenerate): those go through the
// tessellator. Not for use from more than one thread at a time (neither is
// the tessellator).
bool quad_split_corners(const double corners[4][3], int order[6]);

#endif
