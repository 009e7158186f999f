// Transforming an array of points by a 4x4 affine matrix: our
// matrix4_transform_point in a loop over the array against Eigen doing the
// same in-place work (Affine3f times each point), timed in the same run.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <chrono>
#include <vector>

#include "model/math/matrix4.h"
#include "quib/vector.h"

namespace {

std::vector<Point3> make_points(int n) {
  std::vector<Point3> points(n);
  for (int i = 0; i < n; i++)
    points[i] = {(float)(i % 101) - 50.0f, (float)(i % 37) * 0.5f, (float)(i % 53) - 26.0f};
  return points;
}

// A rotation with a small offset: repeated application keeps the values
// bounded (no overflow, no denormals) over many iterations.
void make_matrix(float *m) {
  Point3 angles = {0.3f, -0.7f, 1.1f}, offset = {0.01f, -0.02f, 0.005f};
  matrix4_set_identity(m);
  matrix4_set_rotate_xyz(m, &angles);
  matrix4_set_translation(m, &offset);
}

void transform_ours(const float *m, Point3 *points, int n) {
  for (int i = 0; i < n; i++) matrix4_transform_point(m, &points[i]);
}

void transform_eigen(const Eigen::Affine3f &a, Point3 *points, int n) {
  float *data = &points[0].x;
  for (int i = 0; i < n; i++) {
    Eigen::Map<Eigen::Vector3f> p(data + 3 * i);
    p = a * p;
  }
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Transform4x4Points(benchmark::State &state) {
  const int n = (int)state.range(0);
  std::vector<Point3> ours = make_points(n), eigen = ours;
  float m[16];
  make_matrix(m);
  Eigen::Affine3f a{Eigen::Map<const Eigen::Matrix4f>{m}};

  double ours_s = 0, eigen_s = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    transform_ours(m, ours.data(), n);
    benchmark::ClobberMemory();
    ours_s += seconds_since(start);

    start = std::chrono::steady_clock::now();
    transform_eigen(a, eigen.data(), n);
    benchmark::ClobberMemory();
    eigen_s += seconds_since(start);
  }
  benchmark::DoNotOptimize(ours.data());
  benchmark::DoNotOptimize(eigen.data());
  double runs = (double)state.iterations();
  state.counters["ours_ms"] = ours_s / runs * 1e3;
  state.counters["eigen_ms"] = eigen_s / runs * 1e3;
  state.counters["ratio"] = ours_s / eigen_s;
  state.SetItemsProcessed(state.iterations() * (int64_t)n * 2);
}
BENCHMARK(BM_Transform4x4Points)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

}  // namespace
