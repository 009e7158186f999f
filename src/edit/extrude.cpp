// Extrusion of whole selected surfaces by an offset or along their normals:
// the steps UndoableExtrude and UndoableExtrudeNormal, and the handlers of
// `extrude_dist` and `extrude_normal_dist` and of the extrude tool.
//
// Both steps are geometry records: execute builds walls and caps, takes the
// selected surfaces (and their vertices nothing else uses) out, and lists
// all of it on the record, whose undo and redo swap the two sides. The work
// is linear in the corners of the touched objects: vertices are found by
// exact position through one hash index per object, the selected surfaces
// around a vertex through one table built once, and the corner counts in one
// pass per object.
#include "quib/extrude.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "edit/operation.h"
#include "model/feedback.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/vertex.h"

namespace {

// ---- Exact-position index of an object's vertices ----

struct PositionKey {
  float x, y, z;
};

struct PositionHash {
  size_t operator()(const PositionKey &k) const {
    // +0 and -0 are the same place.
    float c[3] = {k.x == 0 ? 0.0f : k.x, k.y == 0 ? 0.0f : k.y, k.z == 0 ? 0.0f : k.z};
    uint32_t b[3];
    std::memcpy(b, c, sizeof b);
    uint64_t h = b[0] * 0x9E3779B97F4A7C15ull;
    h ^= (b[1] + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2));
    h ^= (b[2] + 0x85EBCA77C2B2AE63ull + (h << 6) + (h >> 2));
    return (size_t)h;
  }
};

struct PositionEqual {
  bool operator()(const PositionKey &a, const PositionKey &b) const {
    return a.x == b.x && a.y == b.y && a.z == b.z;
  }
};

// The first vertex of the object's list at each place, as a scan of the
// list would find it. A place that is not a number is never found.
class PositionIndex {
 public:
  explicit PositionIndex(QBObject *object) {
    map.reserve((size_t)object->geom.numvert);
    for (listitem *l = object->geom.vertexlist; l; l = l->next) add(static_cast<Vertex *>(l->data));
  }
  Vertex *find(const Point3 &p) const {
    auto it = map.find(PositionKey{p.x, p.y, p.z});
    return it == map.end() ? nullptr : it->second;
  }
  void add(Vertex *v) { map.emplace(PositionKey{v->x, v->y, v->z}, v); }

 private:
  std::unordered_map<PositionKey, Vertex *, PositionHash, PositionEqual> map;
};

// ---- Numbering of the vertices an extrusion works on ----

// Each vertex the extrusion looks at gets a number through its scratch
// link, so the per-vertex data lives in flat arrays. The links are cleared
// when the table goes, whatever way execute ends.
class VertexTable {
 public:
  ~VertexTable() {
    for (Vertex *v : vertices) v->scratch = nullptr;
  }
  int index_of(const Vertex *v) const { return v->scratch ? (int)((uintptr_t)v->scratch - 1) : -1; }
  int add(Vertex *v) {
    int i = index_of(v);
    if (i >= 0) return i;
    vertices.push_back(v);
    v->scratch = (void *)(uintptr_t)vertices.size();
    return (int)vertices.size() - 1;
  }
  size_t size() const { return vertices.size(); }

 private:
  std::vector<Vertex *> vertices;
};

std::vector<SVertex *> corners_of(Surface *s) {
  std::vector<SVertex *> out;
  out.reserve(s->numvert);
  for (listitem *c = s->svlist; c; c = c->next) out.push_back(static_cast<SVertex *>(c->data));
  return out;
}

// A new surface with the properties of `like` whose corners are the given
// list (already built, in order).
Surface *surface_from_corners(Surface *like, listitem *corners) {
  Surface *s = new_surface();
  surface_copy_properties(like, s);
  qb_surface_replace_svlist(s, corners);
  return s;
}

// ---- The extrusion itself ----

class Extrusion {
 public:
  Extrusion(UndoableModifyGeometry *step, int sections, bool along_normals, Point3 offset, float distance)
      : step(step),
        sections(sections),
        rows(sections < 1 ? 1 : sections),
        along_normals(along_normals),
        offset(offset),
        distance(distance) {}

  // Runs the whole execute; returns false when the step aborted.
  bool run();

 private:
  UndoableModifyGeometry *step;
  int sections;  // wall rows asked for (below 1: none)
  int rows;      // rows of new vertices: the walls' and, last, the caps'
  bool along_normals;
  Point3 offset;   // by an offset: the caps' offset
  float distance;  // along the normals

  std::vector<Surface *> selected;  // selection order
  std::vector<QBObject *> touched;  // in the order first met
  VertexTable table;
  // The selected surfaces at each numbered vertex (a surface once per corner).
  std::vector<int> users_start;
  std::vector<Surface *> users;
  // Along the normals: per numbered original vertex, its row vertices.
  std::vector<int> row_start;
  std::vector<Vertex *> row_vertices;
  std::vector<Vertex *> row_origin;  // the original vertex of each entry
  std::unordered_map<QBObject *, PositionIndex> positions;
  listitem *caps = nullptr;  // reverse selection order

  void gather_touched();
  void build_users();
  bool is_external(Surface *s, Vertex *a, Vertex *b) const;
  Vertex *new_vertex_in(QBObject *object, const Point3 &p);
  Vertex *row_vertex(Surface *s, Vertex *a, int row);
  bool build_walls(EditProgress &progress, int *done);
  bool build_caps(EditProgress &progress, int *done);
  void remove_selected();
  void place_along_normals();
  void finish();

 public:
  ~Extrusion() { list_free(&caps); }
};

void Extrusion::gather_touched() {
  for (Surface *s : selected)
    if (std::find(touched.begin(), touched.end(), s->owner) == touched.end()) touched.push_back(s->owner);
}

// A table of the selected surfaces by vertex, in two passes (counts, then
// places), so each lookup is the run of one vertex.
void Extrusion::build_users() {
  std::vector<int> count;
  for (Surface *s : selected)
    for (listitem *c = s->svlist; c; c = c->next) {
      int i = table.add(static_cast<SVertex *>(c->data)->vertex);
      if ((size_t)i >= count.size()) count.resize((size_t)i + 1, 0);
      count[(size_t)i]++;
    }
  users_start.assign(count.size() + 1, 0);
  for (size_t i = 0; i < count.size(); i++) users_start[i + 1] = users_start[i] + count[i];
  users.resize((size_t)users_start.back());
  std::vector<int> fill(users_start.begin(), users_start.end() - 1);
  for (Surface *s : selected)
    for (listitem *c = s->svlist; c; c = c->next)
      users[(size_t)fill[(size_t)table.index_of(static_cast<SVertex *>(c->data)->vertex)]++] = s;
}

// An edge is external when no other selected surface has corners at both
// of its vertices (anywhere in that surface). The shorter of the two runs
// is searched.
bool Extrusion::is_external(Surface *s, Vertex *a, Vertex *b) const {
  int ia = table.index_of(a), ib = table.index_of(b);
  int na = users_start[(size_t)ia + 1] - users_start[(size_t)ia];
  int nb = users_start[(size_t)ib + 1] - users_start[(size_t)ib];
  int from = na <= nb ? ia : ib;
  Vertex *other = na <= nb ? b : a;
  for (int k = users_start[(size_t)from]; k < users_start[(size_t)from + 1]; k++) {
    Surface *t = users[(size_t)k];
    if (t != s && surface_contains_vertex(t, other)) return false;
  }
  return true;
}

Vertex *Extrusion::new_vertex_in(QBObject *object, const Point3 &p) {
  Vertex *v = new_vertex_set(p.x, p.y, p.z);
  object_add_vertex_head(object, v);
  list_add_item_head(&step->added_vertices, v);
  return v;
}

// The vertex of row `row` (1 .. rows; the last is the caps') made from the
// original vertex a of surface s.
Vertex *Extrusion::row_vertex(Surface *s, Vertex *a, int row) {
  QBObject *object = s->owner;
  if (along_normals) {
    // One new vertex per original vertex and row, placed later.
    int i = table.index_of(a);
    if ((size_t)i >= row_start.size()) row_start.resize((size_t)i + 1, -1);
    if (row_start[(size_t)i] < 0) {
      row_start[(size_t)i] = (int)row_vertices.size();
      row_vertices.resize(row_vertices.size() + (size_t)rows, nullptr);
      row_origin.resize(row_vertices.size(), a);
    }
    Vertex *&slot = row_vertices[(size_t)(row_start[(size_t)i] + row - 1)];
    if (!slot) slot = new_vertex_in(object, *a);
    return slot;
  }
  // By an offset: the row's share of the offset (the last row the offset
  // itself), found or made by exact position.
  Point3 d = offset;
  if (row < rows) {
    d = Point3{offset.x / (float)sections, offset.y / (float)sections, offset.z / (float)sections};
    d = Point3{d.x * (float)row, d.y * (float)row, d.z * (float)row};
  }
  Point3 p{a->x + d.x, a->y + d.y, a->z + d.z};
  auto it = positions.find(object);
  if (it == positions.end()) it = positions.emplace(object, PositionIndex(object)).first;
  if (Vertex *v = it->second.find(p)) return v;
  Vertex *v = new_vertex_in(object, p);
  it->second.add(v);
  return v;
}

bool Extrusion::build_walls(EditProgress &progress, int *done) {
  bool any_external = false;
  for (Surface *s : selected) {
    std::vector<SVertex *> c = corners_of(s);
    size_t edges = s->type == SURFACE_LINE && !c.empty() ? c.size() - 1 : c.size();
    for (size_t j = 0; j < edges; j++) {
      Vertex *a = c[j]->vertex, *b = c[(j + 1) % c.size()]->vertex;
      if (a == b || !is_external(s, a, b)) continue;
      any_external = true;
      Vertex *pa = a, *pb = b;
      for (int row = 1; row <= sections; row++) {
        Vertex *na = row_vertex(s, a, row), *nb = row_vertex(s, b, row);
        listitem *corners = nullptr, *tail = nullptr;
        for (Vertex *v : {pa, pb, nb, na}) tail = list_add_item_fast(&corners, tail, new_svertex(v, 0, 0));
        Surface *wall = surface_from_corners(s, corners);
        surface_set_type(wall, SURFACE_POLYGON);
        object_add_surface_head(s->owner, wall);
        list_add_item_head(&step->added_surfaces, wall);
        pa = na;
        pb = nb;
      }
    }
    if (progress.cancelled(++*done)) return false;
  }
  if (!any_external) {
    model_dialog("Extrude failed: There are no external surface edges.");
    find_bounding_box();
    model_feedback.redraw_all();
    step->abort();
  }
  return any_external;
}

bool Extrusion::build_caps(EditProgress &progress, int *done) {
  for (Surface *s : selected) {
    listitem *corners = nullptr, *tail = nullptr;
    for (listitem *l = s->svlist; l; l = l->next) {
      SVertex *c = static_cast<SVertex *>(l->data);
      SVertex *n = new_svertex(row_vertex(s, c->vertex, rows), c->u, c->v);
      n->normal = c->normal;
      tail = list_add_item_fast(&corners, tail, n);
    }
    Surface *cap = surface_from_corners(s, corners);
    object_add_surface_head(s->owner, cap);
    list_add_item_head(&caps, cap);
    list_add_item_head(&step->added_surfaces, cap);
    if (progress.cancelled(++*done)) return false;
  }
  return true;
}

// The selected surfaces leave their objects, and with them every vertex
// whose last corner they held (walls and caps counted).
void Extrusion::remove_selected() {
  std::vector<int> uses(table.size(), 0);
  for (QBObject *o : touched)
    for (listitem *l = o->geom.surfacelist; l; l = l->next)
      for (listitem *c = static_cast<Surface *>(l->data)->svlist; c; c = c->next) {
        int i = table.index_of(static_cast<SVertex *>(c->data)->vertex);
        if (i >= 0) uses[(size_t)i]++;
      }
  std::unordered_map<QBObject *, std::pair<listitem *, listitem *>> out;  // surfaces, vertices
  for (Surface *s : selected) {
    auto &lists = out[s->owner];
    list_add_item_head(&lists.first, s);
    list_add_item_head(&step->removed_surfaces, s);
    for (listitem *c = s->svlist; c; c = c->next) {
      Vertex *v = static_cast<SVertex *>(c->data)->vertex;
      int &n = uses[(size_t)table.index_of(v)];
      if (n == 1) {
        list_add_item_head(&lists.second, v);
        list_add_item_head(&step->removed_vertices, v);
      }
      n--;
    }
  }
  for (auto &entry : out) {
    object_remove_surfaces(entry.first, entry.second.first);
    qb_object_remove_vertexlist(entry.first, entry.second.second);
    list_free(&entry.second.first);
    list_free(&entry.second.second);
  }
}

// Along the normals: each cap vertex goes the distance along the normalised
// sum of the stored normals of the surfaces at it (its caps and top-row
// walls, which carry their selected surface's normal); the rows below lie
// evenly between the original vertex and the cap vertex.
void Extrusion::place_along_normals() {
  std::vector<Point3> sums(row_vertices.size(), Point3{0, 0, 0});
  std::unordered_map<Vertex *, size_t> cap_slot;
  for (size_t k = (size_t)rows - 1; k < row_vertices.size(); k += (size_t)rows) cap_slot[row_vertices[k]] = k;
  for (QBObject *o : touched)
    for (listitem *l = o->geom.surfacelist; l; l = l->next) {
      Surface *s = static_cast<Surface *>(l->data);
      for (listitem *c = s->svlist; c; c = c->next) {
        auto it = cap_slot.find(static_cast<SVertex *>(c->data)->vertex);
        if (it == cap_slot.end()) continue;
        Point3 &sum = sums[it->second];
        sum = Point3{sum.x + s->normal.x, sum.y + s->normal.y, sum.z + s->normal.z};
      }
    }
  for (size_t start = 0; start < row_vertices.size(); start += (size_t)rows) {
    Vertex *a = row_origin[start];
    Point3 n = sums[start + (size_t)rows - 1];
    // Normals that cancel out give no direction: the vertex stays.
    float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    Point3 dir = length > 0 && std::isfinite(length) ? Point3{n.x / length, n.y / length, n.z / length}
                                                      : Point3{0, 0, 0};
    Point3 cap{a->x + dir.x * distance, a->y + dir.y * distance, a->z + dir.z * distance};
    for (int row = 1; row <= rows; row++) {
      Vertex *v = row_vertices[start + (size_t)row - 1];
      if (!v) continue;
      Point3 p = cap;
      if (row < rows) {
        float t = (float)row / (float)sections;
        p = Point3{a->x + (cap.x - a->x) * t, a->y + (cap.y - a->y) * t, a->z + (cap.z - a->z) * t};
      }
      vertex_set_point(v, &p);
    }
  }
}

void Extrusion::finish() {
  listitem *objects = nullptr, *tail = nullptr;
  for (QBObject *o : touched) tail = list_add_item_fast(&objects, tail, o);
  objectlist_calc_normals(objects);
  list_free(&objects);
  clear_selection();
  int mode = qb_get_select_mode();
  if (mode == SELECT_MODE_GROUP || mode == SELECT_MODE_OBJECT) set_new_select_mode(SELECT_MODE_SURFACE);
  qb_selection_select_by_surfaces(caps);
  model_feedback.redraw_all();
  model_message("extrude done.");
  model_feedback.status();
}

bool Extrusion::run() {
  listitem *whole = qb_selection_get_whole_surfaces_all();
  for (listitem *l = whole; l; l = l->next) selected.push_back(static_cast<Surface *>(l->data));
  list_free(&whole);
  if (selected.empty()) {
    model_dialog("Extrude: no WHOLE surfaces selected.");
    step->abort();
    find_bounding_box();
    model_feedback.redraw_all();
    return false;
  }
  step->record_selection();
  gather_touched();
  if (along_normals) {
    // The directions come from the stored normals: bring them up to date.
    listitem *objects = nullptr;
    for (QBObject *o : touched) list_add_item_head(&objects, o);
    qb_objectlist_refresh(objects);
    list_free(&objects);
  }
  build_users();

  EditProgress progress(step, 2 * (int)selected.size(), nullptr);
  int done = 0;
  bool built = build_walls(progress, &done);
  if (built) built = build_caps(progress, &done);
  if (!built) {
    if (!step->was_aborted()) {
      // Escape: take back what was built.
      model_message("operation cancelled.");
      step->undo();
      step->abort();
    }
    return false;
  }
  remove_selected();
  if (along_normals) place_along_normals();
  finish();
  return true;
}

// Section counts the handlers accept: finite, at most the bound.
bool sections_are_usable(float sections) {
  if (std::isfinite(sections) && sections <= (float)QB_EXTRUDE_MAX_SECTIONS) return true;
  model_dialog("Extrude: the number of sections must be at most %d.", QB_EXTRUDE_MAX_SECTIONS);
  return false;
}

}  // namespace

// ---- The steps ----

UndoableExtrude::UndoableExtrude(Point3 *o, int n) : offset(*o), sections(n) {}
UndoableExtrude::~UndoableExtrude() {}

void UndoableExtrude::execute() { Extrusion(this, sections, false, offset, 0).run(); }

UndoableExtrudeNormal::UndoableExtrudeNormal(float d, int n) : distance(d), sections(n) {}
UndoableExtrudeNormal::~UndoableExtrudeNormal() {}

void UndoableExtrudeNormal::execute() { Extrusion(this, sections, true, Point3{0, 0, 0}, distance).run(); }

// ---- Handlers ----

int selected_extrude_dist(float x, float y, float z, int sections) {
  if (!edit_values_are_finite("Extrude", {x, y, z}) || !sections_are_usable((float)sections)) return 0;
  model_message("extruding...");
  Point3 offset{x, y, z};
  return add_undoable("extrude", new UndoableExtrude(&offset, sections));
}

void selected_extrude_normal_dist(float distance, float sections) {
  if (!edit_values_are_finite("Extrude", {distance}) || !sections_are_usable(sections)) return;
  Point3 direction;
  if (!qb_selection_get_direction(&direction)) {
    model_message("extrude along normals: no whole surfaces selected");
    return;
  }
  model_message("extruding...");
  add_undoable("extrude", new UndoableExtrudeNormal(distance, sections < 1 ? 0 : (int)sections));
}

int extrude_selected(Point3 *start, Point3 *end, int sections) {
  if (!start || !end) return 0;
  Point3 offset{end->x - start->x, end->y - start->y, end->z - start->z};
  int done = 0;
  if (edit_values_are_finite("Extrude", {offset.x, offset.y, offset.z}) && sections_are_usable((float)sections)) {
    model_message("extruding...");
    done = add_undoable("extrude", new UndoableExtrude(&offset, sections));
  }
  if (!done) model_message("extrude cancelled");
  return done;
}
