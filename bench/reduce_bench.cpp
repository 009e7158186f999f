// Polygon reduction of a wavy grid by half its vertices against
// meshoptimizer's simplifier reducing the same triangles to the triangle
// count ours leaves, in the same iteration. Ours is the whole of
// object_reduce (object to mesh, the collapses, the new object); the peer
// is the one simplifier call on arrays made beforehand.
// Goal: within 3x of the peer at 10^5 and 10^6 triangles, and a result as
// close to the original: the Hausdorff distance of ours from the grid at
// most 1.5x the peer's (both measured once per size, outside the timing).
// Counters: seconds of each side and their ratio; triangles before and
// after; the two distances and their ratio.
//
// BM_ReduceCommand times the command a user runs (`reduce 50` on the
// selected grid, replacing its geometry, with the undo step) and one redraw
// of the perspective view after it, beside the bare reduction above. It
// needs an X display (run the benchmarks under xvfb-run).
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include <array>
#include <cmath>
#include <vector>

#include "bench_files.h"
#include "bench_scene.h"
#include "bench_view.h"
#include "mesh_distance.h"
#include "quib/mesh.h"
#include "quib/object.h"
#include "quib/reduce.h"
#include "quib/selection.h"
#include "quib/undo.h"
#include "quib/render.h"
#include "quib/view.h"

namespace {

// A k x k grid of vertices over the unit square at heights of a few waves,
// two triangles per cell.
QBObject *wavy_grid(int k) {
  bench_scene_once();
  QBObject *o = qb_new_object();
  std::vector<Vertex *> v;
  listitem *tail = nullptr;
  for (int j = 0; j < k; j++)
    for (int i = 0; i < k; i++) {
      const float x = (float)i / (float)k, y = (float)j / (float)k;
      v.push_back(new_vertex_set(x, y, 0.05f * std::sin(12 * x) * std::cos(9 * y)));
      tail = qb_object_add_vertex_fast(o, v.back(), tail);
    }
  listitem *stail = nullptr;
  for (int j = 0; j + 1 < k; j++)
    for (int i = 0; i + 1 < k; i++) {
      const int a = j * k + i, b = a + 1, c = a + k + 1, d = a + k;
      for (const std::array<int, 3> &t : {std::array<int, 3>{a, b, c}, std::array<int, 3>{a, c, d}}) {
        Surface *s = new_surface();
        for (int corner : t) surface_add_vertex(s, v[(size_t)corner], 0, 0);
        stail = object_add_surface_fast(o, s, stail);
      }
    }
  return o;
}

int side_for(long triangles) { return (int)std::lround(std::sqrt((double)triangles / 2)) + 1; }

TriangleMesh triangles_of(QBObject *o) {
  TriangleMesh m;
  QBMesh_t *mesh = qb_object_to_mesh(o);
  if (!mesh) return m;
  for (int i = 0; i < mesh->num_vertices; i++)
    m.points.push_back({mesh->vertices[i].x, mesh->vertices[i].y, mesh->vertices[i].z});
  for (int t = 0; t < mesh->num_triangles; t++)
    m.triangles.push_back({mesh->triangles[t].v[0], mesh->triangles[t].v[1], mesh->triangles[t].v[2]});
  qb_mesh_free(mesh);
  return m;
}

void BM_Reduce(benchmark::State &state) {
  bench_scene_once();
  QBObject *grid = wavy_grid(side_for(state.range(0)));
  const TriangleMesh original = triangles_of(grid);
  std::vector<float> positions;
  for (const auto &p : original.points) positions.insert(positions.end(), {(float)p[0], (float)p[1], (float)p[2]});
  std::vector<unsigned> indices;
  for (const auto &t : original.triangles) indices.insert(indices.end(), {(unsigned)t[0], (unsigned)t[1], (unsigned)t[2]});

  QBObject *ours = object_reduce(grid, 50);
  const size_t target = 3 * (size_t)ours->geom.numsurface;
  std::vector<unsigned> simplified(indices.size());
  size_t kept = 0;
  time_against_library(
      state,
      [&] {
        object_free(ours);
        ours = object_reduce(grid, 50);
        return ours != nullptr;
      },
      [&] {
        kept = meshopt_simplify(simplified.data(), indices.data(), indices.size(), positions.data(),
                                original.points.size(), 3 * sizeof(float), target, 1.0f);
        return kept > 0;
      });

  TriangleMesh peer;
  peer.points = original.points;
  for (size_t i = 0; i + 2 < kept; i += 3)
    peer.triangles.push_back({(int)simplified[i], (int)simplified[i + 1], (int)simplified[i + 2]});
  const double ours_distance = hausdorff_distance(original, triangles_of(ours));
  const double peer_distance = hausdorff_distance(original, peer);
  state.counters["triangles"] = (double)original.triangles.size();
  state.counters["ours_tris"] = (double)ours->geom.numsurface;
  state.counters["peer_tris"] = (double)(kept / 3);
  state.counters["ours_hd"] = ours_distance;
  state.counters["peer_hd"] = peer_distance;
  state.counters["hd_ratio"] = ours_distance / peer_distance;
  object_free(ours);
  object_free(grid);
}

// The command on the selected grid in the world and the frame after it;
// undo (outside the timing) brings the grid back for the next iteration.
void BM_ReduceCommand(benchmark::State &state) {
  QBViewWin *view = bench_view_or_skip(state);
  if (!view) return;
  bench_scene_once();
  const int keep = prefs_reduce_keep_original;
  prefs_reduce_keep_original = 0;
  QBObject *grid = wavy_grid(side_for(state.range(0)));
  object_add_child(qb_get_world(), grid);
  set_new_select_mode(SELECT_MODE_OBJECT);
  clear_selection();
  qb_select_object(grid);
  view->redraw();
  glFinish();
  for (auto _ : state) {
    selected_objects_reduce(50);
    view->redraw();
    glFinish();
    state.PauseTiming();
    UNDO();
    view->redraw();
    glFinish();
    state.ResumeTiming();
  }
  clear_all_undos();
  clear_all_redos();
  clear_selection();
  for (listitem *l; (l = qb_get_world()->children);) object_delete((QBObject *)l->data);
  prefs_reduce_keep_original = keep;
}

}  // namespace

BENCHMARK(BM_Reduce)->RangeMultiplier(10)->Range(1000, 1000000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReduceCommand)->RangeMultiplier(10)->Range(1000, 1000000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
