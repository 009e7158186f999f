// A value copy of a scene for undo round-trip tests: the object tree with
// each object's settings, vertices (position, lasting flags, selection
// marks), surfaces (material, flags, corners with their vertex positions and
// texture coordinates, in winding order), and the selection record.
//
// The order of an object's vertex and surface lists is not compared (both
// are kept sorted by value): the geometry steps put items back first in
// their objects, so after an undo the same items may stand in another order.
// Children keep their order.
#ifndef QUIB_TESTS_SCENE_SNAPSHOT_H
#define QUIB_TESTS_SCENE_SNAPSHOT_H

#include <string>
#include <vector>

class QBObject;

struct SnapshotCorner {
  float x, y, z;  // the corner's vertex
  int foreign;    // 1 when the vertex is not in the object's vertex list
  float u, v;
  unsigned int flags;
  bool operator==(const SnapshotCorner &o) const;
};

struct SnapshotSurface {
  int material;
  int type;
  unsigned int flags;
  std::vector<SnapshotCorner> corners;
  bool operator==(const SnapshotSurface &o) const;
};

struct SnapshotVertex {
  float x, y, z;
  unsigned int flags;  // lasting bits and the selected bit (not the scratch mark)
  int selection_order; // meaningful only while selected
  bool operator==(const SnapshotVertex &o) const;
};

struct SnapshotObject {
  std::string name, data, url;
  int type;
  unsigned int flags;  // selected, visible, locked
  int selection_order; // meaningful only while selected
  float loc[3];
  float crease_angle;
  int texture_index;
  int has_texture;
  float texture_repeat[2], texture_offset[2];
  int subdivision_level;
  std::vector<SnapshotVertex> vertices;
  std::vector<SnapshotSurface> surfaces;
  std::vector<SnapshotObject> children;
  bool operator==(const SnapshotObject &o) const;
};

struct SceneSnapshot {
  SnapshotObject world;
  int select_mode;
  int numvert, numsurface, numobjects;
  int box_valid;
  float box_min[3], box_max[3];
  bool operator==(const SceneSnapshot &o) const;
};

// Snapshot of the object's tree (the live world when null) and the selection.
SceneSnapshot take_scene_snapshot(QBObject *top = nullptr);
// The same snapshot with every selection mark, order number, count and the
// box left out (to compare scenes whose selection was cleared).
SceneSnapshot without_selection(const SceneSnapshot &snapshot);
// Empty when equal, else a path to the first difference ("world/box/v3.x").
std::string scene_difference(const SceneSnapshot &a, const SceneSnapshot &b);
// The same with positions (vertices, corners, locations, the selection box)
// equal when they differ by at most tolerance × (1 + their size): for scenes
// that went through rotations, whose undo is exact only up to rounding.
std::string scene_difference(const SceneSnapshot &a, const SceneSnapshot &b, float tolerance);
// The largest side of the box around the scene's vertices, corners and
// placed objects' locations (0 for an empty scene).
float scene_size(const SceneSnapshot &snapshot);
// The comparison of whole scenes after undoing and redoing: each surface's
// corners as a cycle (any first corner, the same winding), items of a list
// in any order, and positions (vertices, corners, locations, the selection
// box) equal within share × the scene's size (a scene smaller than 1 counts
// as 1; with `size`, the larger of the two: the size a run of steps reached
// on its way, whose rounding the positions carry back). Texture
// coordinates, materials and every flag compare exactly.
std::string scene_difference_in_scene(const SceneSnapshot &a, const SceneSnapshot &b, float share,
                                      float size = 0);
// A digest of every value the snapshot holds, bit for bit: two runs of the
// same walk print the same digests step by step when the commands' results
// depend only on their input.
unsigned long long scene_digest(const SceneSnapshot &snapshot);
// Empty when every selection count equals the number of selected marks in
// the live world, else the mismatch.
std::string selection_count_mismatch(void);

#endif
