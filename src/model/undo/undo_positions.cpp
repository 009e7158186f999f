// Undo steps that record values in place: vertex positions and texture
// coordinates. Each records once before the change and takes the "after"
// values at its first undo.
#include <unordered_set>

#include "model/feedback.h"
#include "model/undo/undo_stack.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/undo_steps.h"
#include "quib/vertex.h"

// ---- UndoableVertexPositions ----

static void record_positions(listitem *vertices, std::vector<VertexPositionRecord> &out) {
  for (; vertices; vertices = vertices->next) {
    Vertex *v = static_cast<Vertex *>(vertices->data);
    if (v) out.push_back({v, v->x, v->y, v->z});
  }
}

static void apply_positions(const std::vector<VertexPositionRecord> &records) {
  for (const VertexPositionRecord &r : records) {
    Point3 p = {r.x, r.y, r.z};
    vertex_set_point(r.vertex, &p);
  }
  find_bounding_box();
  selected_calc_normals();
  model_feedback.redraw_all();
}

UndoableVertexPositions::UndoableVertexPositions(listitem *vertices) : have_after(0) {
  record_positions(vertices, before_records);
}

UndoableVertexPositions::~UndoableVertexPositions() {}

void UndoableVertexPositions::execute() {}

void UndoableVertexPositions::undo() {
  if (!have_after) {
    after_records = before_records;
    for (VertexPositionRecord &r : after_records) {
      r.x = r.vertex->x;
      r.y = r.vertex->y;
      r.z = r.vertex->z;
    }
    have_after = 1;
  }
  apply_positions(before_records);
}

void UndoableVertexPositions::redo() { apply_positions(after_records); }

int add_undoable_vertex_positions(const char *name, listitem *vertices) {
  if (undo_step_running()) return 0;
  return add_undoable(name, new UndoableVertexPositions(vertices));
}

// ---- UndoableChangeTextureCoords ----

namespace {

// The corners of the surfaces, then the corners of the second list. An item
// of the second list that is a live vertex stands for every corner at that
// vertex in its object (plug-ins pass the vertices of the surfaces).
void record_coords(listitem *surfaces, listitem *corners, std::vector<TextureCoordRecord> &out) {
  for (listitem *l = surfaces; l; l = l->next)
    for (listitem *c = static_cast<Surface *>(l->data)->svlist; c; c = c->next) {
      SVertex *corner = static_cast<SVertex *>(c->data);
      out.push_back({corner, corner->u, corner->v});
    }
  std::unordered_set<void *> vertices;
  std::vector<QBObject *> owners;
  for (listitem *l = corners; l; l = l->next) {
    if (!l->data) continue;
    if (qb_vertex_is_live(l->data)) {
      Vertex *v = static_cast<Vertex *>(l->data);
      if (vertices.insert(v).second && v->owner) owners.push_back(v->owner);
      continue;
    }
    SVertex *corner = static_cast<SVertex *>(l->data);
    out.push_back({corner, corner->u, corner->v});
  }
  if (vertices.empty()) return;
  std::unordered_set<QBObject *> seen;
  for (QBObject *o : owners) {
    if (!seen.insert(o).second) continue;
    for (listitem *s = o->geom.surfacelist; s; s = s->next)
      for (listitem *c = static_cast<Surface *>(s->data)->svlist; c; c = c->next) {
        SVertex *corner = static_cast<SVertex *>(c->data);
        if (vertices.count(corner->vertex)) out.push_back({corner, corner->u, corner->v});
      }
  }
}

void apply_coords(const std::vector<TextureCoordRecord> &records) {
  for (const TextureCoordRecord &r : records) {
    r.corner->u = r.u;
    r.corner->v = r.v;
    // The views draw from arrays built per object: have them rebuilt.
    if (r.corner->vertex) qb_object_touch(r.corner->vertex->owner);
  }
  model_feedback.redraw_all();
}

}  // namespace

UndoableChangeTextureCoords::UndoableChangeTextureCoords(listitem *s, listitem *c)
    : surfaces(list_clone(s)), corners(list_clone(c)), have_after(0) {
  record_coords(surfaces, corners, before_records);
}

UndoableChangeTextureCoords::~UndoableChangeTextureCoords() {
  list_free(&surfaces);
  list_free(&corners);
}

void UndoableChangeTextureCoords::execute() {}

void UndoableChangeTextureCoords::undo() {
  if (!have_after) {
    after_records = before_records;
    for (TextureCoordRecord &r : after_records) {
      r.u = r.corner->u;
      r.v = r.corner->v;
    }
    have_after = 1;
  }
  apply_coords(before_records);
}

void UndoableChangeTextureCoords::redo() { apply_coords(after_records); }

int add_undo_texture_coords(const char *name, listitem *surfaces, listitem *corners) {
  if (undo_step_running()) return 0;
  return add_undoable(name, new UndoableChangeTextureCoords(surfaces, corners));
}
