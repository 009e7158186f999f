// Bevel and indent of polygons (a smaller copy set in from the edges and a
// ring of quads), and thicken of whole objects (reversed copies offset along
// the vertex normals, side walls along the open borders).
#include "quib/bevel.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "edit/operation.h"
#include "model/feedback.h"
#include "quib/edge.h"
#include "quib/edge_edit.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/pref_values.h"
#include "quib/selection.h"
#include "quib/vertex.h"

namespace {

struct Vec {
  double x, y, z;
};
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec operator*(Vec a, double k) { return {a.x * k, a.y * k, a.z * k}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec of(const Point3 &p) { return {p.x, p.y, p.z}; }
double length(Vec a) { return std::sqrt(dot(a, a)); }
// The unit vector; (1, 0, 0) for a vector of length 0.
Vec unit(Vec a) {
  const double l = length(a);
  return l > 0 ? a * (1 / l) : Vec{1, 0, 0};
}

// Below this the sine of half a corner's angle is taken as this, so the
// inset along the bisector is at most ten times the inset distance.
const double kMinHalfSine = 0.1;
// Two unit edge directions whose sum is shorter than this meet in a
// straight line.
const double kFlatCorner = 1e-6;

SVertex *corner(listitem *node) { return static_cast<SVertex *>(node->data); }

// Where new items go at the ends of an object's lists and of the step's
// new-surface list: appending stays O(1) however long the lists grow.
struct BevelTails {
  listitem *vertices = nullptr, *surfaces = nullptr, *new_surfaces = nullptr;
};

// The inner point of the corner P between V (before) and N (after).
Vec inset_point(Vec v, Vec p, Vec n, Vec normal, double inset, double lift) {
  const Vec a = unit(v - p), b = unit(n - p);
  const Vec sum = unit(p - v) + unit(p - n);
  Vec w;
  double d;
  if (length(sum) < kFlatCorner) {
    // A straight corner: straight in, across the edge within the plane.
    w = unit(cross(unit(n - v), normal));
    d = inset;
  } else {
    double angle = std::acos(std::clamp(dot(a, b), -1.0, 1.0));
    if (dot(cross(a, b), normal) > 0) angle = -angle;
    double s = std::sin(angle / 2);
    if (std::fabs(s) < kMinHalfSine) s = s < 0 ? -kMinHalfSine : kMinHalfSine;
    w = unit(sum);
    d = inset / s;
  }
  Vec q = p - w * d;
  if (lift != 0) q = q + normal * lift;
  return q;
}

Surface *bevel_one(QBObject *object, Surface *surface, float inset, float lift, int no_inner, listitem **new_vertices,
                   listitem **new_surfaces, BevelTails &tails) {
  if (!object || surface->numvert < 3 || surface->type == SURFACE_LINE) return nullptr;
  std::vector<SVertex *> corners;
  for (listitem *l = surface->svlist; l; l = l->next) corners.push_back(corner(l));
  const size_t n = corners.size();
  const Vec normal = of(surface->normal);
  std::vector<Vertex *> inner(n);
  for (size_t k = 0; k < n; k++) {
    const Vec p = of(*corners[k]->vertex);
    const Vec before = of(*corners[(k + n - 1) % n]->vertex), after = of(*corners[(k + 1) % n]->vertex);
    const Vec q = inset_point(before, p, after, normal, inset, lift);
    Vertex *v = new_vertex_set((float)q.x, (float)q.y, (float)q.z);
    tails.vertices = qb_object_add_vertex_fast(object, v, tails.vertices);
    list_add_item_head(new_vertices, v);
    inner[k] = v;
  }
  Surface *made = nullptr;
  if (!no_inner) {
    made = new_surface();
    surface_copy_properties(surface, made);
    for (Vertex *v : inner) surface_add_vertex(made, v, 0, 0);
  }
  for (size_t k = 0; k < n; k++) {
    const size_t next = (k + 1) % n;
    Surface *quad = new_surface();
    surface_copy_properties(surface, quad);
    surface_add_vertex(quad, corners[k]->vertex, corners[k]->u, corners[k]->v);
    surface_add_vertex(quad, corners[next]->vertex, corners[next]->u, corners[next]->v);
    surface_add_vertex(quad, inner[next], 0, 0);
    surface_add_vertex(quad, inner[k], 0, 0);
    tails.surfaces = object_add_surface_fast(object, quad, tails.surfaces);
    tails.new_surfaces = list_add_item_fast(new_surfaces, tails.new_surfaces, quad);
  }
  if (made) {
    tails.surfaces = object_add_surface_fast(object, made, tails.surfaces);
    list_add_item_head(new_surfaces, made);
  }
  return made;
}

}  // namespace

Surface *surface_bevel(QBObject *object, Surface *surface, float inset, float lift, int no_inner,
                       listitem **new_vertices, listitem **new_surfaces, listitem **, listitem **removed_surfaces) {
  if (!object || !surface) return nullptr;
  BevelTails tails;
  tails.vertices = list_end(object->geom.vertexlist);
  tails.surfaces = list_end(object->geom.surfacelist);
  tails.new_surfaces = list_end(*new_surfaces);
  const int before = object->geom.numsurface;
  Surface *made = bevel_one(object, surface, inset, lift, no_inner, new_vertices, new_surfaces, tails);
  if (object->geom.numsurface == before) return nullptr;  // left alone
  object_remove_surface(object, surface);
  list_add_item_head(removed_surfaces, surface);
  return made;
}

// ---- Bevel and indent of the selection ----

UndoableBevel::UndoableBevel(int indent_flag, int no_inner_flag) : indent(indent_flag), no_inner(no_inner_flag) {}

UndoableBevel::~UndoableBevel() {}

void UndoableBevel::execute() {
  listitem *whole = qb_selection_get_whole_surfaces_all();
  listitem *objects = qb_selection_get_part_selected_objects();
  if (!whole) {
    model_message(indent ? "surface indent: no surfaces selected" : "surface bevel: no surfaces selected");
    list_free(&objects);
    abort();
    return;
  }
  record_selection();
  const int total = list_count(whole);
  model_message(indent ? "indenting %d surfaces..." : "bevelling %d surfaces...", total);
  float inset = (float)(indent ? prefs_indent_distance : prefs_bevel_indent);
  float lift = (float)(indent || no_inner ? 0 : prefs_bevel_out);
  if (!std::isfinite(inset)) inset = 0;
  if (!std::isfinite(lift)) lift = 0;

  // The surfaces leave their objects together at the end (one pass over
  // each object's list); the selection goes first, so nothing that leaves
  // stays counted as selected.
  clear_selection();
  std::unordered_map<QBObject *, BevelTails> tails;
  std::unordered_map<QBObject *, listitem *> leaving;
  listitem *inner = nullptr;
  int made = 0, done = 0;
  bool cancelled = false;
  EditProgress progress(this, total, nullptr);
  listitem *new_surfaces_tail = nullptr;
  for (listitem *l = whole; l; l = l->next) {
    Surface *s = static_cast<Surface *>(l->data);
    QBObject *o = s->owner;
    if (o) {
      auto found = tails.find(o);
      if (found == tails.end()) {
        BevelTails t;
        t.vertices = list_end(o->geom.vertexlist);
        t.surfaces = list_end(o->geom.surfacelist);
        found = tails.emplace(o, t).first;
      }
      BevelTails &t = found->second;
      t.new_surfaces = new_surfaces_tail;
      const int before = o->geom.numsurface;
      Surface *ring_inner = bevel_one(o, s, inset, lift, no_inner, &added_vertices, &added_surfaces, t);
      // The inner surface goes first on the list and the quads at its end:
      // the tail is the last quad.
      new_surfaces_tail = t.new_surfaces;
      if (o->geom.numsurface != before) {
        list_add_item_head(&leaving[o], s);
        list_add_item_head(&removed_surfaces, s);
      }
      if (ring_inner) {
        made++;
        list_add_item_head(&inner, ring_inner);
      }
    }
    if (progress.cancelled(++done)) {
      cancelled = true;
      break;
    }
  }
  list_free(&whole);
  edit_take_out_surfaces(leaving);
  if (cancelled) {
    model_message("operation cancelled.");
    list_free(&inner);
    list_free(&objects);
    undo();
    abort();
    return;
  }
  objectlist_calc_normals(objects);
  list_free(&objects);
  qb_selection_select_by_surfaces(inner);
  list_free(&inner);
  selected_calc_normals();
  model_feedback.redraw_all();
  model_message(indent ? "surfaces indented: %d" : "surfaces beveled: %d", made);
  model_feedback.status();
}

int selected_surfaces_bevel(void) { return add_undoable("bevel", new UndoableBevel(0, 0)); }

int selected_surfaces_indent(void) { return add_undoable("indent", new UndoableBevel(1, 0)); }

// ---- Thicken ----

namespace {

// Candidates whose plane meets the line along the vertex normal at a
// glancing angle (|N . m| below this) are skipped: the point would lie far
// away, up to a hundred times the thickness.
const double kMinCosine = 0.01;

// The offset of a vertex: along N, the unit sum of its surfaces' normals,
// to the nearest of the planes set off by t along each surface's normal.
Vec thicken_offset(const std::vector<Surface *> &surfaces, double t) {
  Vec sum = {0, 0, 0};
  for (Surface *q : surfaces) sum = sum + of(q->normal);
  const Vec n = unit(sum);
  bool found = false;
  double best = 0;
  Vec offset = {0, 0, 0};
  for (Surface *q : surfaces) {
    const Vec m = of(q->normal);
    const double nm = dot(n, m);
    if (std::fabs(nm) < kMinCosine) continue;
    const Vec candidate = n * (t * dot(m, m) / nm);
    const double distance = length(candidate);
    if (!found || distance < best) {
      found = true;
      best = distance;
      offset = candidate;
    }
  }
  return offset;
}

}  // namespace

void object_thicken(QBObject *object, float thickness, int direction, UndoableModifyGeometryVT *record) {
  if (!object || !record) return;
  // Every vertex numbered in list order, with the surfaces using it (once
  // per corner) and its copy.
  std::vector<Vertex *> vertices;
  for (listitem *l = object->geom.vertexlist; l; l = l->next) {
    Vertex *v = static_cast<Vertex *>(l->data);
    v->index = (int)vertices.size();
    vertices.push_back(v);
  }
  auto index_of = [&](Vertex *v) {
    return v->index >= 0 && (size_t)v->index < vertices.size() && vertices[(size_t)v->index] == v ? v->index : -1;
  };
  std::vector<std::vector<Surface *>> users(vertices.size());
  for (listitem *l = object->geom.surfacelist; l; l = l->next)
    for (listitem *c = static_cast<Surface *>(l->data)->svlist; c; c = c->next) {
      const int i = index_of(corner(c)->vertex);
      if (i >= 0) users[(size_t)i].push_back(static_cast<Surface *>(l->data));
    }
  std::vector<Vertex *> copies(vertices.size());
  std::vector<char> pending(vertices.size(), 1);
  for (size_t i = 0; i < vertices.size(); i++) {
    copies[i] = vertex_clone(vertices[i]);
    copies[i]->flags &= ~VERTEX_SELECTED;
    copies[i]->selection_order = 0;
  }

  listitem *lines = nullptr;
  std::vector<Surface *> backs, walls;
  for (listitem *l = object->geom.surfacelist; l; l = l->next) {
    Surface *s = static_cast<Surface *>(l->data);
    Surface *back = nullptr;
    if (s->type != SURFACE_POLYGON) {
      list_add_item_head(&lines, s);
    } else {
      back = new_surface();
      surface_copy_properties(s, back);
      surface_set_type(back, SURFACE_POLYGON);
      backs.push_back(back);
    }
    for (listitem *c = s->svlist; c; c = c->next) {
      SVertex *sv = corner(c);
      const int i = index_of(sv->vertex);
      if (i < 0) continue;
      Vertex *v = vertices[(size_t)i], *copy = copies[(size_t)i];
      if (pending[(size_t)i]) {
        const Vec d = thicken_offset(users[(size_t)i], thickness);
        double copy_share = -1, vertex_share = 1;
        if (direction == 0) copy_share = -0.5, vertex_share = 0.5;
        else if (direction == -1) vertex_share = 0;
        else if (direction == 1) copy_share = 0;
        Point3 copy_move = {(float)(d.x * copy_share), (float)(d.y * copy_share), (float)(d.z * copy_share)};
        copy->x += copy_move.x, copy->y += copy_move.y, copy->z += copy_move.z;
        if (vertex_share != 0) {
          Point3 move = {(float)(d.x * vertex_share), (float)(d.y * vertex_share), (float)(d.z * vertex_share)};
          qb_vertex_translate(v, &move);
          record->add_vertex_translation(v, &move);
        }
        pending[(size_t)i] = 0;
      }
      if (back) surface_add_vertex_head(back, copy, sv->u, sv->v);
    }
  }

  // Side walls along the edges of one surface only.
  listitem *edges = qb_object_get_edges(object);
  for (listitem *l = object->geom.surfacelist; l; l = l->next) {
    Surface *s = static_cast<Surface *>(l->data);
    for (listitem *c = s->svlist; c; c = c->next) {
      SVertex *here = corner(c);
      SVertex *next = surface_get_next_svertex(s, here->vertex);
      if (!next || !here->edge || here->edge->num_surfaces != 1) continue;
      const int a = index_of(here->vertex), b = index_of(next->vertex);
      if (a < 0 || b < 0) continue;
      // A wall is a polygon even when it stands on a line.
      Surface *wall = new_surface();
      surface_copy_properties(s, wall);
      surface_set_type(wall, SURFACE_POLYGON);
      surface_add_vertex(wall, here->vertex, here->u, here->v);
      surface_add_vertex(wall, copies[(size_t)a], here->u, here->v);
      surface_add_vertex(wall, copies[(size_t)b], next->u, next->v);
      surface_add_vertex(wall, next->vertex, next->u, next->v);
      walls.push_back(wall);
    }
  }
  qb_edgelist_free(&edges);

  object_remove_surfaces(object, lines);
  for (listitem *l = lines; l; l = l->next) qb_array_append(record->removed_surfaces, l->data);
  list_free(&lines);
  for (Vertex *copy : copies) {
    object_add_vertex_head(object, copy);
    qb_array_append(record->added_vertices, copy);
  }
  for (std::vector<Surface *> *group : {&backs, &walls})
    for (Surface *s : *group) {
      object_add_surface_head(object, s);
      qb_array_append(record->added_surfaces, s);
    }
}

void command_selected_objects_thicken(int direction, float thickness) {
  if (!edit_values_are_finite("Thicken", {thickness})) return;
  listitem *objects = qb_selection_get_objects();
  if (!objects) {
    model_message("Thicken: no objects selected");
    return;
  }
  auto *record = new UndoableModifyGeometryVT();
  for (listitem *l = objects; l; l = l->next) object_thicken(static_cast<QBObject *>(l->data), thickness, direction, record);
  list_free(&objects);
  add_undoable("thicken", record);
  selected_objects_refresh();
  find_bounding_box();
  model_feedback.redraw_all();
  model_feedback.status();
}
