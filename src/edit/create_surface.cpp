// New surfaces from selected vertices (a quad closing a corner of a border,
// a surface through the vertices in selection order) and new objects cut
// out of the selected surfaces.
#include "quib/create_surface.h"

#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/feedback.h"
#include "quib/clipboard.h"
#include "quib/edge.h"
#include "quib/edge_edit.h"
#include "quib/extrude.h"
#include "quib/hierarchy.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/vertex.h"

namespace {

// The vertex must be an end of the edge: for any other vertex the answer is simply v1.
Vertex *other_end(const QBEdge_t *edge, const Vertex *v) { return edge->v1 == v ? edge->v2 : edge->v1; }

// The vertex two edges share, or null.
Vertex *shared_vertex(const QBEdge_t *a, const QBEdge_t *b) {
  // Vertices are compared by address, so two separate vertices at the same position do not count
  // as shared.
  if (a->v1 == b->v1 || a->v1 == b->v2) return a->v1;
  if (a->v2 == b->v1 || a->v2 == b->v2) return a->v2;
  return nullptr;
}

}  // namespace

// ---- Create quad ----

UndoableCreateQuad::~UndoableCreateQuad() {}

// All refusals come before record_selection and the first change, so a refused step leaves the
// model as it was. The quad reuses the three selected vertices and adds one halfway between the
// two outer ones.
void UndoableCreateQuad::execute() {
  if (qb_get_select_mode() != SELECT_MODE_VERTEX) {
    model_dialog("Create Quad: switch to Vertex select-mode first, then select three edge vertices");
    abort();
    return;
  }
  listitem *edges = nullptr;
  // With any other number of vertices the list stays null and is refused below for not holding two
  // edges.
  if (selection_get_num_vertices() == 3) edges = qb_selection_get_edges(0);
  // The way out once edges may have been gathered: it frees the list and aborts the step, so a new
  // check only has to return through it.
  auto refuse = [&](const char *text) {
    model_dialog("%s", text);
    qb_edgelist_free(&edges);
    abort();
  };
  // Two edges form an open corner. Three vertices joined all the way round would give three edges
  // and are refused too.
  if (list_count(edges) != 2)
    return refuse("Create Quad: select three vertices, one of the vertices must be shared between two surfaces");
  QBEdge_t *first = static_cast<QBEdge_t *>(edges->data);
  QBEdge_t *second = static_cast<QBEdge_t *>(edges->next->data);
  // One surface means the edge lies on a border, with its other side free for the quad. It also
  // guarantees that the surface lists read next are not empty.
  if (list_count(first->surfaces) != 1 || list_count(second->surfaces) != 1)
    return refuse("Create Quad: each edge may only have one connected surface");
  Surface *f = static_cast<Surface *>(first->surfaces->data);
  Surface *g = static_cast<Surface *>(second->surfaces->data);
  // The null test comes first because two surfaces without an owner would otherwise compare as
  // equal.
  if (!f->owner || f->owner != g->owner)
    return refuse("Create Quad: the surfaces of both edges must be in the same object");
  Vertex *q = shared_vertex(first, second);
  if (!q) return refuse("Create Quad: one vertex must be shared between the two edges");
  Vertex *s = other_end(first, q), *p = other_end(second, q);
  // The edges are needed no longer: what follows works on the vertices and surfaces read from
  // them.
  qb_edgelist_free(&edges);

  record_selection();
  QBObject *object = s->owner ? s->owner : f->owner;
  // With q at (0,0,0), s at (2,0,0) and p at (0,2,0) the new corner is (1,1,0). It lies on the
  // line from s to p, so the quad covers just the triangle s, q, p until that corner is moved.
  Point3 middle = {(p->x + s->x) * 0.5f, (p->y + s->y) * 0.5f, (p->z + s->z) * 0.5f};
  Vertex *m = object_add_new_vertex(object, &middle);
  list_add_item(&added_vertices, m);

  Surface *quad = new_surface();
  surface_copy_properties(f, quad);
  SVertex *after_q = surface_get_next_svertex(f, q);
  // The quad runs along the shared edge the other way round from F, so the
  // two face the same side.
  Vertex *order[4] = {s, q, p, m};
  // If F goes from q to s, the quad must go from s to q, which s, q, p, m does. Otherwise the list
  // is reversed to m, p, q, s, so that the quad goes from q to s.
  if (!after_q || after_q->vertex != s) order[0] = m, order[1] = p, order[2] = q, order[3] = s;
  for (Vertex *v : order) surface_add_vertex(quad, v, 0, 0);
  object_add_surface(object, quad);
  list_add_item(&added_surfaces, quad);

  clear_selection();
  if (qb_get_select_mode() == SELECT_MODE_VERTEX) {
    // A list of one node on the stack is enough here, and nothing has to be freed.
    listitem node = {m, nullptr};
    qb_selection_select_vertexlist(&node);
  }
  selected_calc_normals();
  model_feedback.redraw_all();
  model_feedback.status();
  model_message("Quad created");
}

int selected_create_quad_from_three_vertices(void) { return add_undoable("create quad", new UndoableCreateQuad()); }

// ---- Create surface ----

int qb_vertexlist_in_same_object(listitem *vertices) {
  // An empty list counts as one object, so a caller that would make a new object has to rule it
  // out first.
  if (!vertices) {
    std::printf("qb_vertexlist_in_same_object called with NULL list\n");
    return 1;
  }
  return vertices_owned_by_same_object(vertices);
}

// Builds on the existing vertices, in list order. The owner of the first vertex stands for all of
// them, so the caller must have checked that they share one. Returns null for an empty list or a
// vertex without owner.
Surface *create_surface_from_vertices(listitem *vertices) {
  if (!vertices) return nullptr;
  QBObject *object = static_cast<Vertex *>(vertices->data)->owner;
  if (!object) return nullptr;
  Surface *made = new_surface();
  for (listitem *l = vertices; l; l = l->next) {
    Vertex *v = static_cast<Vertex *>(l->data);
    float u = 0, t = 0;
    // The first surface in the object's list that uses the vertex supplies its texture
    // coordinates; a vertex on no surface keeps 0, 0.
    for (listitem *k = object->geom.surfacelist; k; k = k->next)
      if (SVertex *c = surface_get_svertex(static_cast<Surface *>(k->data), v)) {
        u = c->u, t = c->v;
        break;
      }
    surface_add_vertex(made, v, u, t);
  }
  // Added only after the loop, so the search for texture coordinates never meets the new surface
  // itself.
  object_add_surface_head(object, made);
  object_calc_normals_force(object);
  return made;
}

// Works on copies of the vertices, one per list entry, and leaves the originals alone. The object
// is not yet in the world: the caller must hand it over or free it.
QBObject *create_surface_object_from_vertices(listitem *vertices) {
  QBObject *object = qb_new_object();
  Surface *made = new_surface();
  for (listitem *l = vertices; l; l = l->next) {
    Point3 place = *static_cast<Point3 *>(static_cast<Vertex *>(l->data));
    surface_add_vertex(made, object_add_new_vertex(object, &place), 0, 0);
  }
  object_add_surface(object, made);
  object_calc_normals_force(object);
  return object;
}

// The surface must already be in its object. The 0 tells the base class that it is not detached,
// so the destructor leaves it alone unless an undo has taken it out.
UndoableCreateSurface::UndoableCreateSurface(Surface *surface) : UndoableAddSurfaces(nullptr, 0) {
  surfaces.push_back(surface);
}

UndoableCreateSurface::~UndoableCreateSurface() {}

// Calls UndoableSelection directly, past the execute of UndoableAddSurfaces, which would select
// through a list. The surface is already in place, so only the selection changes here; undo and
// redo come from the base class.
void UndoableCreateSurface::execute() {
  UndoableSelection::execute();
  clear_selection();
  qb_selection_select_by_surface(surfaces.front());
  model_feedback.status();
}

void selected_create_surface(void) {
  listitem *vertices = qb_selection_get_vertices_ordered();
  if (!vertices) {
    model_message("Create surface: No vertices selected");
    return;
  }
  if (qb_vertexlist_in_same_object(vertices)) {
    Surface *made = create_surface_from_vertices(vertices);
    // Freed before the test, so that the early return does not leak the list.
    list_free(&vertices);
    if (!made) return;
    add_undoable("create surface", new UndoableCreateSurface(made));
    model_message("new surface created");
  } else {
    QBObject *object = create_surface_object_from_vertices(vertices);
    list_free(&vertices);
    // If the step is not recorded nothing else holds the object, so it is freed here.
    if (!add_undoable_world_add_object("Create surface-object", object)) {
      object_free(object);
      return;
    }
    model_dialog("Create surface: all vertices were not in the same object\nso a new object with a single surface "
                 "was created");
    model_message("new object with one surface created");
  }
  model_feedback.redraw_all();
}

// ---- Surfaces to a new object ----

void selected_surfaces_create_object(void) {
  model_message("making object...");
  if (!add_undoable_all("cut away object")) return;
  // Copied while the selection still exists and the originals are untouched; the copies enter the
  // world only at the end.
  listitem *copies = clone_selected(0);
  if (!copies) return;

  listitem *whole = find_selected_whole_surfaces();
  std::vector<QBObject *> objects;
  std::unordered_map<QBObject *, listitem *> leaving;  // per object, its surfaces that go
  std::unordered_set<void *> seen;
  clear_selection();  // nothing that leaves may stay counted as selected
  for (listitem *l = whole; l; l = l->next) {
    Surface *s = static_cast<Surface *>(l->data);
    QBObject *owner = s->owner;
    if (!owner) continue;
    // The insert succeeds only the first time an owner is met, so each object is listed once. The
    // same set also holds the corner vertices added below.
    if (seen.insert(owner).second) objects.push_back(owner);
    list_add_item_head(&leaving[owner], s);
    for (listitem *c = s->svlist; c; c = c->next) {
      Vertex *v = static_cast<SVertex *>(c->data)->vertex;
      seen.insert(v);
    }
  }
  list_free(&whole);
  // Out by object, one pass over each list (gathered first: deleting one
  // object's surfaces frees them).
  for (QBObject *o : objects) {
    qb_object_delete_surfaces(o, leaving[o]);
    list_free(&leaving[o]);
  }

  // Vertices that no surface left in their object uses go too.
  for (QBObject *o : objects)
    for (listitem *l = o->geom.vertexlist; l; l = l->next) static_cast<Vertex *>(l->data)->flags &= ~VERTEX_MARKED;
  for (QBObject *o : objects)
    for (listitem *l = o->geom.surfacelist; l; l = l->next)
      for (listitem *c = static_cast<Surface *>(l->data)->svlist; c; c = c->next)
        static_cast<SVertex *>(c->data)->vertex->flags |= VERTEX_MARKED;
  // Only vertices still in an object are looked at: taking the surfaces out
  // may already have freed corners nothing else used.
  for (QBObject *o : objects) {
    listitem *mine = nullptr;
    for (listitem *l = o->geom.vertexlist; l; l = l->next) {
      Vertex *v = static_cast<Vertex *>(l->data);
      // Being in the set limits this to corners of surfaces that left, so loose vertices stay.
      // When one of two squares sharing an edge goes, its two shared corners are marked and stay,
      // and the other two go.
      if (!(v->flags & VERTEX_MARKED) && seen.count(v)) list_add_item_head(&mine, v);
    }
    // The vertices were gathered in a list of their own because removing them changes the list
    // walked above. They are freed only once the object no longer refers to them.
    qb_object_remove_vertexlist(o, mine);
    for (listitem *l = mine; l; l = l->next) vertex_free(static_cast<Vertex *>(l->data));
    list_free(&mine);
    for (listitem *l = o->geom.vertexlist; l; l = l->next) static_cast<Vertex *>(l->data)->flags &= ~VERTEX_MARKED;
  }

  // Emptied objects go; deleting one also deletes a parent it leaves empty,
  // which may be further on in the list, so each is looked for first.
  std::vector<QBObject *> emptied;
  for (QBObject *o : objects) {
    // An object that lost all its geometry but still has children stays, as does the world itself.
    if (!o->geom.vertexlist && !o->geom.surfacelist && !o->children && o != qb_get_world())
      emptied.push_back(o);
    else
      qb_object_refresh(o);
  }
  for (QBObject *o : emptied)
    if (object_exists(o)) object_delete(o);
  object_add_children(qb_get_world(), copies);
  clear_selection();
  qb_selection_select_objectlist(copies);
  list_free(&copies);
  selected_calc_normals();
  model_feedback.redraw_all();
  model_message("new object created");
  model_feedback.status();
}
