// Subdivision to level 2 of a closed quad mesh (a torus grid), against
// OpenSubdiv doing the matching work on the same mesh in the same run:
//   build       vs  TopologyRefiner (factory + uniform refinement to level 2)
//                   + a stencil table of the level-2 vertices on the control
//                   vertices
//   reposition  vs  evaluating that stencil table for new control positions
// (ours gathers the copies' weights into flat arrays on the first
// reposition, reported apart as first_ms; the later ones, timed, are what
// each further step of a drag pays).
// Our build is the two Catmull-Clark steps with their weights; the normals
// of the copy shown, which OpenSubdiv does not compute, are reported beside
// it (normals_ms). Sizes give about 10^3 to 10^6 faces at level 2, and the
// 10^5-quad control mesh (1.6 * 10^6 faces). Both sides run in the same
// loop, one after the other, so that a busy machine slows both alike.
#include <opensubdiv/far/stencilTable.h>
#include <opensubdiv/far/stencilTableFactory.h>
#include <opensubdiv/far/topologyDescriptor.h>
#include <opensubdiv/far/topologyRefinerFactory.h>

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "quib/normals.h"
#include "quib/object.h"
#include "quib/pref_values.h"
#include "quib/selection.h"
#include "quib/subdivision.h"
#include "quib/undo.h"
#include "quib/vertex.h"
#include "quib/view.h"
#include "bench_scene.h"
#include "bench_view.h"

namespace {

using namespace OpenSubdiv;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct Torus {
  int nu, nv;
  std::vector<float> positions;
  std::vector<int> counts, indexes;
};

Torus make_torus(int nu, int nv) {
  Torus t{nu, nv, {}, {}, {}};
  for (int j = 0; j < nv; j++)
    for (int i = 0; i < nu; i++) {
      double a = 2 * M_PI * i / nu, b = 2 * M_PI * j / nv;
      double r = 0.25 * nv / M_PI;  // tube radius: quads about square
      double big = 0.5 * nu / M_PI;
      t.positions.insert(t.positions.end(), {(float)((big + r * std::cos(b)) * std::cos(a)), (float)(r * std::sin(b)),
                                             (float)((big + r * std::cos(b)) * std::sin(a))});
    }
  for (int j = 0; j < nv; j++)
    for (int i = 0; i < nu; i++) {
      int i1 = (i + 1) % nu, j1 = (j + 1) % nv;
      t.counts.push_back(4);
      t.indexes.insert(t.indexes.end(), {j * nu + i, j * nu + i1, j1 * nu + i1, j1 * nu + i});
    }
  return t;
}

QBObject *make_object(const Torus &t) {
  QBObject *o = bench_quad_object(t.positions, t.indexes);
  object_calc_normals_force(o);
  o->subdivision_level = 2;
  return o;
}

struct OsdPoint {
  float v[3];
  void Clear(void * = nullptr) { v[0] = v[1] = v[2] = 0; }
  void AddWithWeight(const OsdPoint &p, float w) {
    v[0] += w * p.v[0], v[1] += w * p.v[1], v[2] += w * p.v[2];
  }
};

// OpenSubdiv's refinement to level 2 and the stencils of the level-2 vertices.
const Far::StencilTable *osd_build(const Torus &t) {
  Far::TopologyDescriptor desc;
  desc.numVertices = (int)(t.positions.size() / 3);
  desc.numFaces = (int)t.counts.size();
  desc.numVertsPerFace = t.counts.data();
  desc.vertIndicesPerFace = t.indexes.data();
  Sdc::Options sdc;
  sdc.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_ONLY);
  using Factory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;
  std::unique_ptr<Far::TopologyRefiner> refiner(Factory::Create(desc, Factory::Options(Sdc::SCHEME_CATMARK, sdc)));
  refiner->RefineUniform(Far::TopologyRefiner::UniformOptions(2));
  Far::StencilTableFactory::Options options;
  options.generateIntermediateLevels = false;
  options.generateOffsets = true;
  return Far::StencilTableFactory::Create(*refiner, options);
}

void report(benchmark::State &state, double ours, double theirs, const char *peer_name) {
  const double quads = (double)state.range(0) * (double)state.range(1);
  state.counters["quads"] = quads;
  state.counters["faces_out"] = 16 * quads;
  state.counters[peer_name] = benchmark::Counter(theirs * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = ours / theirs;
  state.counters["ns_per_face_out"] = benchmark::Counter(ours * 1e9 / (16 * quads), benchmark::Counter::kAvgIterations);
}

void BM_SubdivBuildLevel2(benchmark::State &state) {
  Torus t = make_torus((int)state.range(0), (int)state.range(1));
  QBObject *o = make_object(t);
  delete osd_build(t);
  double ours = 0, theirs = 0, normals = 0;
  for (auto _ : state) {
    o->free_subdivisions();
    Clock::time_point t0 = Clock::now();
    QBObject *first = o->subdivide_level();
    QBObject *second = first->subdivide_level();
    double took = seconds_since(t0);
    state.SetIterationTime(took);
    ours += took;
    t0 = Clock::now();
    qb_object_dirty_all_normals(second);
    qb_object_refresh(second);
    normals += seconds_since(t0);
    object_free(second);
    object_free(first);

    t0 = Clock::now();
    const Far::StencilTable *stencils = osd_build(t);
    theirs += seconds_since(t0);
    delete stencils;
  }
  report(state, ours, theirs, "osd_refine_stencils_ms");
  state.counters["normals_ms"] = benchmark::Counter(normals * 1e3, benchmark::Counter::kAvgIterations);
  object_free(o);
}

void BM_SubdivRepositionLevel2(benchmark::State &state) {
  Torus t = make_torus((int)state.range(0), (int)state.range(1));
  QBObject *o = make_object(t);
  QBObject *copy = qb_object_get_subdivision(o);
  std::unique_ptr<const Far::StencilTable> stencils(osd_build(t));
  std::vector<OsdPoint> control(t.positions.size() / 3), out((size_t)stencils->GetNumStencils());
  std::vector<Vertex *> verts;
  for (listitem *l = o->geom.vertexlist; l; l = l->next) verts.push_back((Vertex *)l->data);
  // The first reposition after a build gathers the flat weights (a drag's
  // first step pays it, the later steps do not): timed apart.
  Clock::time_point first_start = Clock::now();
  for (int k = 0; k < o->subdiv_levels_built; k++) qb_position_subdivided_vertices(o->subdivisions[k]);
  const double first = seconds_since(first_start);
  double ours = 0, theirs = 0;
  int round = 0;
  for (auto _ : state) {
    // Every control vertex moves (a wave that changes every round).
    const float phase = 0.1f * (float)(++round);
    for (size_t i = 0; i < verts.size(); i++) {
      Point3 p{t.positions[3 * i], t.positions[3 * i + 1] + 0.2f * std::sin(phase + (float)i), t.positions[3 * i + 2]};
      vertex_set_point(verts[i], &p);
      control[i].v[0] = p.x, control[i].v[1] = p.y, control[i].v[2] = p.z;
    }
    Clock::time_point t0 = Clock::now();
    for (int k = 0; k < o->subdiv_levels_built; k++) qb_position_subdivided_vertices(o->subdivisions[k]);
    double took = seconds_since(t0);
    state.SetIterationTime(took);
    ours += took;

    t0 = Clock::now();
    stencils->UpdateValues(control, out);
    theirs += seconds_since(t0);
    benchmark::DoNotOptimize(out.data());
  }
  benchmark::DoNotOptimize(copy);
  report(state, ours, theirs, "osd_stencil_eval_ms");
  state.counters["first_ms"] = first * 1e3;
  object_free(o);
}

// The level change a user makes in the program: `adjust_subdivision_level`
// on the selected torus in the world, from no subdivision to level 2 (both
// copies built, their normals, and one redraw of the perspective view that
// shows the level-2 copy). Undo, outside the timing, takes the level back.
// Counters: the command with both copies and their normals (copies_ms),
// then the redraw (redraw_ms).
// The surface limit of the settings is raised for it, as a user would.
void BM_SubdivLevelCommand(benchmark::State &state) {
  QBViewWin *view = bench_view_or_skip(state);
  if (!view) return;
  bench_scene_once();
  const int max_polys = prefs_subdivision_max_polys;
  prefs_subdivision_max_polys = 1 << 30;
  Torus t = make_torus((int)state.range(0), (int)state.range(1));
  QBObject *o = bench_quad_object(t.positions, t.indexes);
  object_calc_normals_force(o);
  object_add_child(qb_get_world(), o);
  set_new_select_mode(SELECT_MODE_OBJECT);
  clear_selection();
  qb_select_object(o);
  view->redraw();
  glFinish();
  double copies = 0, drawn = 0;
  for (auto _ : state) {
    Clock::time_point t0 = Clock::now();
    command_selected_change_subdivision_level(2);
    // What the redraw would build first: both copies and their normals.
    qb_object_get_subdivision(o);
    Clock::time_point t1 = Clock::now();
    view->redraw();
    glFinish();
    copies += std::chrono::duration<double>(t1 - t0).count();
    drawn += seconds_since(t1);
    state.PauseTiming();
    if (o->subdivision_level != 2) state.SkipWithError("the level was not changed");
    UNDO();
    view->redraw();
    glFinish();
    state.ResumeTiming();
  }
  state.counters["quads"] = (double)state.range(0) * (double)state.range(1);
  state.counters["copies_ms"] = benchmark::Counter(copies * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["redraw_ms"] = benchmark::Counter(drawn * 1e3, benchmark::Counter::kAvgIterations);
  clear_all_undos();
  clear_all_redos();
  clear_selection();
  for (listitem *l; (l = qb_get_world()->children);) object_delete((QBObject *)l->data);
  prefs_subdivision_max_polys = max_polys;
}

// Level-2 faces of about 10^3, 10^4, 10^5 and 10^6, then the 10^5-quad
// control mesh.
#define SIZES                                                                                        \
  ->Args({8, 8})->Args({25, 25})->Args({125, 50})->Args({250, 250})->Args({400, 250})->UseManualTime() \
      ->Unit(benchmark::kMillisecond)
BENCHMARK(BM_SubdivBuildLevel2) SIZES;
BENCHMARK(BM_SubdivRepositionLevel2) SIZES;
// It needs an X display (run the benchmarks under xvfb-run).
BENCHMARK(BM_SubdivLevelCommand)->Args({125, 50})->Args({400, 250})->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
