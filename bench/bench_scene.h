// The scene the benchmarks work in: the classes, a world and the palette,
// made once per run.
#ifndef QUIB_BENCH_BENCH_SCENE_H
#define QUIB_BENCH_BENCH_SCENE_H

#include <vector>

#include "bench_keep.h"
#include "model/world.h"
#include "quib/entity.h"
#include "quib/hierarchy.h"
#include "quib/object.h"
#include "quib/palette.h"
#include "quib/pref_values.h"
#include "quib/primitives.h"
#include "quib/selection.h"
#include "quib/undo.h"
#include "quib/vertex.h"

inline void bench_scene_once() {
  static bool done = false;
  if (done) return;
  done = true;
  init_classes();
  qb_set_new_world();
  create_palette();
}

// A polygon object of quads given as flat arrays: x, y, z per vertex and four
// vertex indexes per quad (texture coordinates zero).
inline QBObject *bench_quad_object(const std::vector<float> &positions, const std::vector<int> &quads) {
  bench_scene_once();
  QBObject *o = qb_new_object();
  std::vector<Vertex *> verts;
  listitem *tail = nullptr;
  for (size_t i = 0; i + 2 < positions.size(); i += 3) {
    verts.push_back(new_vertex_set(positions[i], positions[i + 1], positions[i + 2]));
    tail = qb_object_add_vertex_fast(o, verts.back(), tail);
  }
  listitem *stail = nullptr;
  for (size_t q = 0; q + 3 < quads.size(); q += 4) {
    Surface *s = new_surface();
    for (size_t k = 0; k < 4; k++) surface_add_vertex(s, verts[(size_t)quads[q + k]], 0, 0);
    stail = object_add_surface_fast(o, s, stail);
  }
  return o;
}

// A k x k grid of quads from the primitive builder (not in any world).
inline QBObject *bench_grid(int k) {
  const int oldx = prefs_meshx, oldy = prefs_meshy;
  prefs_meshx = prefs_meshy = k;
  QBObject *o = create_regular_mesh(0);
  prefs_meshx = oldx, prefs_meshy = oldy;
  return o;
}

// Empties the undo and redo stacks and puts an empty world in place of the
// one with the last grid (when another kept scene is asked for).
inline void bench_release_grid_world() {
  clear_all_undos();
  clear_all_redos();
  QBWorld *old = qb_get_world();
  if (!old) return;
  clear_selection();
  qb_set_new_world();
  object_delete(old);
}

// A fresh world (the old one deleted) holding one k x k grid, room for 100
// undo steps, both stacks empty, surface select mode and nothing selected.
// It is a kept scene (bench_keep.h): another kept scene asked for frees it.
inline QBObject *bench_grid_world(int k) {
  bench_keep(bench_release_grid_world);
  init_classes();
  clear_all_undos();
  clear_all_redos();
  QBWorld *old = qb_get_world();
  qb_set_new_world();
  if (old) object_delete(old);
  prefs_undo_levels2 = 100;
  QBObject *grid = bench_grid(k);
  object_add_child(qb_get_world(), grid);
  set_new_select_mode(SELECT_MODE_SURFACE);
  clear_all_undos();
  clear_selection();
  return grid;
}

#endif
