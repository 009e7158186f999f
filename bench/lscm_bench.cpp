// Unwrapping a curved patch of quads (two triangles each): the whole unwrap
// (mesh, triangles, pins, assembly, solve) against Eigen's solve of the same
// system alone, and the assembly alone; 10^3 to 10^5 triangles.
#include <benchmark/benchmark.h>

#include <Eigen/SparseCholesky>
#include <cmath>

#include "bench_scene.h"
#include "edit/uv/lscm_mesh.h"
#include "quib/lscm.h"

namespace {

// A k x k patch of quads on a gently curved sheet.
QBObject *curved_patch(int k) {
  std::vector<float> positions;
  std::vector<int> quads;
  for (int j = 0; j <= k; j++)
    for (int i = 0; i <= k; i++) {
      float x = (float)i / (float)k, y = (float)j / (float)k;
      positions.insert(positions.end(), {x, y, 0.2f * std::sin(3 * x) * std::cos(2 * y)});
    }
  for (int j = 0; j < k; j++)
    for (int i = 0; i < k; i++) {
      int a = j * (k + 1) + i;
      quads.insert(quads.end(), {a, a + 1, a + k + 2, a + k + 1});
    }
  return bench_quad_object(positions, quads);
}

int side_for(int64_t triangles) { return (int)std::lround(std::sqrt((double)triangles / 2)); }

// Timed by the clock: a large unwrap factorises beside the calling thread.
void BM_LscmUnwrap(benchmark::State &state) {
  QBObject *o = curved_patch(side_for(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(surfaces_do_lscm(o->geom.surfacelist));
  state.counters["triangles"] = 2.0 * o->geom.numsurface;
  state.SetComplexityN(2 * o->geom.numsurface);
  object_delete(o);
}

void BM_LscmAssembly(benchmark::State &state) {
  QBObject *o = curved_patch(side_for(state.range(0)));
  for (auto _ : state) {
    LSCMMesh mesh;
    lscm_mesh_from_surfaces(o->geom.surfacelist, mesh);
    lscm_prepare(mesh);
    LSCMSystem system;
    lscm_assemble(mesh, system);
    benchmark::DoNotOptimize(system.matrix.nonZeros());
  }
  state.counters["triangles"] = 2.0 * o->geom.numsurface;
  state.SetComplexityN(2 * o->geom.numsurface);
  object_delete(o);
}

// The peer: the same normal equations, factorised and solved by Eigen alone.
void BM_EigenSolveSameSystem(benchmark::State &state) {
  QBObject *o = curved_patch(side_for(state.range(0)));
  LSCMMesh mesh;
  lscm_mesh_from_surfaces(o->geom.surfacelist, mesh);
  lscm_prepare(mesh);
  LSCMSystem system;
  lscm_assemble(mesh, system);
  for (auto _ : state) {
    Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>, Eigen::Lower> solver(system.matrix);
    Eigen::VectorXd x = solver.solve(system.rhs);
    benchmark::DoNotOptimize(x.data());
  }
  state.counters["triangles"] = 2.0 * o->geom.numsurface;
  state.SetComplexityN(2 * o->geom.numsurface);
  object_delete(o);
}

}  // namespace

BENCHMARK(BM_LscmUnwrap)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Complexity();
BENCHMARK(BM_LscmAssembly)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_EigenSolveSameSystem)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();
