// The union of two overlapping spheres of about 10^3, 10^4 and 10^5
// triangles each: the `boolean` command against CGAL's corefinement
// (corefine_and_compute_union) on the same triangles, in the same run.
// Goal: ours at most 2x CGAL's at 10^5, growing as n log n. Each side is
// timed from its two meshes to its finished result (ours: the command, with
// its regrouping and undo step; CGAL: the corefinement); copying the
// operands happens outside the timing. Counters: faces of each operand, and
// cpu_ms, the process CPU time of the timed part per iteration (on a busy
// machine the wall time mostly measures the wait for a core). The rows of
// one size run one after the other, ours first.
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Surface_mesh.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cmath>
#include <string>
#include <vector>

#include "bench_scene.h"
#include "model/feedback.h"
#include "quib/boolean.h"

namespace {

using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<Kernel::Point_3>;
using Clock = std::chrono::steady_clock;

// The process's CPU time in seconds (all threads).
double cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

// A sphere of triangles: `rings` bands of 2 * rings segments, with poles.
struct Sphere {
  std::vector<float> points;  // x, y, z
  std::vector<int> triangles; // counter-clockwise from outside
};

Sphere sphere(int faces, float radius, const float centre[3]) {
  const int rings = std::max(3, (int)std::lround(std::sqrt(faces / 4.0)));
  const int around = 2 * rings;
  const double pi = 3.14159265358979323846;
  Sphere s;
  auto add = [&](double x, double y, double z) {
    s.points.push_back((float)(centre[0] + radius * x));
    s.points.push_back((float)(centre[1] + radius * y));
    s.points.push_back((float)(centre[2] + radius * z));
    return (int)s.points.size() / 3 - 1;
  };
  auto tri = [&](int a, int b, int c) { s.triangles.insert(s.triangles.end(), {a, b, c}); };
  int south = add(0, 0, -1), north = add(0, 0, 1);
  std::vector<int> ring((size_t)(rings - 1) * around);
  for (int r = 1; r < rings; r++) {
    double t = pi * r / rings - pi / 2;
    for (int i = 0; i < around; i++) {
      double a = 2 * pi * (i + 0.5 * r) / around;
      ring[(size_t)(r - 1) * around + i] = add(std::cos(t) * std::cos(a), std::cos(t) * std::sin(a), std::sin(t));
    }
  }
  auto at = [&](int r, int i) { return ring[(size_t)r * around + (i % around)]; };
  for (int i = 0; i < around; i++) {
    tri(south, at(0, i + 1), at(0, i));
    tri(north, at(rings - 2, i), at(rings - 2, i + 1));
    for (int r = 0; r + 1 < rings - 1; r++) {
      tri(at(r, i), at(r, i + 1), at(r + 1, i + 1));
      tri(at(r, i), at(r + 1, i + 1), at(r + 1, i));
    }
  }
  return s;
}

// `reversed_every`: every so many triangles go round the other way (a
// closed mesh wound both ways, as some imported meshes are); 0 none.
QBObject *to_object(const Sphere &s, int reversed_every = 0) {
  bench_scene_once();
  QBObject *o = new_object(0);
  std::vector<Vertex *> v;
  listitem *tail = nullptr;
  for (size_t i = 0; i < s.points.size(); i += 3) {
    v.push_back(new_vertex_set(s.points[i], s.points[i + 1], s.points[i + 2]));
    tail = qb_object_add_vertex_fast(o, v.back(), tail);
  }
  for (size_t t = 0; t < s.triangles.size(); t += 3) {
    const bool reversed = reversed_every > 0 && (t / 3) % (size_t)reversed_every == 0;
    qb_object_add_triangle(o, v[s.triangles[t]], v[s.triangles[reversed ? t + 2 : t + 1]],
                           v[s.triangles[reversed ? t + 1 : t + 2]]);
  }
  return o;
}

Mesh to_mesh(const Sphere &s) {
  Mesh m;
  std::vector<Mesh::Vertex_index> v;
  for (size_t i = 0; i < s.points.size(); i += 3)
    v.push_back(m.add_vertex(Kernel::Point_3(s.points[i], s.points[i + 1], s.points[i + 2])));
  for (size_t t = 0; t < s.triangles.size(); t += 3)
    m.add_face(v[s.triangles[t]], v[s.triangles[t + 1]], v[s.triangles[t + 2]]);
  return m;
}

const float kCentreA[3] = {0, 0, 0}, kCentreB[3] = {0.53f, 0.31f, 0.17f};

void silent(const char *) {}

void BM_BooleanUnion_Quib(benchmark::State &state, int faces, int reversed_every) {
  Sphere a = sphere(faces, 1, kCentreA), b = sphere(faces, 0.8f, kCentreB);
  QBObject *oa = to_object(a, reversed_every), *ob = to_object(b);
  ModelFeedback saved = model_feedback;
  model_feedback.dialog = silent;
  set_new_select_mode(SELECT_MODE_OBJECT);
  QBObject *world = qb_get_world();
  double cpu = 0;
  for (auto _ : state) {
    QBObject *ca = object_clone(oa), *cb = object_clone(ob);
    object_add_child(world, ca);
    object_add_child(world, cb);
    clear_selection();
    qb_select_object(ca);
    qb_select_object(cb);
    char name[] = "boolean", word[] = "union";
    char *argv[] = {name, word};
    auto start = Clock::now();
    const double cpu_start = cpu_seconds();
    int done = command_do_boolean(2, argv);
    cpu += cpu_seconds() - cpu_start;
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (done != 1) state.SkipWithError("boolean refused");
    clear_all_undos();
    while (world->children) object_delete((QBObject *)world->children->data);
  }
  model_feedback = saved;
  state.counters["faces"] = (double)a.triangles.size() / 3;
  state.counters["cpu_ms"] = 1e3 * cpu / (double)state.iterations();
  object_free(oa);
  object_free(ob);
}

void BM_BooleanUnion_Cgal(benchmark::State &state, int faces) {
  Sphere a = sphere(faces, 1, kCentreA), b = sphere(faces, 0.8f, kCentreB);
  const Mesh ma = to_mesh(a), mb = to_mesh(b);
  double cpu = 0;
  for (auto _ : state) {
    Mesh x = ma, y = mb, out;
    auto start = Clock::now();
    const double cpu_start = cpu_seconds();
    bool done = CGAL::Polygon_mesh_processing::corefine_and_compute_union(x, y, out);
    cpu += cpu_seconds() - cpu_start;
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    if (!done) state.SkipWithError("corefinement failed");
    benchmark::DoNotOptimize(out.number_of_faces());
  }
  state.counters["faces"] = (double)a.triangles.size() / 3;
  state.counters["cpu_ms"] = 1e3 * cpu / (double)state.iterations();
}

// Ours and the peer size by size, so that both rows of a size meet the
// same load.
const bool kRegistered = [] {
  for (int faces : {1000, 10000, 100000}) {
    const std::string size = "/" + std::to_string(faces);
    benchmark::RegisterBenchmark(("BM_BooleanUnion_Quib" + size).c_str(), BM_BooleanUnion_Quib, faces, 0)
        ->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_BooleanUnion_Cgal" + size).c_str(), BM_BooleanUnion_Cgal, faces)
        ->UseManualTime()->Unit(benchmark::kMillisecond);
  }
  // The first sphere wound both ways (one triangle in seven reversed): its
  // result is not sound, and the second try runs. The peer's union takes
  // only meshes wound one way, so this row has ours alone, beside ours on
  // the sphere wound one way above.
  for (int faces : {10000, 100000})
    benchmark::RegisterBenchmark(("BM_BooleanUnion_Quib_WoundBothWays/" + std::to_string(faces)).c_str(),
                                 BM_BooleanUnion_Quib, faces, 7)
        ->UseManualTime()->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace
