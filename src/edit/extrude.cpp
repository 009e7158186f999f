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
#include <limits>
#include <unordered_map>
#include <vector>

#include "edit/operation.h"
#include "edit/position_index.h"
#include "model/feedback.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/vertex.h"

namespace {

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
  Vertex *at(int i) const { return vertices[(size_t)i]; }

 private:
  std::vector<Vertex *> vertices;
};

std::vector<SVertex *> corners_of(Surface *s) {
  std::vector<SVertex *> out;
  out.reserve(s->numvert);
  for (listitem *c = s->svlist; c; c = c->next) out.push_back(static_cast<SVertex *>(c->data));
  return out;
}

// Unlinks the list's items for which `gone` holds (freeing their nodes);
// returns how many.
template <typename T, typename F>
int unlink_if(listitem **list, F gone) {
  int n = 0;
  for (listitem **link = list; *link;) {
    listitem *node = *link;
    if (gone(static_cast<T *>(node->data))) {
      *link = node->next;
      myfree(node);
      n++;
    } else {
      link = &node->next;
    }
  }
  return n;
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
  // The numbers of the vertices of each selected surface's corners, in
  // corner order (selected surface k from corner_start[k]).
  std::vector<int> corner_start, corner_index;
  // The selected surfaces (by place in `selected`) at each numbered vertex,
  // a surface once per corner.
  std::vector<int> users_start;
  std::vector<int> users;
  // Numbered vertices of each touched object (new vertices expected there).
  std::vector<size_t> numbered_in;
  // Along the normals: per numbered original vertex, its row vertices.
  std::vector<int> row_start;
  std::vector<Vertex *> row_vertices;
  std::vector<Vertex *> row_origin;  // the original vertex of each entry
  std::unordered_map<QBObject *, PositionIndex> positions;
  std::unordered_map<QBObject *, size_t> slot_of;  // place in `touched`
  std::vector<int> made;                          // new surfaces per touched object
  std::vector<int> uses;  // per numbered vertex: the corners of its object at it
  listitem *caps = nullptr;  // reverse selection order

  void gather_touched();
  void build_users();
  void count_uses();
  Surface *add_new_surface(Surface *like, listitem *corners);
  bool is_external(int k, int ia, int ib) const;
  Vertex *new_vertex_in(QBObject *object, const Point3 &p);
  Vertex *row_vertex(Surface *s, Vertex *a, int row);
  Point3 row_offset(int row) const;
  void find_target_box();
  // By an offset: every place a row vertex is looked up at lies in this box
  // (the numbered vertices' box moved by the least and the most row offset;
  // a rounded sum never leaves the rounded sums of the bounds).
  Point3 target_lo{0, 0, 0}, target_hi{0, 0, 0};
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
    if (slot_of.emplace(s->owner, touched.size()).second) touched.push_back(s->owner);
  made.assign(touched.size(), 0);
  numbered_in.assign(touched.size(), 0);
}

// How many corners of its object are at each numbered vertex, before the
// walls and caps (whose corners are counted as they are made).
void Extrusion::count_uses() {
  uses.assign(table.size(), 0);
  for (QBObject *o : touched)
    for (listitem *l = o->geom.surfacelist; l; l = l->next)
      for (listitem *c = static_cast<Surface *>(l->data)->svlist; c; c = c->next) {
        int i = table.index_of(static_cast<SVertex *>(c->data)->vertex);
        if (i >= 0) uses[(size_t)i]++;
      }
}

// A wall or cap with the properties of `like` and the given corners, first
// in its object.
Surface *Extrusion::add_new_surface(Surface *like, listitem *corners) {
  for (listitem *c = corners; c; c = c->next) {
    int i = table.index_of(static_cast<SVertex *>(c->data)->vertex);
    if (i >= 0) uses[(size_t)i]++;
  }
  Surface *n = surface_from_corners(like, corners);
  object_add_surface_head(like->owner, n);
  made[slot_of[like->owner]]++;
  return n;
}

// A table of the selected surfaces by vertex, in two passes (counts, then
// places), so each lookup is the run of one vertex.
void Extrusion::build_users() {
  std::vector<int> count;
  corner_start.assign(selected.size() + 1, 0);
  corner_index.clear();
  for (size_t k = 0; k < selected.size(); k++) {
    Surface *s = selected[k];
    for (listitem *c = s->svlist; c; c = c->next) {
      const size_t before = table.size();
      int i = table.add(static_cast<SVertex *>(c->data)->vertex);
      if (table.size() != before) numbered_in[slot_of[s->owner]]++;
      if ((size_t)i >= count.size()) count.resize((size_t)i + 1, 0);
      count[(size_t)i]++;
      corner_index.push_back(i);
    }
    corner_start[k + 1] = (int)corner_index.size();
  }
  users_start.assign(count.size() + 1, 0);
  for (size_t i = 0; i < count.size(); i++) users_start[i + 1] = users_start[i] + count[i];
  users.resize((size_t)users_start.back());
  std::vector<int> fill(users_start.begin(), users_start.end() - 1);
  for (size_t k = 0; k < selected.size(); k++)
    for (int c = corner_start[k]; c < corner_start[k + 1]; c++)
      users[(size_t)fill[(size_t)corner_index[(size_t)c]]++] = (int)k;
}

// An edge (vertex numbers ia, ib) of selected surface k is external when no
// other selected surface has corners at both of its vertices (anywhere in
// that surface). The shorter of the two runs is searched.
bool Extrusion::is_external(int k, int ia, int ib) const {
  int na = users_start[(size_t)ia + 1] - users_start[(size_t)ia];
  int nb = users_start[(size_t)ib + 1] - users_start[(size_t)ib];
  int from = na <= nb ? ia : ib;
  int other = na <= nb ? ib : ia;
  for (int u = users_start[(size_t)from]; u < users_start[(size_t)from + 1]; u++) {
    int t = users[(size_t)u];
    if (t == k) continue;
    for (int c = corner_start[(size_t)t]; c < corner_start[(size_t)t + 1]; c++)
      if (corner_index[(size_t)c] == other) return false;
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
// original vertex a of surface s. Each original vertex remembers its rows,
// so a vertex shared by several selected surfaces is looked up once.
// The offset of row `row` (1 .. rows): its share of the offset, the last
// row the offset itself.
Point3 Extrusion::row_offset(int row) const {
  if (row >= rows) return offset;
  Point3 d{offset.x / (float)sections, offset.y / (float)sections, offset.z / (float)sections};
  return Point3{d.x * (float)row, d.y * (float)row, d.z * (float)row};
}

void Extrusion::find_target_box() {
  const float inf = std::numeric_limits<float>::infinity();
  Point3 lo{inf, inf, inf}, hi{-inf, -inf, -inf};
  for (size_t i = 0; i < table.size(); i++) {
    const Vertex *a = table.at((int)i);
    // A coordinate that is not a number is never found: left out.
    if (a->x < lo.x) lo.x = a->x;
    if (a->x > hi.x) hi.x = a->x;
    if (a->y < lo.y) lo.y = a->y;
    if (a->y > hi.y) hi.y = a->y;
    if (a->z < lo.z) lo.z = a->z;
    if (a->z > hi.z) hi.z = a->z;
  }
  Point3 dlo{inf, inf, inf}, dhi{-inf, -inf, -inf};
  for (int row = 1; row <= rows; row++) {
    const Point3 d = row_offset(row);
    dlo = Point3{std::min(dlo.x, d.x), std::min(dlo.y, d.y), std::min(dlo.z, d.z)};
    dhi = Point3{std::max(dhi.x, d.x), std::max(dhi.y, d.y), std::max(dhi.z, d.z)};
  }
  target_lo = Point3{lo.x + dlo.x, lo.y + dlo.y, lo.z + dlo.z};
  target_hi = Point3{hi.x + dhi.x, hi.y + dhi.y, hi.z + dhi.z};
}

Vertex *Extrusion::row_vertex(Surface *s, Vertex *a, int row) {
  int i = table.index_of(a);
  if ((size_t)i >= row_start.size()) row_start.resize((size_t)i + 1, -1);
  if (row_start[(size_t)i] < 0) {
    row_start[(size_t)i] = (int)row_vertices.size();
    row_vertices.resize(row_vertices.size() + (size_t)rows, nullptr);
    row_origin.resize(row_vertices.size(), a);
  }
  Vertex *&slot = row_vertices[(size_t)(row_start[(size_t)i] + row - 1)];
  if (slot) return slot;
  QBObject *object = s->owner;
  if (along_normals) {
    // One new vertex per original vertex and row, placed later.
    slot = new_vertex_in(object, *a);
    return slot;
  }
  // By an offset: the row's share of the offset, found or made by exact
  // position. Only the object's vertices inside the box of the places
  // looked up can be found, so only they are indexed.
  const Point3 d = row_offset(row);
  Point3 p{a->x + d.x, a->y + d.y, a->z + d.z};
  auto it = positions.find(object);
  if (it == positions.end()) {
    const Point3 lo = target_lo, hi = target_hi;
    auto inside = [lo, hi](const Vertex *v) {
      return v->x >= lo.x && v->x <= hi.x && v->y >= lo.y && v->y <= hi.y && v->z >= lo.z && v->z <= hi.z;
    };
    // Room for two rows of new vertices: every row gets one for each
    // border vertex, but inner vertices get one in the last row only
    // (room for all rows came to gigabytes at a thousand rows); the index
    // grows past that when it must.
    const size_t expected = numbered_in[slot_of[object]] * (size_t)std::min(rows, 2);
    it = positions.emplace(object, PositionIndex(object, expected, inside)).first;
  }
  slot = it->second.find(p);
  if (!slot) {
    slot = new_vertex_in(object, p);
    it->second.add(slot);
  }
  return slot;
}

bool Extrusion::build_walls(EditProgress &progress, int *done) {
  bool any_external = false;
  for (size_t k = 0; k < selected.size(); k++) {
    Surface *s = selected[k];
    const int *index = corner_index.data() + corner_start[k];
    const size_t n = (size_t)(corner_start[k + 1] - corner_start[k]);
    size_t edges = s->type == SURFACE_LINE && n > 0 ? n - 1 : n;
    std::vector<SVertex *> c;
    for (size_t j = 0; j < edges; j++) {
      const int ia = index[j], ib = index[(j + 1) % n];
      if (ia == ib || !is_external((int)k, ia, ib)) continue;
      if (c.empty()) c = corners_of(s);
      Vertex *a = c[j]->vertex, *b = c[(j + 1) % n]->vertex;
      any_external = true;
      Vertex *pa = a, *pb = b;
      for (int row = 1; row <= sections; row++) {
        Vertex *na = row_vertex(s, a, row), *nb = row_vertex(s, b, row);
        listitem *corners = nullptr, *tail = nullptr;
        for (Vertex *v : {pa, pb, nb, na}) tail = list_add_item_fast(&corners, tail, new_svertex(v, 0, 0));
        Surface *wall = add_new_surface(s, corners);
        surface_set_type(wall, SURFACE_POLYGON);
        list_add_item_head(&step->added_surfaces, wall);
        pa = na;
        pb = nb;
      }
    }
    if (progress.cancelled(++*done)) return false;
  }
  if (!any_external) {
    model_dialog("Extrude failed: There are no external surface edges.");
    // The status line said "extruding..." until the next message.
    model_message("extrude failed: no external surface edges");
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
    list_add_item_head(&caps, add_new_surface(s, corners));
    if (progress.cancelled(++*done)) return false;
  }
  return true;
}

// The selected surfaces leave their objects, and with them every vertex
// whose last corner they held (walls and caps counted). The objects' lists
// are walked once each, the vertices that go told by their number and the
// surfaces by their owner, set for the while to a mark of their own (a
// surface is in its owner's list only, so nothing else can carry it).
void Extrusion::remove_selected() {
  static char leaving_mark;
  QBObject *const leaving = reinterpret_cast<QBObject *>(&leaving_mark);
  // Per numbered vertex that goes: 1 + the place of the object it leaves.
  std::vector<size_t> gone(table.size(), 0);
  std::vector<size_t> owner_slot(selected.size());
  for (size_t k = 0; k < selected.size(); k++) {
    Surface *s = selected[k];
    owner_slot[k] = slot_of[s->owner];
    list_add_item_head(&step->removed_surfaces, s);
    const int *index = corner_index.data() + corner_start[k];
    for (listitem *c = s->svlist; c; c = c->next, index++) {
      int &n = uses[(size_t)*index];
      if (n == 1) {
        list_add_item_head(&step->removed_vertices, static_cast<SVertex *>(c->data)->vertex);
        gone[(size_t)*index] = 1 + owner_slot[k];
      }
      n--;
    }
    s->owner = leaving;
  }
  for (size_t k = 0; k < touched.size(); k++) {
    QBObject *o = touched[k];
    o->geom.numsurface -= unlink_if<Surface>(&o->geom.surfacelist, [&](Surface *s) { return s->owner == leaving; });
    o->geom.numvert -= unlink_if<Vertex>(&o->geom.vertexlist, [&](Vertex *v) {
      const int i = table.index_of(v);
      return i >= 0 && gone[(size_t)i] == k + 1;
    });
    o->flags |= OBJECT_CHANGED;
  }
  for (size_t k = 0; k < selected.size(); k++) selected[k]->owner = touched[owner_slot[k]];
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
  for (size_t k = 0; k < touched.size(); k++) {
    // Mostly new surfaces: the whole pass is cheaper than the ring of the
    // incremental one, and gives the same normals.
    if (4 * made[k] > touched[k]->geom.numsurface) qb_object_dirty_all_normals(touched[k]);
    tail = list_add_item_fast(&objects, tail, touched[k]);
  }
  objectlist_calc_normals(objects);
  list_free(&objects);
  clear_selection();
  int mode = qb_get_select_mode();
  if (mode == SELECT_MODE_GROUP || mode == SELECT_MODE_OBJECT) set_new_select_mode(SELECT_MODE_SURFACE);
  qb_selection_select_by_surfaces(caps);
  list_append_list(&step->added_surfaces, caps);
  caps = nullptr;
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
  count_uses();
  if (!along_normals) find_target_box();

  EditProgress progress(step, 2 * (int)selected.size(), nullptr);
  int done = 0;
  bool built = build_walls(progress, &done);
  if (built) built = build_caps(progress, &done);
  if (!built) {
    if (!step->was_aborted()) {
      // Escape: take back what was built (the caps with the walls).
      list_append_list(&step->added_surfaces, caps);
      caps = nullptr;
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
