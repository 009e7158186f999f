// Putting one nubble on one face. A face that receives nubbles gets a local
// frame: the face turned flat into the x-z plane about its centroid, its
// first edge along +X. A nubble is a working copy of a template, turned by a
// random multiple of the rotation step, sized and shifted at random, then
// either stretched over the face's outline or fitted inside it unstretched,
// turned back onto the face and emitted into the run's lists.
#ifndef NUBBLE_PLACEMENT_H
#define NUBBLE_PLACEMENT_H

#include "nubble_run.h"
#include "quib/vector.h"

struct Surface;

struct wynnubble_frame {
  Surface *surface = nullptr;
  Point3 p[4] = {};        // corners in local coordinates; a triangle repeats P0
  float area = 0;          // polygon area of the four points
  Point3 centroid = {};    // in scene coordinates
  float angle = 0;         // radians, 0 <= angle < 2 pi: the turn about Y
  Point3 flat_min = {}, flat_max = {};  // x and z of the local points, y 0
};

// Fills the frame for a face of 3 or 4 corners (further corners are ignored).
void wynnubble_surface_frame(wynnubble_frame *frame, Surface *surface);
// Turns the frame's four points about an axis through `centre` by the angle
// whose cosine is given (clamped to -1 .. 1). An axis of length 0 scales by
// the cosine: nothing for +1, the point reflection through the centre for -1.
void wynnubble_rotate_frame(wynnubble_frame *frame, const Point3 &centre, const Point3 &axis, float cosine);
// Places one nubble of the template on the frame's face.
void wynnubble_place_nubbles(NubbleRun *run, const wynnubble_frame &frame, const wynnubble_template &t);
// Whether the point lies inside the closed outline of n edges (n + 1 points,
// the last equal to the first); x and y of each Point3 are used.
bool wynnubble_point_in_polygon(const Point3 *outline, int n, const Point3 &point);

// Helpers kept for plug-in authors; the tool itself does not use them.
// Appends each vertex's position at the running index, which grows.
void wynnubble_collect_coordinates(listitem *vertices, int *index, float *xs, float *ys, float *zs);
// Intersects the segments AB and CD in the plane (x, y); writes the crossing
// on AB (A when they are parallel) and says whether it lies on both.
bool wynnubble_segment_intersect(const Point3 &a, const Point3 &b, const Point3 &c, const Point3 &d, Point3 *out);

#endif
