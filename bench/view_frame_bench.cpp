// One redraw of the perspective view with a scene of 10^5 and 10^6
// triangles, against the limit of the same GL: the same work drawn from
// plain vertex arrays into the same window with the same projection.
//
// Needs an X display (run the benchmarks under xvfb-run). The view is a real
// Togl widget bound to a QBViewWin. The rows compare in pairs of equal work:
// - BM_ViewFrame (a redraw with the default display options) against
//   BM_VertexArrayLimitSameWork: the triangles filled and lit (two-sided,
//   polygon offset), every edge of every surface as a line blended over
//   them (an edge between two surfaces is drawn by each, as the view does),
//   every vertex as a point of the view's size. The view also draws its
//   grid and axes (a few hundred lines).
// - BM_ViewFrameFilledLit (the filled, lit scene alone) against
//   BM_VertexArrayLimitLit: the same triangles with normals, lit by the
//   same light.
// - BM_VertexArrayLimit: the triangles unlit, no edges, no points; the
//   floor of the GL for the triangles alone (not the same work as a view's
//   frame).
// BM_FirstFrameAfterLoad times reading a .qb file of 10^6 quads and the
// first frame that shows it (its arrays are built then).
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <tcl.h>
#include <tk.h>
#include <togl.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "model/world.h"
#include "quib/model_file.h"
#include "quib/normals.h"
#include "quib/palette.h"
#include "quib/pref_values.h"
#include "quib/entity.h"
#include "quib/hierarchy.h"
#include "quib/object.h"
#include "quib/vertex.h"
#include "quib/view.h"
#include "shell/tcl_bridge.h"
#include "bench_view.h"

namespace {

// The filled, lit scene without the editing overlays and guides.
struct FilledLitOnly {
  int saved[4] = {prefs_show_vertices_3d, prefs_show_surfaces_3d, prefs_grid3d_show, prefs_show_axis};
  FilledLitOnly() {
    prefs_show_vertices_3d = prefs_show_surfaces_3d = prefs_grid3d_show = prefs_show_axis = 0;
  }
  ~FilledLitOnly() {
    prefs_show_vertices_3d = saved[0], prefs_show_surfaces_3d = saved[1];
    prefs_grid3d_show = saved[2], prefs_show_axis = saved[3];
  }
};

void BM_ViewFrame(benchmark::State &state) {
  QBViewWin *view = bench_view_or_skip(state);
  if (!view) return;
  scene_of(state.range(0));
  view->redraw();  // arrays built outside the timing
  for (auto _ : state) {
    view->redraw();
    glFinish();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["triangles"] = (double)state.range(0);
}

void BM_ViewFrameFilledLit(benchmark::State &state) {
  QBViewWin *view = bench_view_or_skip(state);
  if (!view) return;
  scene_of(state.range(0));
  FilledLitOnly options;
  view->redraw();  // arrays built outside the timing
  for (auto _ : state) {
    view->redraw();
    glFinish();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["triangles"] = (double)state.range(0);
}

// A .qb file of 10^6 quads (written once), then per run: read it, put its
// objects into the scene and draw the first frame (the arrays are built
// then), with the default display options.
void BM_FirstFrameAfterLoad(benchmark::State &state) {
  QBViewWin *view = bench_view_or_skip(state);
  if (!view) return;
  const int side = 1000;
  char name[] = "/tmp/quib-first-frame-XXXXXX.qb";
  int fd = mkstemps(name, 3);
  if (fd < 0) {
    state.SkipWithError("no temporary file");
    return;
  }
  close(fd);
  {
    QBObject *grid = qb_new_object();
    std::vector<Vertex *> at((size_t)(side + 1) * (side + 1));
    listitem *tail = nullptr;
    for (int r = 0; r <= side; r++)
      for (int c = 0; c <= side; c++) {
        Vertex *v = new_vertex_set(-2.0f + 4.0f * c / side, -2.0f + 4.0f * r / side, 0);
        at[(size_t)r * (side + 1) + c] = v;
        tail = qb_object_add_vertex_fast(grid, v, tail);
      }
    listitem *stail = nullptr;
    for (int r = 0; r < side; r++)
      for (int c = 0; c < side; c++) {
        Surface *s = new_surface();
        surface_add_quad_refs(s, at[(size_t)r * (side + 1) + c], at[(size_t)r * (side + 1) + c + 1],
                              at[(size_t)(r + 1) * (side + 1) + c + 1],
                              at[(size_t)(r + 1) * (side + 1) + c]);
        stail = object_add_surface_fast(grid, s, stail);
      }
    QBWorld *top = qb_new_world();
    object_add_child(top, grid);
    if (!write_qb_object(name, top)) state.SkipWithError("save failed");
    object_free(top);
  }
  QBObject *world = qb_get_world();
  for (listitem *l = world->children; l;) {  // the other benchmarks' scenes
    QBObject *o = (QBObject *)l->data;
    l = l->next;
    object_remove_child(world, o);
  }
  for (auto _ : state) {
    QBObject *top = readfile_qb2(name);
    if (!top) {
      state.SkipWithError("load failed");
      break;
    }
    listitem *loaded = nullptr;
    while (top->children) {
      QBObject *o = (QBObject *)top->children->data;
      object_remove_child(top, o);
      object_add_child(world, o);
      list_add_item(&loaded, o);
    }
    view->redraw();
    glFinish();
    state.PauseTiming();
    for (listitem *l = loaded; l; l = l->next) {
      object_remove_child(world, (QBObject *)l->data);
      object_free((QBObject *)l->data);
    }
    list_free(&loaded);
    object_free(top);
    state.ResumeTiming();
  }
  std::remove(name);
  state.counters["quads"] = (double)side * side;
}

// The limit: the same triangles with a normal each corner, lit by one
// light, from one vertex array (no index), in the same window.
void BM_VertexArrayLimitLit(benchmark::State &state) {
  QBViewWin *view = bench_view_or_skip(state);
  if (!view) return;
  Grid g = make_grid(state.range(0));
  const GLsizei vertices = (GLsizei)(g.triangles.size() / 3);
  std::vector<float> normals(g.triangles.size());
  for (size_t i = 0; i < normals.size(); i += 3) normals[i] = 0, normals[i + 1] = 0, normals[i + 2] = 1;
  for (auto _ : state) {
    view->set_current();
    view->clear();
    glEnable(GL_DEPTH_TEST);
    view->opengl_set_projection_and_position();
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, g.triangles.data());
    glNormalPointer(GL_FLOAT, 0, normals.data());
    glDrawArrays(GL_TRIANGLES, 0, vertices);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisable(GL_LIGHTING);
    view->swap_buffers();
    glFinish();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["triangles"] = (double)state.range(0);
}

void BM_VertexArrayLimit(benchmark::State &state) {
  QBViewWin *view = bench_view_or_skip(state);
  if (!view) return;
  Grid g = make_grid(state.range(0));
  const GLsizei vertices = (GLsizei)(g.triangles.size() / 3);
  for (auto _ : state) {
    view->set_current();
    view->clear();
    glEnable(GL_DEPTH_TEST);
    view->opengl_set_projection_and_position();
    glColor3f(0.7f, 0.7f, 0.7f);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, g.triangles.data());
    glDrawArrays(GL_TRIANGLES, 0, vertices);
    glDisableClientState(GL_VERTEX_ARRAY);
    view->swap_buffers();
    glFinish();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["triangles"] = (double)state.range(0);
}

// The limit of a default frame's work: the lit triangles, each triangle's
// three edges as lines blended at the view's edge colour and alpha, and
// every grid vertex as a point, from plain client arrays.
void BM_VertexArrayLimitSameWork(benchmark::State &state) {
  QBViewWin *view = bench_view_or_skip(state);
  if (!view) return;
  Grid g = make_grid(state.range(0));
  const GLsizei vertices = (GLsizei)(g.triangles.size() / 3);
  std::vector<float> normals(g.triangles.size());
  for (size_t i = 0; i < normals.size(); i += 3) normals[i] = 0, normals[i + 1] = 0, normals[i + 2] = 1;
  std::vector<float> edges;
  edges.reserve(g.triangles.size() * 2);
  for (size_t t = 0; t < g.triangles.size(); t += 9)
    for (int k = 0; k < 3; k++) {
      const float *a = &g.triangles[t + (size_t)k * 3], *b = &g.triangles[t + (size_t)((k + 1) % 3) * 3];
      edges.insert(edges.end(), a, a + 3), edges.insert(edges.end(), b, b + 3);
    }
  std::vector<float> points;
  for (int r = 0; r <= g.rows; r++)
    for (int c = 0; c <= g.cols; c++) {
      points.push_back(-2.0f + 4.0f * (float)c / (float)g.cols);
      points.push_back(-2.0f + 4.0f * (float)r / (float)g.rows);
      points.push_back(0);
    }
  for (auto _ : state) {
    view->set_current();
    view->clear();
    glEnable(GL_DEPTH_TEST);
    view->opengl_set_projection_and_position();
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, g.triangles.data());
    glNormalPointer(GL_FLOAT, 0, normals.data());
    glDrawArrays(GL_TRIANGLES, 0, vertices);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_LIGHTING);
    glPointSize(3);
    glColor3f(0, 0.39f, 0.78f);
    glVertexPointer(3, GL_FLOAT, 0, points.data());
    glDrawArrays(GL_POINTS, 0, (GLsizei)(points.size() / 3));
    glPointSize(1);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(0.2f, 0.2f, 0.2f, 0.5f);
    glVertexPointer(3, GL_FLOAT, 0, edges.data());
    glDrawArrays(GL_LINES, 0, (GLsizei)(edges.size() / 3));
    glDisable(GL_BLEND);
    glDisableClientState(GL_VERTEX_ARRAY);
    view->swap_buffers();
    glFinish();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["triangles"] = (double)state.range(0);
}

BENCHMARK(BM_ViewFrame)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VertexArrayLimitSameWork)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VertexArrayLimit)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewFrameFilledLit)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VertexArrayLimitLit)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFrameAfterLoad)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace
