// Dividing surfaces (each whole selected surface into quads around its
// centre, after halving the edges of the selection) and dividing the edge
// between two selected vertices (the triangles on it into two each).
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "edit/operation.h"
#include "edit/position_index.h"
#include "model/feedback.h"
#include "quib/edge.h"
#include "quib/edge_edit.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/vertex.h"

namespace {

// Swapping a and b gives exactly the same result, which matters because midpoints are looked up by
// exact position.
Point3 midpoint(const Vertex *a, const Vertex *b) {
  return Point3{(a->x + b->x) * 0.5f, (a->y + b->y) * 0.5f, (a->z + b->z) * 0.5f};
}

SVertex *corner(listitem *node) { return static_cast<SVertex *>(node->data); }

// Finds or makes vertices by exact position, one index per object.
class VertexFinder {
 public:
  // Only the indexes are freed; the vertices belong to their objects.
  ~VertexFinder() {
    for (auto &entry : indexes) delete entry.second;
  }
  // The flag tells the caller whether the vertex is new, so that only vertices really added are
  // recorded in the step.
  Vertex *find_or_make(QBObject *object, const Point3 &p, bool *made) {
    // A reference into the map: the slot is null the first time an object is seen, and the index
    // made then is kept for later calls.
    PositionIndex *&index = indexes[object];
    if (!index) index = new PositionIndex(object);
    *made = false;
    if (Vertex *v = index->find(p)) return v;
    Point3 place = p;
    Vertex *v = object_add_new_vertex_head(object, &place);
    // Without this a later request for the same position would make a second vertex there.
    index->add(v);
    *made = true;
    return v;
  }

 private:
  std::unordered_map<QBObject *, PositionIndex *> indexes;
};

// Puts a corner at `mid` between the neighbouring corners at a and b (the
// closing pair: in front of the first corner), with their mean texture
// coordinates and normal.
void insert_corner(Surface *s, Vertex *a, Vertex *b, Vertex *mid) {
  for (listitem *l = s->svlist; l; l = l->next) {
    // The last corner is paired with the first, which closes the outline.
    listitem *next = l->next ? l->next : s->svlist;
    SVertex *p = corner(l), *q = corner(next);
    // The pair may run either way, since neighbouring surfaces can go along an edge in opposite
    // directions. If no pair matches, the surface is left unchanged.
    if (!((p->vertex == a && q->vertex == b) || (p->vertex == b && q->vertex == a))) continue;
    SVertex *c = new_svertex(mid, (p->u + q->u) * 0.5f, (p->v + q->v) * 0.5f);
    c->normal = Point3{(p->normal.x + q->normal.x) * 0.5f, (p->normal.y + q->normal.y) * 0.5f,
                       (p->normal.z + q->normal.z) * 0.5f};
    if (l->next) {
      listitem *node = static_cast<listitem *>(myalloc(sizeof(listitem)));
      node->data = c;
      node->next = l->next;
      l->next = node;
    } else {
      // In front of the first corner is the same place in the closed outline, and it keeps the
      // midpoints at even positions once every edge is halved: A, B, C becomes CA, A, AB, B, BC,
      // C. build_quads relies on this order.
      list_add_item_head(&s->svlist, c);
    }
    // The list was changed directly, so the count has to be kept in step by hand.
    s->numvert++;
    s->flags |= SURFACE_NORMAL_DIRTY;
    if (s->owner) s->owner->flags |= OBJECT_CHANGED | OBJECT_EDGES_DIRTY | OBJECT_SUBDIV_DIRTY;
    return;
  }
}

// The quads of one divided surface: corners i, i+1, i+2 (wrapping to the
// first) and the centre, for i = 0, 2, 4 ...
void build_quads(Surface *s, Vertex *centre, float u, float v, listitem **quads) {
  std::vector<SVertex *> corners;
  for (listitem *l = s->svlist; l; l = l->next) corners.push_back(corner(l));
  const size_t n = corners.size();
  // For a halved triangle CA, A, AB, B, BC, C this gives the quads CA, A, AB; AB, B, BC; and BC,
  // C, CA, each closed by the centre. The last one wraps round to position 0.
  for (size_t i = 0; i + 2 <= n; i += 2) {
    Surface *q = new_surface();
    surface_copy_properties(s, q);
    for (size_t k = 0; k < 3; k++) {
      SVertex *c = corners[(i + k) % n];
      surface_add_vertex(q, c->vertex, c->u, c->v);
    }
    surface_add_vertex(q, centre, u, v);
    object_add_surface_head(s->owner, q);
    list_add_item_head(quads, q);
  }
}

}  // namespace

UndoableDivideSurfaces::~UndoableDivideSurfaces() {}

// First every edge gets a corner at its midpoint, then each whole surface is replaced by quads
// around a new centre. The first phase can be cancelled, in which case the work so far is undone.
void UndoableDivideSurfaces::execute() {
  model_message("dividing");
  if (user_break()) {
    model_message("divide cancelled.");
    abort();
    return;
  }
  listitem *edges = qb_selection_get_edges(0);
  if (!edges) {
    model_message("divide surfaces: no surfaces found");
    abort();
    return;
  }
  // Taken before the midpoints go in: in vertex mode a surface is no longer
  // wholly selected once it has corners at new, unselected vertices.
  listitem *whole = qb_selection_get_whole_surfaces_all();
  if (!whole || user_break()) {
    model_message("no whole surfaces selected");
    qb_edgelist_free(&edges);
    list_free(&whole);
    abort();
    return;
  }
  record_selection();
  listitem *bordering = qb_edgelist_get_surfaces(edges);
  // This includes unselected neighbours, which also get corners at the midpoints. It has to happen
  // before the first insertion, while the corner lists are still the old ones.
  backup_svlists(bordering);
  list_free(&bordering);

  VertexFinder finder;
  const int total = list_count(edges);
  EditProgress progress(this, total, nullptr);
  int done = 0;
  for (listitem *l = edges; l; l = l->next) {
    QBEdge_t *edge = static_cast<QBEdge_t *>(l->data);
    bool made = false;
    // Edges whose midpoints coincide within one object get the same vertex.
    Vertex *mid = finder.find_or_make(edge->v1->owner, midpoint(edge->v1, edge->v2), &made);
    if (made) list_add_item_head(&added_vertices, mid);
    // Each surface on the edge gets the corner, selected or not, so neighbours keep sharing all
    // vertices along it.
    for (listitem *k = edge->surfaces; k; k = k->next)
      insert_corner(static_cast<Surface *>(k->data), edge->v1, edge->v2, mid);
    // The local lists are freed first; then undo takes back the corners and vertices put in so
    // far, and abort drops the step.
    if (progress.cancelled(++done)) {
      model_message("divide cancelled.");
      qb_edgelist_free(&edges);
      list_free(&whole);
      undo();
      abort();
      return;
    }
  }
  qb_edgelist_free(&edges);

  int divided = 0;
  listitem *quads = nullptr;
  std::unordered_map<QBObject *, listitem *> taken_out;
  const bool surface_mode = qb_get_select_mode() == SELECT_MODE_SURFACE;
  for (listitem *l = whole; l; l = l->next) {
    Surface *s = static_cast<Surface *>(l->data);
    divided++;
    // Halving turns a triangle into 6 corners and a square into 8, so anything with fewer is left
    // whole.
    if (s->numvert < 6 || !s->owner) continue;
    float u = 0, v = 0;
    Point3 centre = {0, 0, 0};
    for (listitem *c = s->svlist; c; c = c->next) {
      SVertex *sv = corner(c);
      centre.x += sv->vertex->x, centre.y += sv->vertex->y, centre.z += sv->vertex->z;
      u += sv->u, v += sv->v;
    }
    const float n = (float)s->numvert;
    // The mean runs over corners and midpoints alike. For a triangle (0,0), (6,0), (0,6) the six x
    // values add up to 12, giving 2, the same as the mean of the three corners alone.
    centre = Point3{centre.x / n, centre.y / n, centre.z / n};
    // Made without asking the finder, so a centre is never merged with a vertex that happens to be
    // at the same place.
    Vertex *middle = object_add_new_vertex_head(s->owner, &centre);
    list_add_item_head(&added_vertices, middle);
    listitem *made = nullptr;
    build_quads(s, middle, u / n, v / n, &made);
    for (listitem *q = made; q; q = q->next) list_add_item_head(&added_surfaces, q->data);
    list_prepend_list(&quads, made);
    listitem node = {s, nullptr};
    // Unselected while it is still in its object.
    if (surface_mode) selection_unselect_surfaces(&node);
    list_add_item_head(&taken_out[s->owner], s);
    // Taken out but not freed: the step keeps the old surface.
    list_add_item_head(&removed_surfaces, s);
  }
  list_free(&whole);
  // Out of their objects in one pass each (one list walk per surface took
  // ~20 s at 10^5 quads); the other surfaces keep their order.
  for (auto &entry : taken_out) {
    object_remove_surfaces(entry.first, entry.second);
    list_free(&entry.second);
  }
  qb_selection_select_by_surfaces(quads);
  list_free(&quads);
  selected_calc_normals();
  model_feedback.redraw_all();
  model_feedback.status();
  model_message("surfaces divided: %d", divided);
}

int selected_subdivide_surfaces(void) { return add_undoable("divide surfaces", new UndoableDivideSurfaces()); }

// ---- Dividing an edge ----

int surface_divide_edge(Surface *surface, Vertex *a, Vertex *b, listitem **new_vertices, listitem **new_surfaces,
                        listitem **, listitem **removed_surfaces) {
  // Returns 1 if the triangle was replaced by two, else 0. The checks all come before the first
  // change, so a 0 means that the object and the lists are untouched.
  if (!surface || !surface->owner) return 0;
  debugf("dividing surface %p v1 %p   v2 %p \n", (void *)surface, (void *)a, (void *)b);
  SVertex *after_a = surface_get_next_svertex(surface, a);
  Vertex *first = a, *second = b;
  // Puts the two ends in the order the surface runs through them, so the halves can keep its
  // direction whichever way the caller named them.
  if (!after_a || after_a->vertex != b) first = b, second = a;
  SVertex *after_first = surface_get_next_svertex(surface, first);
  // Tested again after the swap: if neither order fits, the two vertices are not neighbours in
  // this surface.
  if (!after_first || after_first->vertex != second) {
    std::printf("non-consectutive vertices in a surface\n");
    return 0;
  }
  if (surface->numvert != 3) {
    if (surface->numvert != 4) std::printf("can't divide surfaces with %d vertices\n", surface->numvert);
    return 0;
  }
  SVertex *ca = surface_get_svertex(surface, first);
  SVertex *cb = after_first;
  // The third corner: on a line of three points the corner after the second
  // may be none (a line does not close), so it is the one that is neither.
  SVertex *cc = nullptr;
  for (listitem *l = surface->svlist; l && !cc; l = l->next)
    if (l->data != ca && l->data != cb) cc = static_cast<SVertex *>(l->data);
  if (!cc) return 0;
  QBObject *object = surface->owner;
  Point3 m = midpoint(first, second);
  int made = 0;
  // The second triangle on the same edge asks for the same position and can get the vertex made
  // for the first, so only a new one is added to the list.
  Vertex *mid = object_add_new_vertex_reuse_status(object, &m, &made);
  if (made) list_add_item(new_vertices, mid);
  const float mu = (ca->u + cb->u) * 0.5f, mv = (ca->v + cb->v) * 0.5f;
  Surface *one = new_surface(), *two = new_surface();
  surface_copy_properties(surface, one);
  surface_copy_properties(surface, two);
  // With corners A, B, C and midpoint M the halves are M, C, A and C, M, B. Both run the same way
  // round as A, B, C, so they face the same side.
  surface_add_vertex(one, mid, mu, mv);
  surface_add_vertex(one, cc->vertex, cc->u, cc->v);
  surface_add_vertex(one, ca->vertex, ca->u, ca->v);
  surface_add_vertex(two, cc->vertex, cc->u, cc->v);
  surface_add_vertex(two, mid, mu, mv);
  surface_add_vertex(two, cb->vertex, cb->u, cb->v);
  object_add_surface_head(object, one);
  object_add_surface_head(object, two);
  list_add_item(new_surfaces, one);
  list_add_item(new_surfaces, two);
  // The original leaves only after its corners and properties have been copied. It is not freed
  // but passed to the caller through the list.
  object_remove_surface(object, surface);
  list_add_item(removed_surfaces, surface);
  return 1;
}

UndoableDivideEdges::~UndoableDivideEdges() {}

void UndoableDivideEdges::execute() {
  record_selection();
  listitem *vertices = qb_selection_get_vertices_all();
  const int count = list_count(vertices);
  if (count != 2) {
    model_dialog("Divide edge - select exactly two vertices that share a single edge (in the same object).\n %d "
                 "vertices selected.",
                 count);
    list_free(&vertices);
    abort();
    return;
  }
  Vertex *a = static_cast<Vertex *>(vertices->data), *b = static_cast<Vertex *>(vertices->next->data);
  list_free(&vertices);
  if (a->owner != b->owner || !a->owner) {
    model_dialog("Divide edge - the two vertices must be in the same object.");
    abort();
    return;
  }
  QBObject *object = a->owner;
  int divided = 0;
  // A separate list, because dividing a surface changes the surface list of the object during the
  // loop.
  listitem *around = surfaces_of_vertex(a);
  for (listitem *l = around; l; l = l->next) {
    Surface *s = static_cast<Surface *>(l->data);
    if (!surface_contains_vertex(s, b)) continue;
    // Both vertices can belong to a surface without forming an edge of it, as on the diagonal of a
    // quad; such a surface is skipped.
    if (!surface_has_adjacent_vertices(s, a, b)) {
      std::printf("vertices not adjacent in surface\n");
      continue;
    }
    divided += surface_divide_edge(s, a, b, &added_vertices, &added_surfaces, nullptr, &removed_surfaces);
  }
  list_free(&around);
  if (divided == 0) {
    // Nothing changed: the selection stays as it is and nothing is recorded.
    model_message("divided %d edges", divided);
    abort();
    return;
  }
  clear_selection();
  // Selects the vertices made here; a vertex that already lay at the midpoint is not in this list.
  if (qb_get_select_mode() == SELECT_MODE_VERTEX) qb_selection_select_vertexlist(added_vertices);
  qb_object_refresh(object);
  selected_objects_refresh();
  model_feedback.redraw_all();
  model_message("divided %d edges", divided);
  model_feedback.status();
}

int selected_divide_edges(void) { return add_undoable("divide edge", new UndoableDivideEdges()); }
