// The exported subtraction on space-partitioning trees: the selected objects'
// surfaces become convex polygons (a non-convex or warped surface goes in as
// its triangles), the trees subtract, and the polygons left make one new
// object that replaces both operands as one undo step.
#include "quib/bsp_boolean.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "edit/position_index.h"
#include "model/feedback.h"
#include "quib/boolean_undo.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/triangulate.h"
#include "quib/undo.h"
#include "quib/vertex.h"
#include "shapes/boolean_operands.h"
#include "shapes/bsp_tree.h"

namespace {


std::vector<BspVertex> corners_of(Surface *s) {
  std::vector<BspVertex> out;
  for (listitem *l = s->svlist; l; l = l->next) {
    SVertex *c = static_cast<SVertex *>(l->data);
    out.push_back({{c->vertex->x, c->vertex->y, c->vertex->z}, {c->normal.x, c->normal.y, c->normal.z}, c->u, c->v, 0});
  }
  return out;
}

// True when the polygon lies in its plane and turns one way once round: the
// trees may take it as it is.
bool is_flat_convex(const std::vector<BspVertex> &v, const BspPlane &plane) {
  const size_t n = v.size();
  if (n == 3) return true;
  const double kPi = 3.14159265358979323846;
  double turning = 0;
  for (size_t i = 0; i < n; i++) {
    const float *p = v[i].pos, *q = v[(i + 1) % n].pos, *r = v[(i + 2) % n].pos;
    if (std::fabs(plane.n[0] * p[0] + plane.n[1] * p[1] + plane.n[2] * p[2] - plane.w) > 1e-5f) return false;
    double e1[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]}, e2[3] = {r[0] - q[0], r[1] - q[1], r[2] - q[2]};
    double cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    double sine = cross[0] * plane.n[0] + cross[1] * plane.n[1] + cross[2] * plane.n[2];
    double cosine = e1[0] * e2[0] + e1[1] * e2[1] + e1[2] * e2[2];
    double scale = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]) *
                   std::sqrt(e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2]);
    if (sine < -1e-6 * scale) return false;
    turning += std::atan2(sine, cosine);
  }
  return turning < 2 * kPi + 1e-3;
}

// The polygons of the object's surfaces in list order.
std::vector<BspPolygon> polygons_of(QBObject *object) {
  std::vector<BspPolygon> polygons;
  for (listitem *l = object->geom.surfacelist; l; l = l->next) {
    Surface *s = static_cast<Surface *>(l->data);
    BspPolygon p;
    std::vector<BspVertex> corners = corners_of(s);
    if (!bsp_make_polygon(corners, &p)) continue; /* no plane: nothing to clip with */
    if (is_flat_convex(p.vertices, p.plane)) {
      polygons.push_back(std::move(p));
      continue;
    }
    listitem *triangles = surface_get_triangulations(s);
    if (!triangles) {
      polygons.push_back(std::move(p)); /* the tessellator refused it: as it is */
      continue;
    }
    list_reverse(&triangles); /* the order of delivery */
    for (listitem *t = triangles; t; t = t->next)
      if (bsp_make_polygon(corners_of(static_cast<Surface *>(t->data)), &p)) polygons.push_back(std::move(p));
    qb_surfacelist_free(&triangles);
  }
  return polygons;
}

QBObject *object_of_polygons(const std::vector<BspPolygon> &polygons) {
  QBObject *object = new_object(0);
  object_set_name(object, "object");
  PositionIndex places(object);
  listitem *vertex_tail = nullptr, *surface_tail = nullptr;
  for (const BspPolygon &p : polygons) {
    Surface *s = new_surface();
    const int n = (int)p.vertices.size();
    for (int j = 0; j < n; j++) {
      const BspVertex &bv = p.vertices[(size_t)j];
      std::printf("poly size %d   %d\n", n, j);
      Point3 at = {bv.pos[0], bv.pos[1], bv.pos[2]};
      Vertex *v = places.find(at);
      if (!v) {
        v = new_vertex_set(at.x, at.y, at.z);
        vertex_tail = qb_object_add_vertex_fast(object, v, vertex_tail);
        places.add(v);
      }
      surface_add_vertex(s, v, bv.u, bv.v);
    }
    surface_tail = object_add_surface_fast(object, s, surface_tail);
  }
  object_calc_normals_force(object);
  return object;
}

}  // namespace

void command_do_boolean3(void) {
  QBObject *a = nullptr, *b = nullptr;
  if (!boolean_selected_operands(&a, &b)) return;
  std::printf("BOOLEAN 3\n");
  std::vector<BspPolygon> left;
  try {
    std::vector<BspPolygon> pa = polygons_of(a), pb = polygons_of(b);
    // Trees of polygons in general position split each other into up to
    // quadratically many pieces; past this bound the run stops, as it does
    // on Escape, before memory runs out.
    BspWork work(bsp_work_bound(pa.size() + pb.size()), [] { return model_feedback.escape_pressed(); });
    std::unique_ptr<BspNode> ta = bsp_tree_of(std::move(pa)), tb = bsp_tree_of(std::move(pb));
    left = bsp_subtract(*ta, *tb);
  } catch (const BspStopped &) {
    // The trees are freed on the way out; the scene is as it was.
    model_message("Boolean interupted");
    return;
  } catch (const BspTooLarge &) {
    model_dialog("Boolean: these objects split each other into too many pieces to subtract; nothing was changed.");
    return;
  } catch (const std::bad_alloc &) {
    model_dialog("Boolean: not enough memory to subtract these objects; nothing was changed.");
    return;
  }
  QBObject *result = object_of_polygons(left);
  add_undoable("Boolean", new UndoableRemoveAddObjects(a, b, result, nullptr));
}
