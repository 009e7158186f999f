// Flat disks, for the builders of this folder (not exported).
#ifndef QUIB_BUILD_DISK_H
#define QUIB_BUILD_DISK_H

#include "quib/object.h"

// Appends count rim vertices, a centre vertex at the origin and count
// triangles (rim i, rim i+1, centre) to the object; no normals. The rim lies
// in the plane of the code, its front facing that view.
QBObject *object_add_disk_view(QBObject *object, int plane, float rx, float ry, int count);
// New object "disk": the disk with planar texture coordinates and normals.
QBObject *new_disk(int plane, float rx, float ry, int count);

#endif
