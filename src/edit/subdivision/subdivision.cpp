// Subdivision levels and the subdivided copies of an object: asking for a
// level, building the copies on demand and freeing them, marking them out of
// date; the undo steps that change levels and commit copies, and the
// handlers of the subdivision commands.
//
// The level byte is only a request: nothing is built when it changes. The
// first caller that asks for the copy (the views, exporters, the refresh of
// the control object) builds the levels that are missing, one after the
// other from the highest one built, or all of them again when the control
// mesh changed its topology.
#include "quib/subdivision.h"

#include <cstdint>
#include <unordered_set>

#include "model/feedback.h"
#include "quib/command.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/pref_values.h"
#include "quib/selection.h"
#include "quib/vertex.h"

// ---------------------------------------------------------------- levels

int QBObject::set_subdivision_level(int level) {
  if (type == OBJECT_TYPE_LIGHT) return 0;
  if (level == subdiv_levels_built) {
    subdivision_level = (unsigned char)level;
    return 1;
  }
  if (level == 0) {
    free_subdivisions();
    subdivision_level = 0;
    return 1;
  }
  if (level < 0 || level > QB_MAX_SUBDIV_LEVELS || level > prefs_subdiv_max_level) return 0;
  // Each level makes four surfaces of one quad; counted in 64 bits so that
  // the limit holds for any surface count.
  const int surfaces = geom.numsurface;
  long long projected = surfaces;
  for (int i = 0; i < level; i++) projected *= 4;
  debugf("Subdivide: polys %d, projected %lld\n", surfaces, projected);
  if (level > subdivision_level && projected > (long long)prefs_subdivision_max_polys) {
    model_dialog(
        "Subdivide: Object '%s' has %d surfaces.\nThe projected number of surfaces after the "
        "subdivision is %lld\nThis is higher than the 'max subdivision surfaces' value (%d) in "
        "File->settings.\nEither reduce the subdivision level, or adjust this setting.\n",
        name ? name : "", surfaces, projected, prefs_subdivision_max_polys);
    return 0;
  }
  subdivision_level = (unsigned char)level;
  return 1;
}

int QBObject::get_subdivision_level() { return subdivision_level; }
int QBObject::is_subdivided() { return subdivision_level != 0; }

void QBObject::free_subdivisions() {
  for (int i = QB_MAX_SUBDIV_LEVELS - 1; i >= 0; i--) {
    if (subdivisions[i]) object_free(subdivisions[i]);
    subdivisions[i] = nullptr;
  }
  subdiv_levels_built = 0;
}

// Normals of a new copy: every surface normal, then the corners by the
// crease angle the copy took from its control object.
static void compute_copy_normals(QBObject *copy) {
  qb_object_dirty_all_normals(copy);
  qb_object_refresh(copy);
}

QBObject *QBObject::get_subdivision() {
  if (subdivision_level == 0) return nullptr;
  if (flags & OBJECT_CHANGED) {
    // Vertices or surfaces came or went since the last refresh: the copies
    // may name vertices that no longer exist. This is the refresh's own
    // first step.
    flags &= ~OBJECT_CHANGED;
    flags |= OBJECT_SUBDIV_DIRTY | OBJECT_EDGES_DIRTY;
    qb_object_touch(this);
  }
  const int level = subdivision_level < (int)QB_MAX_SUBDIV_LEVELS ? (int)subdivision_level : (int)QB_MAX_SUBDIV_LEVELS;
  if (flags & OBJECT_SUBDIV_DIRTY) {
    free_subdivisions();
  } else if (subdiv_levels_built > level) {
    while (subdiv_levels_built > level) {
      const int top = --subdiv_levels_built;
      if (subdivisions[top]) object_free(subdivisions[top]);
      subdivisions[top] = nullptr;
    }
    // The copy now shown was built below another and its normals were left
    // for when it is shown (see below).
    QBObject *shown = subdivisions[level - 1];
    if (shown && (shown->flags & OBJECT_NORMALS_DIRTY)) compute_copy_normals(shown);
  }
  while (subdiv_levels_built < level) {
    QBObject *below = subdiv_levels_built ? subdivisions[subdiv_levels_built - 1] : this;
    QBObject *copy = below->subdivide_level();
    if (!copy) {
      // Nothing to subdivide: the levels that could be built stay, and so
      // does the level asked for (a request that undo records; asking for
      // the copy never changes it). The top one built is shown.
      flags &= ~OBJECT_SUBDIV_DIRTY;
      if (subdiv_levels_built > 0 && (subdivisions[subdiv_levels_built - 1]->flags & OBJECT_NORMALS_DIRTY))
        compute_copy_normals(subdivisions[subdiv_levels_built - 1]);
      return nullptr;
    }
    // Only the copy shown needs its normals now (a big copy's take a good
    // share of its build): a copy with one built above it is only marked,
    // and gets them when a lower level makes it the one shown.
    if (subdiv_levels_built + 1 == level) compute_copy_normals(copy);
    else qb_object_dirty_all_normals(copy);
    subdivisions[subdiv_levels_built++] = copy;
  }
  // Asked for by every view, some drawing at once: a copy already in place
  // leaves the object as it is.
  if (flags & OBJECT_SUBDIV_DIRTY) flags &= ~OBJECT_SUBDIV_DIRTY;
  return subdivisions[level - 1];
}

// Cuts the links from a copy's records into the meshes it was made from, so
// that it can live on as an ordinary mesh.
static void clear_copy_links(QBObject *copy) {
  qb_subdiv_stencils_free(copy->subdiv_stencils);
  copy->subdiv_stencils = nullptr;
  for (listitem *l = copy->geom.surfacelist; l; l = l->next) ((Surface *)l->data)->source = nullptr;
  for (listitem *l = copy->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    v->proxy = nullptr;
    v->weights.clear();
    v->flags &= ~VERTEX_CONTROL;
  }
}

QBObject *QBObject::get_and_remove_subdivision() {
  QBObject *copy = get_subdivision();
  if (!copy) return nullptr;
  subdivisions[subdivision_level - 1] = nullptr;
  clear_copy_links(copy);
  free_subdivisions();
  subdivision_level = 0;
  return copy;
}

int qb_object_set_subdivision_level(QBObject *object, int level) {
  return object ? object->set_subdivision_level(level) : 0;
}
QBObject *qb_object_get_subdivision(QBObject *object) { return object ? object->get_subdivision() : nullptr; }
int qb_object_get_subdivision_level(QBObject *object) { return object ? object->get_subdivision_level() : 0; }
int qb_object_is_subdivided(QBObject *object) { return object ? object->is_subdivided() : 0; }

void qb_object_dirty_subdivisions(QBObject *object) {
  if (!object) return;
  object->flags |= OBJECT_SUBDIV_DIRTY;
  for (listitem *k = object->children; k; k = k->next) qb_object_dirty_subdivisions((QBObject *)k->data);
}

void qb_selected_dirty_subdivisions(void) {
  listitem *objects = qb_selection_get_part_selected_objects();
  for (listitem *l = objects; l; l = l->next) qb_object_dirty_subdivisions((QBObject *)l->data);
  list_free(&objects);
}

// ---------------------------------------------------------------- drags

// Marks the vertices of one copy whose weights name a marked vertex.
static void mark_from_sources(QBObject *copy) {
  for (listitem *l = copy->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    bool marked = false;
    for (const VertexWeight &w : v->weights)
      if (w.source->flags & VERTEX_MARKED) {
        marked = true;
        break;
      }
    if (marked)
      v->flags |= VERTEX_MARKED | VERTEX_NORMALS_DIRTY;
    else
      v->flags &= ~(VERTEX_MARKED | VERTEX_NORMALS_DIRTY);
  }
}

void qb_object_mark_subdivided_vertices(QBObject *object) {
  if (!object) return;
  const int built = object->subdiv_levels_built;
  for (int k = 0; k < built && k < QB_MAX_SUBDIV_LEVELS; k++)
    if (object->subdivisions[k]) mark_from_sources(object->subdivisions[k]);
  if (built > 0 && built <= QB_MAX_SUBDIV_LEVELS && object->subdivisions[built - 1])
    object->subdivisions[built - 1]->mark_dirty_surfaces();
  for (listitem *k = object->children; k; k = k->next) qb_object_mark_subdivided_vertices((QBObject *)k->data);
}

// ---------------------------------------------------------------- steps

namespace {

inline void *int_item(int value) { return (void *)(intptr_t)value; }
inline int item_int(void *item) { return (int)(intptr_t)item; }

// Gives an object back a level it had or was given by a step: undo and redo
// must not depend on the checks that a new request passes.
void restore_level(QBObject *object, int level) {
  if (level == 0) object->free_subdivisions();
  object->subdivision_level = (unsigned char)level;
  qb_object_touch(object);
}

void level_change_done(int count) {
  model_message("subdivision level changed on objects: %d", count);
  find_bounding_box();
  model_feedback.redraw_all();
  model_feedback.status();
}

}  // namespace

UndoableSubdivLevelChange::UndoableSubdivLevelChange(int a)
    : amount(a), objects(nullptr), old_levels(nullptr), new_levels(nullptr) {}

UndoableSubdivLevelChange::~UndoableSubdivLevelChange() {
  list_free(&objects);
  list_free(&old_levels);
  list_free(&new_levels);
}

void UndoableSubdivLevelChange::execute() {
  list_free(&objects);
  list_free(&old_levels);
  list_free(&new_levels);
  listitem *selected = qb_selection_get_part_selected_objects();
  if (!selected) {
    model_message("change subdiv level: no objects selected");
    abort();
    return;
  }
  // An object under a selected group may be selected itself: each object
  // changes once.
  std::unordered_set<QBObject *> seen;
  listitem *tail_objects = nullptr, *tail_old = nullptr, *tail_new = nullptr;
  int count = 0;
  auto visit = [&](QBObject *o, auto &self) -> void {
    if (!seen.insert(o).second) return;
    const int level = o->subdivision_level;
    if (o->geom.numsurface > 0 && level <= prefs_subdiv_max_level) {
      const int wanted = level + amount > 0 ? level + amount : 0;
      if (o->set_subdivision_level(wanted)) {
        count++;
        tail_objects = list_add_item_fast(&objects, tail_objects, o);
        tail_old = list_add_item_fast(&old_levels, tail_old, int_item(level));
        tail_new = list_add_item_fast(&new_levels, tail_new, int_item(o->subdivision_level));
      }
    }
    for (listitem *k = o->children; k; k = k->next) self((QBObject *)k->data, self);
  };
  for (listitem *l = selected; l; l = l->next) visit((QBObject *)l->data, visit);
  list_free(&selected);
  level_change_done(count);
  if (count == 0) abort();
}

void UndoableSubdivLevelChange::undo() {
  int count = 0;
  for (listitem *o = objects, *v = old_levels; o && v; o = o->next, v = v->next, count++)
    restore_level((QBObject *)o->data, item_int(v->data));
  level_change_done(count);
}

void UndoableSubdivLevelChange::redo() {
  int count = 0;
  for (listitem *o = objects, *v = new_levels; o && v; o = o->next, v = v->next, count++)
    restore_level((QBObject *)o->data, item_int(v->data));
  level_change_done(count);
}

UndoableCommitSubdivisions::UndoableCommitSubdivisions()
    : objects(nullptr), copies(nullptr), old_levels(nullptr) {}

UndoableCommitSubdivisions::~UndoableCommitSubdivisions() {
  for (listitem *l = copies; l; l = l->next) object_free((QBObject *)l->data);
  list_free(&objects);
  list_free(&copies);
  list_free(&old_levels);
}

// The object and the copy exchange their meshes; both show new geometry.
static void exchange_meshes(QBObject *object, QBObject *copy) {
  qb_object_swap_geometry(object, copy);
  for (QBObject *o : {object, copy}) {
    o->flags |= OBJECT_CHANGED | OBJECT_SUBDIV_DIRTY | OBJECT_EDGES_DIRTY;
    qb_object_touch(o);
  }
}

static void commit_done(void) {
  model_message("commit done.");
  find_bounding_box();
  model_feedback.redraw_all();
}

void UndoableCommitSubdivisions::execute() {
  listitem *selected = qb_selection_get_poly_objects();
  if (!selected) {
    model_dialog("Commit subdivision: No polygon objects selected.");
    abort();
    return;
  }
  for (listitem *l = copies; l; l = l->next) object_free((QBObject *)l->data);
  list_free(&objects);
  list_free(&copies);
  list_free(&old_levels);
  model_message("committing subdivisions...");
  listitem *tail_objects = nullptr, *tail_copies = nullptr, *tail_levels = nullptr;
  for (listitem *l = selected; l; l = l->next) {
    QBObject *o = (QBObject *)l->data;
    const int level = o->subdivision_level;
    if (level == 0) continue;
    QBObject *copy = o->get_and_remove_subdivision();
    if (!copy) continue;
    exchange_meshes(o, copy);
    tail_objects = list_add_item_fast(&objects, tail_objects, o);
    tail_copies = list_add_item_fast(&copies, tail_copies, copy);
    tail_levels = list_add_item_fast(&old_levels, tail_levels, int_item(level));
  }
  list_free(&selected);
  if (!objects) {
    model_dialog("Commit subdivision: No objects have subdivision levels set.");
    abort();
    return;
  }
  commit_done();
}

void UndoableCommitSubdivisions::undo() {
  for (listitem *o = objects, *c = copies, *v = old_levels; o && c && v; o = o->next, c = c->next, v = v->next) {
    QBObject *object = (QBObject *)o->data;
    exchange_meshes(object, (QBObject *)c->data);
    restore_level(object, item_int(v->data));
  }
  find_bounding_box();
  model_feedback.redraw_all();
  model_feedback.status();
}

// The kept copies hold the committed meshes again after an undo: exchanging
// them back restores the very records the first run made, which later steps
// on the redo stack refer to.
void UndoableCommitSubdivisions::redo() {
  for (listitem *o = objects, *c = copies; o && c; o = o->next, c = c->next) {
    QBObject *object = (QBObject *)o->data;
    restore_level(object, 0);
    exchange_meshes(object, (QBObject *)c->data);
  }
  commit_done();
  model_feedback.status();
}

UndoableObjectChangeSubdivision::UndoableObjectChangeSubdivision(QBObject *o, int level)
    : object(o), new_level(level), old_level(0) {}

UndoableObjectChangeSubdivision::~UndoableObjectChangeSubdivision() {}

static void object_level_done(void) {
  find_bounding_box();
  model_feedback.redraw_all();
  model_feedback.status();
}

void UndoableObjectChangeSubdivision::execute() {
  old_level = object->subdivision_level;
  if (!object->set_subdivision_level(new_level)) {
    model_message("subdivision failed");
    abort();
    return;
  }
  object_level_done();
}

void UndoableObjectChangeSubdivision::undo() {
  restore_level(object, old_level);
  object_level_done();
}

// ---------------------------------------------------------------- handlers

void command_selected_change_subdivision_level(int amount) {
  add_undoable("change subdiv level", new UndoableSubdivLevelChange(amount));
}

void selected_subdivide_objects(void) { command_selected_change_subdivision_level(1); }

void selected_commit_subdivisions(void) { add_undoable("commit subdivisions", new UndoableCommitSubdivisions()); }

void command_selected_remake_subdivisions(void) {
  qb_selected_dirty_subdivisions();
  model_feedback.redraw_all();
  model_feedback.status();
}

void command_object_get_subdivision_level(QBObject *object) {
  if (object_exists(object)) command_result_appendf("%d", object->subdivision_level);
}

void command_object_set_subdivision_level(QBObject *object, int level) {
  if (!object_exists(object)) return;
  add_undoable("change subdivision level", new UndoableObjectChangeSubdivision(object, level));
}
