// Select connected on a closed mesh (a torus of quads, every edge shared by
// two of them) from one selected quad: the breadth-first walk over the
// edge table reaches every surface. Against OpenMesh walking the same
// mesh breadth first over its face-face adjacency in the same loop (its
// half-edge mesh is built beforehand, ours builds its edges each time).
// Sizes grow from 10^3 to 10^6 quads; the time per quad should stay flat.
#include <OpenMesh/Core/Mesh/PolyMesh_ArrayKernelT.hh>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <deque>
#include <vector>

#include "bench_scene.h"
#include "model/feedback.h"
#include "quib/select_criteria.h"

namespace {

using OMesh = OpenMesh::PolyMesh_ArrayKernelT<>;
using Clock = std::chrono::steady_clock;

struct Torus {
  std::vector<float> positions;
  std::vector<int> quads;
};

// About `count` quads: a ring of `around` segments, each of `rows` quads.
Torus make_torus(long count) {
  int around = (int)std::lround(std::sqrt((double)count)), rows = (int)(count / around);
  Torus t;
  for (int i = 0; i < around; i++)
    for (int j = 0; j < rows; j++) {
      double u = 2 * M_PI * i / around, v = 2 * M_PI * j / rows;
      double r = 3 + std::cos(v);
      t.positions.insert(t.positions.end(), {(float)(r * std::cos(u)), (float)std::sin(v), (float)(r * std::sin(u))});
    }
  auto at = [&](int i, int j) { return (i % around) * rows + (j % rows); };
  for (int i = 0; i < around; i++)
    for (int j = 0; j < rows; j++) t.quads.insert(t.quads.end(), {at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)});
  return t;
}

OMesh *make_openmesh(const Torus &t) {
  OMesh *m = new OMesh;
  std::vector<OMesh::VertexHandle> vh;
  for (size_t i = 0; i < t.positions.size(); i += 3)
    vh.push_back(m->add_vertex(OMesh::Point(t.positions[i], t.positions[i + 1], t.positions[i + 2])));
  std::vector<OMesh::VertexHandle> face(4);
  for (size_t q = 0; q < t.quads.size(); q += 4) {
    for (int k = 0; k < 4; k++) face[(size_t)k] = vh[(size_t)t.quads[q + (size_t)k]];
    m->add_face(face);
  }
  return m;
}

size_t openmesh_connected(const OMesh &m) {
  std::vector<char> seen(m.n_faces(), 0);
  std::deque<OMesh::FaceHandle> queue{m.face_handle(0)};
  seen[0] = 1;
  size_t count = 0;
  while (!queue.empty()) {
    OMesh::FaceHandle f = queue.front();
    queue.pop_front();
    count++;
    for (OMesh::ConstFaceFaceIter n = m.cff_iter(f); n.is_valid(); ++n)
      if (!seen[(size_t)n->idx()]) {
        seen[(size_t)n->idx()] = 1;
        queue.push_back(*n);
      }
  }
  return count;
}

void BM_SelectConnected(benchmark::State &state) {
  Torus t = make_torus(state.range(0));
  bench_scene_once();
  QBObject *o = bench_quad_object(t.positions, t.quads);
  QBObject *grid = bench_grid_world(1);
  object_delete(grid);
  object_add_child(qb_get_world(), o);
  OMesh *peer = make_openmesh(t);
  auto quiet = model_feedback.message;
  model_feedback.message = [](const char *) {};
  Surface *first = static_cast<Surface *>(o->geom.surfacelist->data);
  double theirs = 0;
  long reached = 0;
  for (auto _ : state) {
    state.PauseTiming();
    clear_all_undos();
    clear_selection();
    listitem *one = nullptr;
    list_add_item(&one, first);
    qb_selection_select_surfacelist(one);
    list_free(&one);
    state.ResumeTiming();
    command_surfaces_select_connected();
    state.PauseTiming();
    reached = selection_get_num_surfaces();
    Clock::time_point start = Clock::now();
    benchmark::DoNotOptimize(openmesh_connected(*peer));
    theirs += std::chrono::duration<double>(Clock::now() - start).count();
    state.ResumeTiming();
  }
  model_feedback.message = quiet;
  state.counters["quads"] = (double)o->geom.numsurface;
  state.counters["reached"] = (double)reached;
  state.counters["s_per_quad"] = benchmark::Counter(
      (double)o->geom.numsurface, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["openmesh_ms"] = benchmark::Counter(theirs * 1e3, benchmark::Counter::kAvgIterations);
  state.SetComplexityN(o->geom.numsurface);
  clear_all_undos();
  clear_selection();
  delete peer;
}

}  // namespace

BENCHMARK(BM_SelectConnected)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
