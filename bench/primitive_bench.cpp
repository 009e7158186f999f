// Building primitives: a sphere (num_surface_div segments, about N² surfaces)
// and a mesh of k x k quads, from 10^3 to 10^6 surfaces, each with its
// texture coordinates and normals. The time per surface must stay flat as the
// size grows. Beside them, OpenMesh builds the same vertices and faces and
// computes face and vertex normals (its peer of the same work, without the
// object records and the texture mapping); freeing is outside the timing.
// ns_per_surface is shown with the unit "s": read it as nanoseconds.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <OpenMesh/Core/Mesh/PolyMesh_ArrayKernelT.hh>
#include <cmath>
#include <vector>

#include "quib/entity.h"
#include "quib/object.h"
#include "quib/pref_values.h"
#include "quib/primitives.h"

namespace {

using PeerMesh = OpenMesh::PolyMesh_ArrayKernelT<>;

const int kSides[] = {32, 100, 316, 1000};  // about 10^3, 10^4, 10^5, 10^6 surfaces

void report(benchmark::State &state, int64_t surfaces) {
  state.counters["surfaces"] = (double)surfaces;
  state.counters["ns_per_surface"] = benchmark::Counter(
      (double)surfaces * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Freed heap stays with the process, and one untimed build first touches
// the pages: on a fresh heap the first touch of each page costs more than the
// building itself, and the rounds would time the page faults.
const bool keep_heap = [] { return mallopt(M_TRIM_THRESHOLD, 1 << 30) == 1; }();

template <typename Build>
void time_builds(benchmark::State &state, Build build) {
  init_classes();
  benchmark::DoNotOptimize(keep_heap);
  QBObject *warm = build();
  const int64_t surfaces = warm->geom.numsurface;
  object_free(warm);
  for (auto _ : state) {
    QBObject *o = build();
    state.PauseTiming();
    object_free(o);
    state.ResumeTiming();
  }
  report(state, surfaces);
}

void BM_Sphere(benchmark::State &state) {
  const int old = prefs_num_surface_div;
  prefs_num_surface_div = (int)state.range(0);
  time_builds(state, [] { return create_regular_sphere(); });
  prefs_num_surface_div = old;
}

void BM_Mesh(benchmark::State &state) {
  const int oldx = prefs_meshx, oldy = prefs_meshy;
  prefs_meshx = prefs_meshy = (int)state.range(0);
  time_builds(state, [] { return create_regular_mesh(0); });
  prefs_meshx = oldx, prefs_meshy = oldy;
}

// The peer: the same sphere (rings, quad bands, triangle caps) in OpenMesh.
void build_peer_sphere(PeerMesh &m, int n) {
  m.request_face_normals();
  m.request_vertex_normals();
  std::vector<std::vector<PeerMesh::VertexHandle>> rings((size_t)n + 1);
  const double half = n / 2.0, pi = 3.14159265358979323846;
  for (int i = 0; i <= n; i++) {
    const double phi = (i - half) * pi / half / 2;
    for (int j = 0; j < (i == 0 || i == n ? 1 : n); j++) {
      const double lambda = j * 2 * pi / n;
      rings[(size_t)i].push_back(m.add_vertex(PeerMesh::Point(
          (float)(std::cos(lambda) * std::cos(phi) * 0.5), (float)(std::sin(phi) * 0.5),
          (float)(std::sin(lambda) * std::cos(phi) * 0.5))));
    }
  }
  auto at = [&](int i, int j) { return rings[(size_t)i][(size_t)(j % (int)rings[(size_t)i].size())]; };
  for (int i = 2; i <= n - 1; i++)
    for (int j = 0; j < n; j++) m.add_face({at(i - 1, j), at(i, j), at(i, j + 1), at(i - 1, j + 1)});
  for (int j = 0; j < n; j++) m.add_face({at(0, 0), at(1, j), at(1, j + 1)});
  for (int j = 0; j < n; j++) m.add_face({at(n, 0), at(n - 1, j + 1), at(n - 1, j)});
  m.update_normals();
}

void build_peer_mesh(PeerMesh &m, int k) {
  m.request_face_normals();
  m.request_vertex_normals();
  std::vector<PeerMesh::VertexHandle> v((size_t)(k + 1) * (k + 1));
  for (int r = 0; r <= k; r++)
    for (int c = 0; c <= k; c++)
      v[(size_t)r * (k + 1) + c] = m.add_vertex(PeerMesh::Point((float)c / k - 0.5f, 0.5f - (float)r / k, -0.5f));
  for (int r = 0; r < k; r++)
    for (int c = 0; c < k; c++) {
      size_t a = (size_t)r * (k + 1) + c;
      m.add_face({v[a + 1], v[a + k + 2], v[a + k + 1], v[a]});
    }
  m.update_normals();
}

template <typename Build>
void time_peer(benchmark::State &state, Build build) {
  const int n = (int)state.range(0);
  int64_t surfaces = 0;
  for (auto _ : state) {
    auto *m = new PeerMesh;
    build(*m, n);
    state.PauseTiming();
    surfaces = (int64_t)m->n_faces();
    delete m;
    state.ResumeTiming();
  }
  report(state, surfaces);
}

void BM_Sphere_OpenMesh(benchmark::State &state) { time_peer(state, build_peer_sphere); }
void BM_Mesh_OpenMesh(benchmark::State &state) { time_peer(state, build_peer_mesh); }

void sides(benchmark::internal::Benchmark *b) {
  for (int k : kSides) b->Arg(k);
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Sphere)->Apply(sides);
BENCHMARK(BM_Sphere_OpenMesh)->Apply(sides);
BENCHMARK(BM_Mesh)->Apply(sides);
BENCHMARK(BM_Mesh_OpenMesh)->Apply(sides);

}  // namespace
