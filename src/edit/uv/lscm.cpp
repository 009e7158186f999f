// Unwrapping by least-squares conformal maps: the mesh, its system, the
// solve, and the `object_lscm` / `surfaces_lscm` commands.
//
// Nothing is written until the whole solve has succeeded: the commands
// unwrap first, then record their undo step and write the coordinates, so a
// refused or failed unwrap leaves neither changed coordinates nor an empty
// step behind.
#include "quib/lscm.h"
#include "quib/messages.h"

#include <Eigen/SparseCholesky>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <numeric>

#include "edit/uv/lscm_mesh.h"
#include "model/feedback.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/undo_steps.h"
#include "quib/vertex.h"

namespace {

void add_corner(LSCMMesh &mesh, SVertex *corner, int index) {
  mesh.corner_vertex.push_back(index);
  mesh.corner.push_back(corner);
}

int new_mesh_vertex(LSCMMesh &mesh, Vertex *v) {
  LSCMVertex m;
  m.point[0] = v->x;
  m.point[1] = v->y;
  m.point[2] = v->z;
  m.tex[0] = m.tex[1] = 0;
  m.vertex = v;
  m.locked = false;
  m.variable = -1;
  mesh.vertex.push_back(m);
  return (int)mesh.vertex.size() - 1;
}

void end_facet(LSCMMesh &mesh, const Surface *surface) {
  if (mesh.facet_start.empty()) mesh.facet_start.push_back(0);
  mesh.facet_start.push_back((int)mesh.corner_vertex.size());
  mesh.facet_polygon.push_back((surface->type & SURFACE_FILE_TYPE_MASK) == SURFACE_POLYGON);
}

// Fan triangles of polygons whose frames are well defined; lines and
// zero-area triangles give no equations.
void collect_triangles(LSCMMesh &mesh) {
  mesh.triangles.clear();
  for (size_t f = 0; f + 1 < mesh.facet_start.size(); f++) {
    if (!mesh.facet_polygon[f]) continue;
    int begin = mesh.facet_start[f], end = mesh.facet_start[f + 1];
    for (int j = begin + 1; j + 1 < end; j++) {
      LSCMTriangle t;
      t.index[0] = mesh.corner_vertex[(size_t)begin];
      t.index[1] = mesh.corner_vertex[(size_t)j];
      t.index[2] = mesh.corner_vertex[(size_t)j + 1];
      const double *p0 = mesh.vertex[(size_t)t.index[0]].point;
      const double *p1 = mesh.vertex[(size_t)t.index[1]].point;
      const double *p2 = mesh.vertex[(size_t)t.index[2]].point;
      double e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
      double e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
      double z[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                     e1[0] * e2[1] - e1[1] * e2[0]};
      double a = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]);
      double l2 = std::sqrt(e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2]);
      double zl = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
      if (!(a > 0) || !(zl > 1e-12 * a * l2)) continue;  // no area: no frame
      double x[3] = {e1[0] / a, e1[1] / a, e1[2] / a};
      for (double &k : z) k /= zl;
      double y[3] = {z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]};
      t.a = a;
      t.c = e2[0] * x[0] + e2[1] * x[1] + e2[2] * x[2];
      t.d = e2[0] * y[0] + e2[1] * y[1] + e2[2] * y[2];
      mesh.triangles.push_back(t);
    }
  }
}

int find_root(std::vector<int> &parent, int i) {
  while (parent[(size_t)i] != i) {
    parent[(size_t)i] = parent[(size_t)parent[(size_t)i]];
    i = parent[(size_t)i];
  }
  return i;
}

// The two projection axes: the normal is the axis of least extent (ties go
// to the earlier axis), u runs along the wider of the other two.
void projection_axes(const LSCMMesh &mesh, int *axis_u, int *axis_v) {
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (const LSCMVertex &m : mesh.vertex)
    for (int k = 0; k < 3; k++) {
      lo[k] = std::min(lo[k], m.point[k]);
      hi[k] = std::max(hi[k], m.point[k]);
    }
  double ext[3] = {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]};
  int normal = 0;
  for (int k = 1; k < 3; k++)
    if (ext[k] < ext[normal]) normal = k;
  int a = normal == 0 ? 1 : 0, b = normal == 2 ? 1 : 2;
  *axis_u = ext[a] > ext[b] ? a : b;
  *axis_v = *axis_u == a ? b : a;
}

// One term of a triangle's two rows: the same variable in both, with its
// coefficient in the real and in the imaginary row.
struct RowTerm {
  int variable;  // free variable, or -1 when locked
  double real, imaginary;
  double value;  // the locked value
};

// Both rows of a triangle into the normal equations at once (they share
// their variables), with the locked variables moved to the right-hand side.
// Only the lower triangle is kept: the solver reads no more.
void add_rows(const RowTerm (&row)[6], std::vector<Eigen::Triplet<double>> &triplets, Eigen::VectorXd &rhs) {
  double fixed_real = 0, fixed_imaginary = 0;
  for (const RowTerm &t : row)
    if (t.variable < 0) {
      fixed_real += t.real * t.value;
      fixed_imaginary += t.imaginary * t.value;
    }
  for (const RowTerm &j : row) {
    if (j.variable < 0) continue;
    rhs[j.variable] -= j.real * fixed_real + j.imaginary * fixed_imaginary;
    for (const RowTerm &k : row) {
      if (k.variable < 0 || k.variable > j.variable) continue;
      double value = j.real * k.real + j.imaginary * k.imaginary;
      if (value != 0) triplets.emplace_back(j.variable, k.variable, value);
    }
  }
}

bool placed(const LSCMVertex &m) { return m.locked || m.variable >= 0; }

double distance(const LSCMVertex &a, const LSCMVertex &b) {
  double dx = a.point[0] - b.point[0], dy = a.point[1] - b.point[1], dz = a.point[2] - b.point[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

void lscm_place_leftovers(LSCMMesh &mesh) {
  // A vertex that only zero-area triangles use (a corner on a straight edge,
  // left by dividing an edge) lies on the outline between placed corners:
  // it goes between the nearest placed corners before and after it in its
  // polygon, in proportion to the distances along the outline.
  std::vector<char> done(mesh.vertex.size(), 0);
  for (size_t f = 0; f + 1 < mesh.facet_start.size(); f++) {
    int begin = mesh.facet_start[f], n = mesh.facet_start[f + 1] - begin;
    auto at = [&](int k) -> LSCMVertex & {
      return mesh.vertex[(size_t)mesh.corner_vertex[(size_t)(begin + ((k % n) + n) % n)]];
    };
    for (int k = 0; k < n; k++) {
      LSCMVertex &m = at(k);
      size_t index = (size_t)(&m - mesh.vertex.data());
      if (placed(m) || done[index]) continue;
      double back = 0, ahead = 0;
      int b = k, a = k;
      for (int step = 1; step < n; step++) {
        back += distance(at(b), at(b - 1));
        if (placed(at(--b))) break;
      }
      for (int step = 1; step < n; step++) {
        ahead += distance(at(a), at(a + 1));
        if (placed(at(++a))) break;
      }
      if (!placed(at(b)) || !placed(at(a)) || !(back + ahead > 0)) continue;
      double t = back / (back + ahead);
      for (int i = 0; i < 2; i++) m.tex[i] = at(b).tex[i] + t * (at(a).tex[i] - at(b).tex[i]);
      done[index] = 1;
    }
  }
}

void lscm_mesh_from_object(QBObject *object, LSCMMesh &mesh) {
  mesh = LSCMMesh();
  int n = 0;
  for (listitem *l = object->geom.vertexlist; l; l = l->next) {
    Vertex *v = static_cast<Vertex *>(l->data);
    v->index = n++;
    new_mesh_vertex(mesh, v);
  }
  for (listitem *s = object->geom.surfacelist; s; s = s->next) {
    for (listitem *c = static_cast<Surface *>(s->data)->svlist; c; c = c->next) {
      SVertex *corner = static_cast<SVertex *>(c->data);
      add_corner(mesh, corner, corner->vertex->index);
    }
    end_facet(mesh, static_cast<Surface *>(s->data));
  }
}

void lscm_mesh_from_surfaces(listitem *surfaces, LSCMMesh &mesh) {
  mesh = LSCMMesh();
  if (!surfaces) return;
  QBObject *owner = static_cast<Surface *>(surfaces->data)->owner;
  if (owner)
    for (listitem *l = owner->geom.vertexlist; l; l = l->next) static_cast<Vertex *>(l->data)->index = -1;
  for (listitem *s = surfaces; s; s = s->next) {
    for (listitem *c = static_cast<Surface *>(s->data)->svlist; c; c = c->next) {
      SVertex *corner = static_cast<SVertex *>(c->data);
      Vertex *v = corner->vertex;
      if (v->index < 0 || (v->flags & VERTEX_SEAM)) v->index = new_mesh_vertex(mesh, v);
      add_corner(mesh, corner, v->index);
    }
    end_facet(mesh, static_cast<Surface *>(s->data));
  }
}

int lscm_prepare(LSCMMesh &mesh) {
  collect_triangles(mesh);
  if (mesh.triangles.empty()) return 0;

  int axis_u, axis_v;
  projection_axes(mesh, &axis_u, &axis_v);
  for (LSCMVertex &m : mesh.vertex) {
    m.tex[0] = m.point[axis_u];
    m.tex[1] = m.point[axis_v];
    m.locked = false;
    m.variable = -1;
  }

  // Connected pieces over the triangles with area; each needs its own pins.
  size_t n = mesh.vertex.size();
  std::vector<int> parent(n);
  std::iota(parent.begin(), parent.end(), 0);
  std::vector<char> used(n, 0);
  for (const LSCMTriangle &t : mesh.triangles) {
    int r0 = find_root(parent, t.index[0]);
    for (int k = 0; k < 3; k++) {
      used[(size_t)t.index[k]] = 1;
      int r = find_root(parent, t.index[k]);
      if (r != r0) parent[(size_t)r] = r0;
    }
  }
  struct Extremes {
    int lo[2] = {-1, -1}, hi[2] = {-1, -1};
  };
  std::vector<Extremes> pieces(n);
  for (size_t i = 0; i < n; i++) {
    if (!used[i]) continue;
    Extremes &e = pieces[(size_t)find_root(parent, (int)i)];
    for (int k = 0; k < 2; k++) {
      double t = mesh.vertex[i].tex[k];
      if (e.lo[k] < 0 || t < mesh.vertex[(size_t)e.lo[k]].tex[k]) e.lo[k] = (int)i;
      if (e.hi[k] < 0 || t > mesh.vertex[(size_t)e.hi[k]].tex[k]) e.hi[k] = (int)i;
    }
  }
  for (size_t i = 0; i < n; i++) {
    const Extremes &e = pieces[i];
    if (e.lo[0] < 0) continue;
    // A piece with area never projects to one point: when u does not spread
    // it, v does.
    int k = e.lo[0] != e.hi[0] ? 0 : 1;
    mesh.vertex[(size_t)e.lo[k]].locked = true;
    mesh.vertex[(size_t)e.hi[k]].locked = true;
  }
  int variables = 0;
  for (size_t i = 0; i < n; i++)
    if (used[i] && !mesh.vertex[i].locked) {
      mesh.vertex[i].variable = variables;
      variables += 2;
    }
  return 1;
}

void lscm_assemble(const LSCMMesh &mesh, LSCMSystem &system) {
  int count = 0;
  for (const LSCMVertex &m : mesh.vertex)
    if (m.variable >= 0) count += 2;
  system.free_variables = count;
  system.rhs = Eigen::VectorXd::Zero(count);
  std::vector<Eigen::Triplet<double>> triplets;
  triplets.reserve(mesh.triangles.size() * 21);
  for (const LSCMTriangle &t : mesh.triangles) {
    const LSCMVertex &m0 = mesh.vertex[(size_t)t.index[0]];
    const LSCMVertex &m1 = mesh.vertex[(size_t)t.index[1]];
    const LSCMVertex &m2 = mesh.vertex[(size_t)t.index[2]];
    auto u = [](const LSCMVertex &m, double real, double imaginary) {
      return RowTerm{m.variable, real, imaginary, m.tex[0]};
    };
    auto v = [](const LSCMVertex &m, double real, double imaginary) {
      return RowTerm{m.variable < 0 ? -1 : m.variable + 1, real, imaginary, m.tex[1]};
    };
    const double a = t.a, c = t.c, d = t.d;
    // Real row: (c - a) u0 - d v0 - c u1 + d v1 + a u2; imaginary row:
    // d u0 + (c - a) v0 - d u1 - c v1 + a v2.
    const RowTerm rows[6] = {u(m0, c - a, d), v(m0, -d, c - a), u(m1, -c, -d),
                             v(m1, d, -c),    u(m2, a, 0),      v(m2, 0, a)};
    add_rows(rows, triplets, system.rhs);
  }
  system.matrix.resize(count, count);
  system.matrix.setFromTriplets(triplets.begin(), triplets.end());
}

LscmProgress::LscmProgress(size_t triangles) : shown(triangles >= lscm_progress_threshold) {}

LscmProgress::~LscmProgress() {
  if (shown && progress_bar_is_visible()) set_progress_bar(0);
}

bool LscmProgress::go_on(int percent) {
  if (stopped) return false;
  if (!shown) return true;
  set_progress_bar(percent < 1 ? 1 : percent);
  stopped = model_feedback.escape_pressed() != 0;
  return !stopped;
}

int lscm_solve(const LSCMSystem &system, LSCMMesh &mesh, LscmProgress *progress) {
  if (system.free_variables == 0) return 1;
  using Solver = Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>, Eigen::Lower>;
  Solver solver;
  if (!progress || !progress->shown) {
    solver.compute(system.matrix);
  } else {
    // The factorisation is most of a large unwrap and cannot stop part way:
    // it runs beside this thread, which keeps the bar moving and the
    // interface answering. After Escape the result is thrown away.
    std::future<void> done = std::async(std::launch::async, [&] { solver.compute(system.matrix); });
    int percent = 30;
    do {
      if (!progress->stopped) progress->go_on(percent);
      if (percent < 89) percent++;
    } while (done.wait_for(std::chrono::milliseconds(progress->stopped ? 1000 : 40)) != std::future_status::ready);
    done.get();
    if (progress->stopped) return 0;
  }
  if (solver.info() != Eigen::Success) return 0;
  Eigen::VectorXd x = solver.solve(system.rhs);
  if (solver.info() != Eigen::Success || !x.allFinite()) return 0;
  for (LSCMVertex &m : mesh.vertex)
    if (m.variable >= 0) {
      m.tex[0] = x[m.variable];
      m.tex[1] = x[m.variable + 1];
    }
  return 1;
}

void lscm_write_back(const LSCMMesh &mesh) {
  for (size_t i = 0; i < mesh.corner.size(); i++) {
    const LSCMVertex &m = mesh.vertex[(size_t)mesh.corner_vertex[i]];
    mesh.corner[i]->u = (float)m.tex[0];
    mesh.corner[i]->v = (float)m.tex[1];
  }
}

int lscm_unwrap_mesh(LSCMMesh &mesh, bool *stopped) {
  if (stopped) *stopped = false;
  if (!lscm_prepare(mesh)) {
    model_message("Nothing to unwrap: the surfaces have no area");
    return 0;
  }
  LscmProgress progress(mesh.triangles.size());
  auto cancelled = [&] {
    if (stopped) *stopped = true;
    model_message("LSCM unwrap cancelled");
    return 0;
  };
  if (!progress.go_on(10)) return cancelled();
  LSCMSystem system;
  lscm_assemble(mesh, system);
  if (!progress.go_on(25)) return cancelled();
  if (!lscm_solve(system, mesh, &progress)) {
    if (progress.stopped) return cancelled();
    model_dialog("Unwrapping failed: the solver found no solution. The texture coordinates were left as they were.");
    return 0;
  }
  if (!progress.go_on(95)) return cancelled();
  lscm_place_leftovers(mesh);
  return 1;
}

// ---- Commands ----

namespace {

// The owner all the surfaces share, or null after telling the user why not.
QBObject *single_owner(listitem *surfaces) {
  if (!surfaces) {
    model_message("No surfaces selected");
    return nullptr;
  }
  QBObject *owner = static_cast<Surface *>(surfaces->data)->owner;
  for (listitem *l = surfaces->next; l; l = l->next)
    if (static_cast<Surface *>(l->data)->owner != owner) {
      model_dialog("All surfaces must be in the same single object for LSCM to work.");
      return nullptr;
    }
  return owner;
}

}  // namespace

int lscm_unwrap_surfaces(listitem *surfaces, LSCMMesh &mesh) {
  if (!single_owner(surfaces)) return 0;
  lscm_mesh_from_surfaces(surfaces, mesh);
  return lscm_unwrap_mesh(mesh, nullptr);
}

int surfaces_do_lscm(listitem *surfaces) {
  LSCMMesh mesh;
  if (!lscm_unwrap_surfaces(surfaces, mesh)) return 0;
  lscm_write_back(mesh);
  return 1;
}

void selected_surfaces_lscm(void) {
  listitem *surfaces = qb_selection_get_whole_surfaces_all();
  LSCMMesh mesh;
  if (lscm_unwrap_surfaces(surfaces, mesh)) {
    add_undo_texture_coords("LSCM unwrap", surfaces, nullptr);
    lscm_write_back(mesh);
    model_message("%d surfaces unwrapped", list_count(surfaces));
    model_feedback.redraw_all();
  }
  list_free(&surfaces);
}

void selected_object_lscm(void) {
  listitem *objects = qb_selection_get_poly_objects_ordered();
  std::vector<LSCMMesh> meshes;
  listitem *surfaces = nullptr;
  for (listitem *l = objects; l; l = l->next) {
    QBObject *o = static_cast<QBObject *>(l->data);
    std::fprintf(stderr, "Loading ...\n");
    meshes.emplace_back();
    lscm_mesh_from_object(o, meshes.back());
    bool stopped = false;
    if (!lscm_unwrap_mesh(meshes.back(), &stopped)) {
      meshes.pop_back();
      if (!stopped) continue;
      // Escape: the objects unwrapped before keep their coordinates too.
      meshes.clear();
      break;
    }
    std::fprintf(stderr, "Saving ...\n");
    for (listitem *s = o->geom.surfacelist; s; s = s->next) list_add_item_head(&surfaces, s->data);
  }
  if (!meshes.empty()) {
    add_undo_texture_coords("LSCM unwrap", surfaces, nullptr);
    for (const LSCMMesh &mesh : meshes) lscm_write_back(mesh);
    model_feedback.redraw_all();
  }
  list_free(&surfaces);
  list_free(&objects);
}
