// Edges, normals and triangle meshes of a flat grid of quads, against
// OpenMesh doing the matching work on the same arrays in the same run:
//   edge table      vs  building OpenMesh's half-edge mesh (add_vertex, add_face)
//   all normals     vs  OpenMesh face normals + half-edge normals at the same
//                       crease (feature) angle
//   object -> mesh  vs  building OpenMesh's mesh and triangulating it
// Each row reports our time per iteration (the benchmark time), OpenMesh's
// (openmesh_ms) and the ratio ours / OpenMesh's. Sizes grow from 10^3 to
// 10^6 quads. Both sides run in the same loop, one after the other, so
// that a busy machine slows both alike.
#include <OpenMesh/Core/Mesh/PolyMesh_ArrayKernelT.hh>
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "quib/edge.h"
#include "quib/entity.h"
#include "quib/mesh.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/vertex.h"
#include "bench_scene.h"

namespace {

using OMesh = OpenMesh::PolyMesh_ArrayKernelT<>;
using Clock = std::chrono::steady_clock;

// n x n quads as flat arrays: positions and four corner indexes per quad.
struct Grid {
  int n;
  std::vector<float> positions;
  std::vector<int> quads;
};

Grid make_grid(int n) {
  Grid g{n, {}, {}};
  for (int j = 0; j <= n; j++)
    for (int i = 0; i <= n; i++) {
      // A gentle wave so that the normals differ from one quad to the next.
      float x = (float)i, z = (float)j, y = 0.3f * (float)((i * 7 + j * 13) % 5);
      g.positions.insert(g.positions.end(), {x, y, z});
    }
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++) {
      int a = j * (n + 1) + i;
      g.quads.insert(g.quads.end(), {a, a + n + 1, a + n + 2, a + 1});
    }
  return g;
}

QBObject *make_object(const Grid &g) { return bench_quad_object(g.positions, g.quads); }

OMesh *make_openmesh(const Grid &g) {
  OMesh *m = new OMesh;
  std::vector<OMesh::VertexHandle> vh;
  vh.reserve(g.positions.size() / 3);
  for (size_t i = 0; i < g.positions.size(); i += 3)
    vh.push_back(m->add_vertex(OMesh::Point(g.positions[i], g.positions[i + 1], g.positions[i + 2])));
  std::vector<OMesh::VertexHandle> face(4);
  for (size_t q = 0; q < g.quads.size(); q += 4) {
    for (int k = 0; k < 4; k++) face[(size_t)k] = vh[(size_t)g.quads[q + (size_t)k]];
    m->add_face(face);
  }
  return m;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void report(benchmark::State &state, double ours, double theirs) {
  state.counters["quads"] = (double)state.range(0) * (double)state.range(0);
  state.counters["openmesh_ms"] = benchmark::Counter(theirs * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = ours / theirs;
}

// One untimed round of each side first, so that neither pays for the
// process's first touch of the memory the other already had.
void BM_EdgeTable(benchmark::State &state) {
  Grid g = make_grid((int)state.range(0));
  QBObject *o = make_object(g);
  qb_edgearray_free(qb_object_get_edge_array(o));
  delete make_openmesh(g);
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now();
    QBArray *edges = qb_object_get_edge_array(o);
    double t = seconds_since(t0);
    state.SetIterationTime(t);
    ours += t;
    benchmark::DoNotOptimize(edges);
    qb_edgearray_free(edges);

    t0 = Clock::now();
    OMesh *m = make_openmesh(g);
    theirs += seconds_since(t0);
    delete m;
  }
  report(state, ours, theirs);
  object_free(o);
}

void BM_AllNormals(benchmark::State &state) {
  Grid g = make_grid((int)state.range(0));
  QBObject *o = make_object(g);
  o->crease_angle = 45.0f;
  OMesh *m = make_openmesh(g);
  m->request_face_normals();
  m->request_halfedge_normals();
  object_calc_normals_force(o);
  m->update_face_normals();
  m->update_halfedge_normals(45.0 * M_PI / 180.0);
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now();
    object_calc_normals_force(o);
    double t = seconds_since(t0);
    state.SetIterationTime(t);
    ours += t;

    t0 = Clock::now();
    m->update_face_normals();
    m->update_halfedge_normals(45.0 * M_PI / 180.0);
    theirs += seconds_since(t0);
  }
  report(state, ours, theirs);
  delete m;
  object_free(o);
}

void BM_ObjectToTriangleMesh(benchmark::State &state) {
  Grid g = make_grid((int)state.range(0));
  QBObject *o = make_object(g);
  qb_mesh_free(qb_object_to_mesh(o));
  OMesh *warm = make_openmesh(g);
  warm->triangulate();
  delete warm;
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now();
    QBMesh_t *mesh = qb_object_to_mesh(o);
    double t = seconds_since(t0);
    state.SetIterationTime(t);
    ours += t;
    qb_mesh_free(mesh);

    t0 = Clock::now();
    OMesh *m = make_openmesh(g);
    m->triangulate();
    theirs += seconds_since(t0);
    delete m;
  }
  report(state, ours, theirs);
  object_free(o);
}

// Sides of 32, 100, 316 and 1000 quads: about 10^3 to 10^6 quads.
#define SIZES ->Arg(32)->Arg(100)->Arg(316)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)
BENCHMARK(BM_EdgeTable) SIZES;
BENCHMARK(BM_AllNormals) SIZES;
BENCHMARK(BM_ObjectToTriangleMesh) SIZES;

}  // namespace
