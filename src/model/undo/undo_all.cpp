// The whole-world undo step: a faithful copy of the world, exchanged with the
// live one on undo and redo.
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/feedback.h"
#include "model/undo/undo_stack.h"
#include "model/world.h"
#include "model/undo/world_replaced.h"
#include "quib/hierarchy.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/undo_steps.h"
#include "quib/vertex.h"

namespace {

void reverse_in_place(listitem **list) {
  listitem *previous = nullptr, *node = *list;
  while (node) {
    listitem *next = node->next;
    node->next = previous;
    previous = node;
    node = next;
  }
  *list = previous;
}

// object_clone copies positions, corners, materials and the object settings,
// and hands the vertex and surface lists back reversed. Undo must give the
// scene back as it was, so the lists are put in their order again and the
// per-item state the clone leaves out is copied over: vertex flags and
// joints, surface flags and indexes, corner normals and flags.
void make_faithful(QBObject *original, QBObject *copy, std::vector<std::pair<QBObject *, QBObject *>> &pairs) {
  pairs.emplace_back(original, copy);
  reverse_in_place(&copy->geom.vertexlist);
  reverse_in_place(&copy->geom.surfacelist);
  listitem *a = original->geom.vertexlist, *b = copy->geom.vertexlist;
  for (; a && b; a = a->next, b = b->next) {
    Vertex *from = static_cast<Vertex *>(a->data), *to = static_cast<Vertex *>(b->data);
    to->flags = from->flags;
    to->index = from->index;
    to->selection_order = from->selection_order;
    to->joint = from->joint;  // remapped once every object has its copy
  }
  a = original->geom.surfacelist;
  b = copy->geom.surfacelist;
  for (; a && b; a = a->next, b = b->next) {
    Surface *from = static_cast<Surface *>(a->data), *to = static_cast<Surface *>(b->data);
    to->flags = from->flags;
    to->index = from->index;
    to->normal = from->normal;
    to->centre = from->centre;
    listitem *ca = from->svlist, *cb = to->svlist;
    for (; ca && cb; ca = ca->next, cb = cb->next) {
      SVertex *cf = static_cast<SVertex *>(ca->data), *ct = static_cast<SVertex *>(cb->data);
      ct->normal = cf->normal;
      ct->flags = cf->flags;
    }
  }
  a = original->children;
  b = copy->children;
  for (; a && b; a = a->next, b = b->next)
    make_faithful(static_cast<QBObject *>(a->data), static_cast<QBObject *>(b->data), pairs);
}

QBWorld *copy_world(QBWorld *world) {
  QBWorld *copy = static_cast<QBWorld *>(object_clone(world));
  if (!copy) return nullptr;
  std::vector<std::pair<QBObject *, QBObject *>> pairs;
  make_faithful(world, copy, pairs);
  // Joints of the copy are the copies of the original's joints.
  std::unordered_map<QBObject *, QBObject *> copy_of(pairs.begin(), pairs.end());
  for (auto &pair : pairs)
    for (listitem *l = pair.second->geom.vertexlist; l; l = l->next) {
      Vertex *v = static_cast<Vertex *>(l->data);
      if (!v->joint) continue;
      auto found = copy_of.find(static_cast<QBObject *>(v->joint));
      v->joint = found == copy_of.end() ? nullptr : static_cast<QBJoint *>(found->second);
    }
  return copy;
}

}  // namespace

UndoableAll::UndoableAll() : copy(nullptr), redo_world(nullptr), snapshot(nullptr) {
  // The older steps refer to objects of the world this copy replaces.
  further_undos = 0;
  copy = copy_world(qb_get_world());
  if (!copy) abort();
}

UndoableAll::~UndoableAll() {
  // Neither is the live world: each is freed whole.
  if (copy) object_free(copy);
  if (redo_world) object_free(redo_world);
  qb_selection_free(snapshot);
}

void UndoableAll::execute() {}

void UndoableAll::undo() {
  if (!copy) return;
  qb_selection_free(snapshot);
  snapshot = qb_selection_get_snapshot();
  redo_world = world_swap(copy);
  copy = nullptr;
  object_calc_normals(qb_get_world());
  world_was_replaced();
  clear_selection();
  model_feedback.redraw_all();
}

void UndoableAll::redo() {
  if (!redo_world) return;
  copy = world_swap(redo_world);
  redo_world = nullptr;
  // The world that left may still carry selected marks: it is out of the
  // scene now, and the counts belong to the live one.
  set_all_unselected(copy);
  world_was_replaced();
  if (snapshot)
    qb_selection_restore_from_snapshot(snapshot);
  else
    clear_selection();
  model_feedback.redraw_all();
}

int add_undoable_all(const char *name) {
  if (undo_step_running()) return 0;
  return add_undoable(name, new UndoableAll());
}
