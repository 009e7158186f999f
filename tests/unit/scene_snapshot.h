// A value copy of a scene for undo round-trip tests: the object tree with
// each object's settings, vertices (position, lasting flags, selection
// marks), surfaces (material, flags, corners with their vertex indexes and
// texture coordinates), and the selection record. Two snapshots compare
// equal when the scenes are the same as a user would see and save them.
#ifndef QUIB_TESTS_SCENE_SNAPSHOT_H
#define QUIB_TESTS_SCENE_SNAPSHOT_H

#include <string>
#include <vector>

class QBObject;

struct SnapshotCorner {
  int vertex;  // index in the object's vertex list, -1 when not the object's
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
// Empty when equal, else a path to the first difference ("world/box/v3.x").
std::string scene_difference(const SceneSnapshot &a, const SceneSnapshot &b);
// Empty when every selection count equals the number of selected marks in
// the live world, else the mismatch.
std::string selection_count_mismatch(void);

#endif
