// Delaunay triangulation of the selected vertices, and the step that
// records the triangles added to an object.
//
// The vertices are projected onto a coordinate plane. Before any triangle
// is made the points are checked as lifted onto the paraboloid z = x^2 +
// y^2 (scaled by 1000 first): three of them must not lie on one line and
// some point must lie off the plane of those three by more than a small
// volume, else the points are refused as lying in one place, on one line or
// on one circle. The triangles then come from the planar triangulation of
// planar_delaunay.h, which is the lower hull of the lifted points.
#include "quib/delaunay.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include "edit/planar_delaunay.h"
#include "edit/position_index.h"
#include "model/feedback.h"
#include "model/math/plane_predicates.h"
#include "quib/extrude.h"
#include "quib/messages.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/vertex.h"

namespace {

const char *const kNoHull = "Unable to perform this function\nbecause one or more points are in the same position or plane";

// Lifted volumes within this of zero count as flat.
constexpr double kVolumeTolerance = 0.1;

// Whether three lifted points lie on one line (every component of the
// cross product of their differences exactly zero).
bool collinear(const double *p, const double *q, const double *r) {
  return (r[2] - p[2]) * (q[1] - p[1]) - (q[2] - p[2]) * (r[1] - p[1]) == 0 &&
         (q[2] - p[2]) * (r[0] - p[0]) - (q[0] - p[0]) * (r[2] - p[2]) == 0 &&
         (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0]) == 0;
}

// The plane coordinates of a vertex for the axis word.
void plane_coordinates(const Vertex *v, int axis, double *a, double *b) {
  switch (axis) {
    case 0:
      *a = v->x, *b = v->y;
      break;
    case 1:
      *a = v->z, *b = v->y;
      break;
    default:
      *a = v->x, *b = v->z;
      break;
  }
}

// The run shared by the command and its callers; `stop` is asked after
// every point added.
template <typename Stop>
int triangulate(const std::vector<double> &a, const std::vector<double> &b, std::vector<int> *triangles,
                const char **message, Stop stop) {
  *message = kNoHull;
  try {
    const size_t n = std::min(a.size(), b.size());
    if (n < 3) return 0;
    // The refusal checks look at the scaled points; the triangles are made
    // from the points as given (a scaled double may round, which could move
    // a point across a nearly shared circle).
    std::vector<double> xy(2 * n), scaled(2 * n), lifted(3 * n);
    for (size_t i = 0; i < n; i++) {
      const double x = 1000 * a[i], y = 1000 * b[i];
      scaled[2 * i] = lifted[3 * i] = x;
      scaled[2 * i + 1] = lifted[3 * i + 1] = y;
      lifted[3 * i + 2] = x * x + y * y;
      xy[2 * i] = a[i];
      xy[2 * i + 1] = b[i];
    }
    // Three points off one line, taken in list order from the front.
    size_t k = 0;
    while (collinear(&lifted[3 * k], &lifted[3 * ((k + 1) % n)], &lifted[3 * ((k + 2) % n)])) {
      k++;
      if ((k + 1) % n == 0) return 0;
    }
    const size_t l = (k + 1) % n, m = (k + 2) % n;
    // The first point after them that lies off their lifted plane.
    size_t off = (m + 1) % n;
    while (in_circle_2d(&scaled[2 * k], &scaled[2 * l], &scaled[2 * m], &scaled[2 * off], kVolumeTolerance) == 0) {
      off = (off + 1) % n;
      if (off == k) {
        std::printf("false at VolumeSign\n");
        return 0;
      }
    }
    // Of points at one place the first in the list is used.
    std::vector<int> order(n);
    for (size_t i = 0; i < n; i++) order[i] = (int)i;
    bool stopped = false;
    if (!planar_delaunay(xy, order, triangles, [&](int done) { return stopped = stop(done); })) {
      if (stopped) *message = nullptr;
      return 0;
    }
    *message = nullptr;
    return 1;
  } catch (const std::bad_alloc &) {
    *message = nullptr;
    return -1;
  }
}

}  // namespace

int delaunay_triangles(const std::vector<double> &a, const std::vector<double> &b, std::vector<int> *triangles,
                       const char **message) {
  return triangulate(a, b, triangles, message, [](int) { return false; });
}

// ---- The step ----

UndoableAddSurfaces::UndoableAddSurfaces(listitem *list, int out) : detached(out) {
  for (listitem *l = list; l; l = l->next) surfaces.push_back(static_cast<Surface *>(l->data));
  // The list has the newest first: keep the order they were added in.
  std::reverse(surfaces.begin(), surfaces.end());
}

UndoableAddSurfaces::~UndoableAddSurfaces() {
  if (detached)
    for (Surface *s : surfaces) surface_free(s);
}

void UndoableAddSurfaces::execute() {
  UndoableSelection::execute();
  clear_selection();
  listitem *list = nullptr;
  for (Surface *s : surfaces) list_add_item_head(&list, s);
  qb_selection_select_surfacelist(list);
  list_free(&list);
  model_feedback.status();
}

namespace {

// The distinct owners of the surfaces, in first-seen order.
std::vector<QBObject *> owners_of(const std::vector<Surface *> &surfaces) {
  std::vector<QBObject *> owners;
  for (Surface *s : surfaces)
    if (std::find(owners.begin(), owners.end(), s->owner) == owners.end()) owners.push_back(s->owner);
  return owners;
}

}  // namespace

void UndoableAddSurfaces::undo() {
  // The selection the step left, while its surfaces are still in place.
  qb_selection_free(after);
  after = qb_selection_get_snapshot();
  std::vector<QBObject *> owners = owners_of(surfaces);
  for (QBObject *o : owners) {
    listitem *mine = nullptr;
    for (Surface *s : surfaces)
      if (s->owner == o) list_add_item_head(&mine, s);
    object_remove_surfaces(o, mine);
    list_free(&mine);
    object_calc_normals_force(o);
  }
  detached = 1;
  if (before) qb_selection_restore_from_snapshot(before);
  model_feedback.status();
  model_feedback.redraw_all();
  selection_changed("undo");
}

void UndoableAddSurfaces::redo() {
  for (Surface *s : surfaces) object_add_surface_head(s->owner, s);
  for (QBObject *o : owners_of(surfaces)) object_calc_normals_force(o);
  detached = 0;
  UndoableSelection::redo();
}

void selected_delaunay(int axis) {
  if (axis < 0 || axis > 2) {
    model_dialog("delaunay: the axis must be 0 (XY), 1 (ZY) or 2 (XZ).");
    return;
  }
  listitem *selected = qb_selection_get_vertices();
  std::vector<Vertex *> vertices;
  for (listitem *l = selected; l; l = l->next) vertices.push_back(static_cast<Vertex *>(l->data));
  if (vertices.size() <= 3) {
    list_free(&selected);
    model_dialog("Please select 4 or more vertices.");
    return;
  }
  const bool one_object = vertices_owned_by_same_object(selected);
  list_free(&selected);

  std::vector<double> a(vertices.size()), b(vertices.size());
  for (size_t n = 0; n < vertices.size(); n++) plane_coordinates(vertices[n], axis, &a[n], &b[n]);
  std::vector<int> triangles;
  const char *message = nullptr;
  const int total = (int)vertices.size();
  model_message("delaunay...");
  int made = triangulate(a, b, &triangles, &message, [total](int done) {
    if (total < 2000) return false;
    set_progress_bar_tick(total, done);
    return done % 256 == 0 && check_escape_pressed() != 0;
  });
  if (progress_bar_is_visible()) set_progress_bar(0);
  if (made < 0) {
    model_dialog("Delaunay: not enough memory for %d vertices; nothing was changed.", total);
    return;
  }
  if (made == 0) {
    if (message)
      model_dialog("%s", message);
    else
      model_message("delaunay cancelled");
    return;
  }

  QBObject *target = one_object ? vertices[0]->owner : qb_new_object();
  // In a new object, one copy per place (the first made there).
  std::unique_ptr<PositionIndex> copies;
  if (!one_object) copies = std::make_unique<PositionIndex>(target);
  auto copy_of = [&](Vertex *v) {
    Vertex *c = copies->find(*v);
    if (!c) {
      Point3 p = *v;
      c = object_add_new_vertex_head(target, &p);
      copies->add(c);
    }
    return c;
  };
  listitem *added = nullptr;
  for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
    Vertex *corner[3];
    for (int k = 0; k < 3; k++) {
      Vertex *v = vertices[(size_t)triangles[t + (size_t)k]];
      corner[k] = one_object ? v : copy_of(v);
    }
    Surface *s = qb_object_add_triangle(target, corner[0], corner[1], corner[2]);
    if (one_object) list_add_item_head(&added, s);
  }
  object_calc_normals_force(target);
  if (!one_object) {
    if (!add_undoable_world_add_object("create mesh", target)) object_free(target);
  } else if (!add_undoable("create mesh", new UndoableAddSurfaces(added, 0))) {
    // Not recorded: the triangles go again, the object as it was.
    object_remove_surfaces(target, added);
    for (listitem *l = added; l; l = l->next) surface_free(static_cast<Surface *>(l->data));
    object_calc_normals_force(target);
  }
  list_free(&added);
  model_feedback.redraw_all();
  if (!one_object)
    model_dialog(
        "A new object containing copies of the selected vertices was created\nbecause all of the selected vertices "
        "were not owned by the same object");
}
