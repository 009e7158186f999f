// Delaunay triangulation of 10^3 to 10^6 points scattered uniformly over a
// square, against qhull on the same points in the same iteration: the
// qdelaunay program (reading the points from a file and writing its
// triangles to /dev/null, so its time includes start-up and text) and
// libqhull in this process ("d Qbb Qt", the options qdelaunay runs with,
// from the coordinate array to the list of lower facets).
// Goal: within 2x of qdelaunay at 10^5 and 10^6. Both peers also check the
// answer: `same` is 1 when libqhull's triangles are exactly ours (points in
// general position have one Delaunay triangulation).
// Counters: seconds of ours and of each peer, the ratios, triangles.
//
// BM_DelaunayCommand times the command a user runs (`delaunay 0` on the
// selected vertices of one object, adding the triangles to it with their
// undo step) and one redraw of the perspective view after it. It needs an X
// display (run the benchmarks under xvfb-run).
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <vector>

extern "C" {
#include <libqhull_r/libqhull_r.h>
}

#include "bench_files.h"
#include "bench_scene.h"
#include "bench_view.h"
#include "quib/delaunay.h"
#include "quib/render.h"
#include "quib/view.h"

namespace {

void scattered(long n, std::vector<double> *a, std::vector<double> *b) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0, 100);
  a->resize((size_t)n);
  b->resize((size_t)n);
  for (long i = 0; i < n; i++) (*a)[(size_t)i] = u(rng), (*b)[(size_t)i] = u(rng);
}

using Triple = std::array<int, 3>;

// libqhull's lower facets as sorted index triples; empty on failure.
std::vector<Triple> qhull_triangles(std::vector<coordT> &coords, int count) {
  std::vector<Triple> out;
  qhT context;
  qhT *qh = &context;
  qh_zero(qh, stderr);
  const int failed = qh_new_qhull(qh, 2, count, coords.data(), False, (char *)"qhull d Qbb Qt", nullptr, stderr);
  if (!failed) {
    facetT *facet;
    vertexT *vertex, **vertexp;
    FORALLfacets {
      if (facet->upperdelaunay) continue;
      Triple t{};
      int k = 0;
      FOREACHvertex_(facet->vertices) if (k < 3) t[(size_t)k++] = qh_pointid(qh, vertex->point);
      std::sort(t.begin(), t.end());
      out.push_back(t);
    }
  }
  qh_freeqhull(qh, !qh_ALL);
  int curlong, totlong;
  qh_memfreeshort(qh, &curlong, &totlong);
  return out;
}

void BM_Delaunay(benchmark::State &state) {
  std::vector<double> a, b;
  scattered(state.range(0), &a, &b);
  std::vector<coordT> coords;
  for (size_t i = 0; i < a.size(); i++) coords.insert(coords.end(), {a[i], b[i]});
  const std::string file = (bench_folder() / "delaunay_points.txt").string();
  FILE *f = std::fopen(file.c_str(), "w");
  if (!f) {
    state.SkipWithError("cannot write the points");
    return;
  }
  std::fprintf(f, "2\n%zu\n", a.size());
  for (size_t i = 0; i < a.size(); i++) std::fprintf(f, "%.17g %.17g\n", a[i], b[i]);
  std::fclose(f);
  const std::string command = "qdelaunay i Qt < " + file + " > /dev/null";

  std::vector<int> ours;
  std::vector<Triple> theirs;
  double ours_s = 0, program_s = 0, library_s = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    const char *message = nullptr;
    if (delaunay_triangles(a, b, &ours, &message) != 1) state.SkipWithError("ours failed");
    const double t_ours = bench_seconds_since(t0);
    auto t1 = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) state.SkipWithError("qdelaunay failed");
    program_s += bench_seconds_since(t1);
    auto t2 = std::chrono::steady_clock::now();
    theirs = qhull_triangles(coords, (int)a.size());
    library_s += bench_seconds_since(t2);
    if (theirs.empty()) state.SkipWithError("libqhull failed");
    ours_s += t_ours;
    state.SetIterationTime(t_ours);
  }
  std::vector<Triple> mine;
  for (size_t t = 0; t + 2 < ours.size(); t += 3) {
    Triple s{ours[t], ours[t + 1], ours[t + 2]};
    std::sort(s.begin(), s.end());
    mine.push_back(s);
  }
  std::sort(mine.begin(), mine.end());
  std::sort(theirs.begin(), theirs.end());
  const double n = (double)state.iterations();
  state.counters["ours_s"] = ours_s / n;
  state.counters["qdelaunay_s"] = program_s / n;
  state.counters["libqhull_s"] = library_s / n;
  state.counters["ratio"] = ours_s / program_s;
  state.counters["ratio_lib"] = ours_s / library_s;
  state.counters["triangles"] = (double)mine.size();
  state.counters["same"] = mine == theirs ? 1 : 0;
}

// The command on one object's selected loose vertices and the frame after
// it; undo (outside the timing) takes the triangles away again.
void BM_DelaunayCommand(benchmark::State &state) {
  QBViewWin *view = bench_view_or_skip(state);
  if (!view) return;
  bench_scene_once();
  std::vector<double> a, b;
  scattered(state.range(0), &a, &b);
  QBObject *points = qb_new_object();
  listitem *tail = nullptr;
  // Over the square the view shows, [-2, 2]^2 at z = 0.
  for (size_t i = 0; i < a.size(); i++)
    tail = qb_object_add_vertex_fast(points, new_vertex_set((float)(a[i] / 25 - 2), (float)(b[i] / 25 - 2), 0), tail);
  object_add_child(qb_get_world(), points);
  set_new_select_mode(SELECT_MODE_VERTEX);
  clear_selection();
  qb_selection_select_vertexlist(points->geom.vertexlist);
  view->redraw();
  glFinish();
  for (auto _ : state) {
    selected_delaunay(0);
    view->redraw();
    glFinish();
    state.PauseTiming();
    state.counters["triangles"] = points->geom.numsurface;
    UNDO();
    view->redraw();
    glFinish();
    state.ResumeTiming();
  }
  clear_all_undos();
  clear_all_redos();
  clear_selection();
  object_delete(points);
}

}  // namespace

BENCHMARK(BM_Delaunay)->RangeMultiplier(10)->Range(1000, 1000000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DelaunayCommand)->RangeMultiplier(10)->Range(1000, 1000000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
