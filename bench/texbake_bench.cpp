// Occlusion baking (ambient occlusion, 256 x 256, supersampling 1) of wavy
// height fields of 10^3 to 10^5 triangles. The occlusion tree's build and
// its ray tests are timed apart, each against Embree (single thread) doing
// the same work in the same iteration: building over the same triangles
// and answering the same rays, those one real bake asked (recorded once
// per scene). Embree's rays start at 1e-4 instead of skipping the shaded
// triangle, which asks nearly the same question at the same cost.
// Counters: milliseconds or nanoseconds per ray of each, and our/Embree.
#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "bench_scene.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "texbake.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// A height field over [0, 1]^2 of about `triangles` triangles, its texture
// coordinates its x and z.
QBObject *height_field(int triangles) {
  // Each grid cell gives two triangles, so the side is the rounded root of half the request: 1000
  // gives sqrt(500) = 22.4, so k = 22 and 968 triangles. The counters therefore report the real
  // list size, not the argument.
  const int k = (int)std::lround(std::sqrt(triangles / 2.0));
  const int n = k + 1;
  QBObject *o = qb_new_object();
  std::vector<Vertex *> v(n * n);
  listitem *tail = nullptr, *surface_tail = nullptr;  // appended in order, each in O(1)
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++) {
      const float x = (float)i / k, z = (float)j / k;
      const float y = 0.08f * std::sin(9.0f * x) * std::cos(7.0f * z) + 0.02f * std::sin(41.0f * x * z);
      v[j * n + i] = new_vertex_set(x, y, z);
      tail = qb_object_add_vertex_fast(o, v[j * n + i], tail);
    }
  for (int j = 0; j < k; j++)
    for (int i = 0; i < k; i++) {
      const int a = j * n + i;
      // The two triangles share the diagonal from a + 1 to a + n and are both wound so that their
      // normals point towards +y. Reversing only one of them would make neighbouring normals
      // disagree.
      const int tri[2][3] = {{a, a + n, a + 1}, {a + 1, a + n, a + n + 1}};
      for (const auto &t : tri) {
        Surface *s = new_surface();
        for (int c : t) surface_add_vertex(s, v[c], v[c]->x, v[c]->z);
        surface_tail = object_add_surface_fast(o, s, surface_tail);
      }
    }
  object_calc_normals(o);
  return o;
}

// What one scene size needs for timing, kept until the program exits and shared by both
// benchmarks.
struct BakeCase {
  zalrtt_context context;  // geometry list of the scene
  std::vector<zalrtt_ray> rays;
  double bake_seconds = 0;
};

zalrtt_settings occlusion_settings() { return {0, 256, 256, 1, ZALRTT_OCCLUSION, 0, 0, 0}; }

// Makes the case for a size on the first request and returns the same one afterwards, so the bake
// runs once per size. The reference stays valid because the map owns each case through a pointer
// and no entry is erased.
BakeCase &bake_case(int triangles) {
  static std::map<int, std::unique_ptr<BakeCase>> made;
  auto &slot = made[triangles];
  if (slot) return *slot;
  bench_scene_once();
  slot = std::make_unique<BakeCase>();
  QBObject *scene = height_field(triangles);
  // One real bake, recording its rays.
  {
    zalrtt_settings s = occlusion_settings();
    zalrtt_context c;
    zalrtt_context_init(&c, &s);
    c.interactive = false;
    // Only this local context is told to log. The context kept for the timed loops is a separate
    // one, set up below.
    c.ray_log = &slot->rays;
    const std::string file = "/tmp/quib_texbake_bench_" + std::to_string(triangles) + ".tga";
    Clock::time_point t = Clock::now();
    zalrtt_export(file.c_str(), scene, &c);
    // Covers the whole export, including ray logging and writing the image, so it is more than the
    // tree build and ray tests together.
    slot->bake_seconds = seconds_since(t);
    std::remove(file.c_str());
  }
  zalrtt_settings s = occlusion_settings();
  zalrtt_context_init(&slot->context, &s);
  slot->context.interactive = false;
  // The triangle list must be filled before the scene is deleted; after that the benchmarks work
  // from the list and the recorded rays alone.
  zalrtt_buildlist(scene, &slot->context);
  object_delete(scene);
  return *slot;
}

RTCDevice embree_device() {
  static RTCDevice device = rtcNewDevice("threads=1");
  return device;
}

// Copies the triangles without sharing vertices: triangle i owns vertices 3i to 3i + 2, so
// triangle 2 uses vertices 6 to 8 and floats 18 to 26. The caller must release the returned scene.
RTCScene embree_scene(const std::vector<zalrtt_triangle> &list) {
  RTCDevice device = embree_device();
  RTCScene scene = rtcNewScene(device);
  RTCGeometry g = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
  float *v = (float *)rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3,
                                              3 * sizeof(float), 3 * list.size());
  unsigned *idx = (unsigned *)rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3,
                                                      3 * sizeof(unsigned), list.size());
  for (size_t i = 0; i < list.size(); i++)
    for (int c = 0; c < 3; c++) {
      v[9 * i + 3 * c] = list[i].corner[c].x;
      v[9 * i + 3 * c + 1] = list[i].corner[c].y;
      v[9 * i + 3 * c + 2] = list[i].corner[c].z;
      idx[3 * i + c] = (unsigned)(3 * i + c);
    }
  // The buffers must be filled before this commit. Attaching gives the scene its own reference, so
  // the local one can be dropped, and committing the scene builds the tree.
  rtcCommitGeometry(g);
  rtcAttachGeometry(scene, g);
  rtcReleaseGeometry(g);
  rtcCommitScene(scene);
  return scene;
}

void BM_TexbakeTreeBuild(benchmark::State &state) {
  BakeCase &b = bake_case((int)state.range(0));
  double ours = 0, embree = 0;
  for (auto _ : state) {
    Clock::time_point t = Clock::now();
    zalrtt_buildtree(&b.context);
    const double o = seconds_since(t);
    t = Clock::now();
    // The time charged to Embree includes copying the triangles into its buffers as well as the
    // build.
    RTCScene scene = embree_scene(b.context.list);
    const double e = seconds_since(t);
    rtcReleaseScene(scene);
    // Only our time becomes the benchmark's reported time; Embree's appears in the counters alone.
    state.SetIterationTime(o);
    ours += o;
    embree += e;
  }
  const double n = (double)state.iterations();
  state.counters["triangles"] = (double)b.context.list.size();
  state.counters["ours_ms"] = 1e3 * ours / n;
  state.counters["embree_ms"] = 1e3 * embree / n;
  // Both sums cover the same iterations, so they divide directly; above 1 means ours is slower.
  state.counters["ratio"] = ours / embree;
  state.counters["ns_per_tri"] = 1e9 * ours / n / (double)b.context.list.size();
}

void BM_TexbakeRays(benchmark::State &state) {
  BakeCase &b = bake_case((int)state.range(0));
  zalrtt_context &c = b.context;
  // The shared case holds only the list at first, so the tree is built here, untimed, whether or
  // not the build benchmark ran before.
  zalrtt_buildtree(&c);
  RTCScene scene = embree_scene(c.list);
  RTCIntersectContext ictx;
  rtcInitIntersectContext(&ictx);
  double ours = 0, embree = 0;
  long blocked_ours = 0, blocked_embree = 0;
  for (auto _ : state) {
    Clock::time_point t = Clock::now();
    for (const zalrtt_ray &r : b.rays) {
      // The triangle to skip is passed through the context, so it must be set anew before each
      // test.
      c.shaded = r.shaded;
      blocked_ours += zalrtt_ray_blocked(r.origin, r.direction, r.distance, &c);
    }
    const double o = seconds_since(t);
    t = Clock::now();
    for (const zalrtt_ray &r : b.rays) {
      // Filled afresh for each ray because Embree overwrites tfar on a hit.
      RTCRay ray;
      ray.org_x = r.origin.x, ray.org_y = r.origin.y, ray.org_z = r.origin.z;
      ray.dir_x = r.direction.x, ray.dir_y = r.direction.y, ray.dir_z = r.direction.z;
      ray.tnear = 1e-4f;
      ray.tfar = r.distance;
      ray.time = 0;
      ray.mask = 0xffffffff;
      ray.id = 0;
      ray.flags = 0;
      rtcOccluded1(scene, &ictx, &ray);
      // Embree reports an occluded ray by setting tfar to minus infinity; an unblocked ray keeps
      // its distance.
      blocked_embree += ray.tfar < 0;
    }
    const double e = seconds_since(t);
    state.SetIterationTime(o);
    ours += o;
    embree += e;
  }
  rtcReleaseScene(scene);
  const double rays = (double)b.rays.size() * (double)state.iterations();
  state.counters["triangles"] = (double)c.list.size();
  state.counters["rays"] = (double)b.rays.size();
  state.counters["ours_ns_ray"] = 1e9 * ours / rays;
  state.counters["embree_ns_ray"] = 1e9 * embree / rays;
  state.counters["ratio"] = ours / embree;
  // A fraction of all rays, so 0.25 means one in four was blocked. The two fractions should lie
  // close together, or the two sides are not answering the same question.
  state.counters["blocked_ours"] = blocked_ours / rays;
  state.counters["blocked_embree"] = blocked_embree / rays;
  state.counters["whole_bake_s"] = b.bake_seconds;
}

}  // namespace

BENCHMARK(BM_TexbakeTreeBuild)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);
// One iteration already runs through all the recorded rays on both sides. Manual time is required
// because the loop sets its own iteration time.
BENCHMARK(BM_TexbakeRays)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
