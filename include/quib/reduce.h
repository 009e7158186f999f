/* Polygon reduction: each selected object (and its descendants) becomes a
 * mesh of triangles reduced by collapsing, one at a time, the vertex whose
 * collapse onto a neighbour changes the shape least (edge length times a
 * curvature term; texture seams and open borders cost more), until the
 * share of vertices asked for is left. The result replaces the object's
 * geometry (undo step "reduce" keeping a copy of the world) or is added
 * beside it, as the preference reduce_keep_original says. Cost: the
 * cheapest vertex comes from a priority queue, n log n per object. */
#ifndef QUIB_REDUCE_H
#define QUIB_REDUCE_H

class QBObject;

/* Handler of `reduce`: keeps `percentage` (clamped to 0..100) per cent of
 * each object's vertices. Nothing selected: status line "Reduce: select some
 * objects to reduce", nothing recorded. Escape during the work stops it with
 * nothing changed. */
void selected_objects_reduce(int percentage);
/* A new object (not in the scene) of the object's triangles reduced to the
 * percentage of its vertices, with the object's settings; null when the
 * object has no triangle. */
QBObject *object_reduce(QBObject *object, int percentage);

/* How the cheapest vertex is found: through the priority queue (the normal
 * way) or by a search of the whole list before every collapse. Both choose
 * the same collapses in the same order; the search is kept to show it. */
enum ReduceSearch { REDUCE_QUEUE = 0, REDUCE_LINEAR = 1 };
QBObject *object_reduce_with(QBObject *object, int percentage, ReduceSearch search);

#endif
