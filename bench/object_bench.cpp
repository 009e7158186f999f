// Building and cloning polygon objects: a k x k grid of quads from 10^3 to
// 10^6 surfaces, built with remembered tails (O(1) appends) and cloned with
// object_clone and qb_object_clone_geometry. The time per surface must stay
// flat as the size grows. Beside them, the same grid as a flat indexed face
// set (vectors of positions and corner indices), the cheapest possible
// layout, for scale. memory counters give the bytes per vertex and per
// surface that an object's records take (records, list nodes and corners,
// in the heap and in the record stores). Deleting: the time to free a grid,
// in its own store (as the builders make big objects) and in the shared one
// (as a plug-in that builds without a store makes it).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <array>
#include <cmath>
#include <vector>

#include "model/geometry_store.h"
#include "quib/entity.h"
#include "quib/object.h"

namespace {

int side_for(int64_t surfaces) { return (int)std::lround(std::sqrt((double)surfaces)); }

// Built as the builders build big objects: in the object's own store, unless
// `shared` asks for the store records made outside any scope come from (as a
// plug-in's building).
QBObject *build_grid(int k, bool with_surfaces = true, bool shared = false) {
  QBObject *o = qb_new_object();
  GeomScope scope(o, shared ? 0 : 2 * (size_t)(k + 1) * (k + 1) + 10 * (size_t)k * k);
  std::vector<Vertex *> v((size_t)(k + 1) * (k + 1));
  listitem *tail = nullptr;
  for (int j = 0; j <= k; j++)
    for (int i = 0; i <= k; i++) {
      Vertex *x = new_vertex_set((float)i, (float)j, 0);
      v[(size_t)j * (k + 1) + i] = x;
      tail = qb_object_add_vertex_fast(o, x, tail);
    }
  if (!with_surfaces) return o;
  tail = nullptr;
  for (int j = 0; j < k; j++)
    for (int i = 0; i < k; i++) {
      size_t a = (size_t)j * (k + 1) + i;
      Surface *s = new_surface();
      surface_add_quad_refs(s, v[a], v[a + 1], v[a + k + 2], v[a + k + 1]);
      tail = object_add_surface_fast(o, s, tail);
    }
  return o;
}

size_t heap_in_use() { return mallinfo2().uordblks + geom_stats().live_bytes; }

// Freed heap stays with the process (no trimming back to the system), so a
// round does not pay again for the pages the previous round touched.
const bool keep_heap = [] { return mallopt(M_TRIM_THRESHOLD, 1 << 30) == 1; }();

// One untimed round first: the heap's pages and the stores' chunks are
// touched once, so the timed rounds measure the work and not the first page
// faults of a large heap.
void warm_up(int k) {
  QBObject *a = build_grid(k), *b = build_grid(k);
  QBObject *c = object_clone(a);
  QBGeom_t *g = qb_object_clone_geometry(a);
  qb_geometry_free(g);
  object_free(c);
  object_free(a);
  object_free(b);
  benchmark::DoNotOptimize(keep_heap);
}

void per_surface(benchmark::State &state, int64_t surfaces) {
  state.counters["s_per_surface"] = benchmark::Counter(
      (double)surfaces, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["surfaces"] = (double)surfaces;
}

void BM_BuildGrid(benchmark::State &state) {
  init_classes();
  int k = side_for(state.range(0));
  warm_up(k);
  for (auto _ : state) {
    QBObject *o = build_grid(k);
    benchmark::DoNotOptimize(o);
    state.PauseTiming();
    object_free(o);
    state.ResumeTiming();
  }
  per_surface(state, (int64_t)k * k);
  // Heap per vertex from a grid of vertices alone, then per surface.
  size_t before = heap_in_use();
  QBObject *only_vertices = build_grid(k, false);
  size_t with_vertices = heap_in_use();
  object_free(only_vertices);
  before = heap_in_use();
  QBObject *full = build_grid(k);
  size_t after = heap_in_use();
  object_free(full);
  double nv = (double)(k + 1) * (k + 1);
  double bytes_vertex = (double)(with_vertices - before) / nv;
  state.counters["bytes_per_vertex"] = bytes_vertex;
  state.counters["bytes_per_surface"] = ((double)(after - before) - bytes_vertex * nv) / ((double)k * k);
}

void BM_CloneObject(benchmark::State &state) {
  init_classes();
  int k = side_for(state.range(0));
  warm_up(k);
  QBObject *source = build_grid(k);
  for (auto _ : state) {
    QBObject *copy = object_clone(source);
    benchmark::DoNotOptimize(copy);
    state.PauseTiming();
    object_free(copy);
    state.ResumeTiming();
  }
  object_free(source);
  per_surface(state, (int64_t)k * k);
}

void BM_CloneGeometry(benchmark::State &state) {
  init_classes();
  int k = side_for(state.range(0));
  warm_up(k);
  QBObject *source = build_grid(k);
  for (auto _ : state) {
    QBGeom_t *g = qb_object_clone_geometry(source);
    benchmark::DoNotOptimize(g);
    state.PauseTiming();
    qb_geometry_free(g);
    state.ResumeTiming();
  }
  object_free(source);
  per_surface(state, (int64_t)k * k);
}

// Freeing a grid: one in its own store (a clone, as the builders make big
// objects) is given back whole; one built without a store record by record.
void delete_grid(benchmark::State &state, bool own_store) {
  init_classes();
  int k = side_for(state.range(0));
  warm_up(k);
  QBObject *source = build_grid(k);
  for (auto _ : state) {
    state.PauseTiming();
    QBObject *o = own_store ? object_clone(source) : build_grid(k, true, true);
    state.ResumeTiming();
    object_free(o);
  }
  object_free(source);
  per_surface(state, (int64_t)k * k);
}

void BM_DeleteObjectOwnStore(benchmark::State &state) { delete_grid(state, true); }
void BM_DeleteObjectSharedStore(benchmark::State &state) { delete_grid(state, false); }

// The same grid as an indexed face set: the floor of what a mesh can cost.
void BM_IndexedFaceSetBuildAndCopy(benchmark::State &state) {
  int k = side_for(state.range(0));
  for (auto _ : state) {
    std::vector<float> positions;
    std::vector<std::array<int, 4>> faces;
    positions.reserve((size_t)(k + 1) * (k + 1) * 3);
    faces.reserve((size_t)k * k);
    for (int j = 0; j <= k; j++)
      for (int i = 0; i <= k; i++) positions.insert(positions.end(), {(float)i, (float)j, 0.0f});
    for (int j = 0; j < k; j++)
      for (int i = 0; i < k; i++) {
        int a = j * (k + 1) + i;
        faces.push_back({a, a + 1, a + k + 2, a + k + 1});
      }
    std::vector<float> p2 = positions;
    std::vector<std::array<int, 4>> f2 = faces;
    benchmark::DoNotOptimize(p2.data());
    benchmark::DoNotOptimize(f2.data());
  }
  per_surface(state, (int64_t)k * k);
}

#define SIZES RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)->MinTime(0.2)->UseRealTime()
BENCHMARK(BM_BuildGrid)->SIZES;
BENCHMARK(BM_CloneObject)->SIZES;
BENCHMARK(BM_CloneGeometry)->SIZES;
BENCHMARK(BM_DeleteObjectOwnStore)->SIZES;
BENCHMARK(BM_DeleteObjectSharedStore)->SIZES;
BENCHMARK(BM_IndexedFaceSetBuildAndCopy)->SIZES;

}  // namespace
