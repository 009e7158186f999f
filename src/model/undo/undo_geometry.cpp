// The geometry undo steps: vertices and surfaces added and removed by an
// operation, surfaces whose corner lists changed, and (array form) vertices
// moved by an offset.
//
// Taking many items out of their objects goes object by object in one pass
// over each object's list, so an undo costs O(items + the objects' lists),
// not a list search per item.
#include <unordered_map>
#include <vector>

#include "model/feedback.h"
#include "model/owner_groups.h"
#include "quib/edge.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/undo_steps.h"
#include "quib/vertex.h"

namespace {

using Items = std::vector<void *>;

Items items_of(listitem *list) {
  Items out;
  for (; list; list = list->next) out.push_back(list->data);
  return out;
}

Items items_of(QBArray *array) {
  Items out;
  int n = array ? qb_array_count(array) : 0;
  out.reserve((size_t)n);
  for (int i = 0; i < n; i++) out.push_back(qb_array_get(array, i));
  return out;
}

template <typename Item>
QBObject *owner_of(Item *item) {
  return item->owner;
}

// Items leave the model: no selected mark may stay on them (the counts only
// know the model's items), and the selection record loses them.
void forget_vertex_selection(Vertex *v) {
  if (v->flags & VERTEX_SELECTED) {
    v->flags &= ~VERTEX_SELECTED;
    v->selection_order = 0;
    qb_get_selection()->numvert--;
  }
}

void forget_surface_selection(Surface *s) {
  if (s->flags & SURFACE_SELECTED) {
    s->flags &= ~SURFACE_SELECTED;
    qb_get_selection()->numsurface--;
  }
}

void take_out_vertices(const Items &vertices) {
  OwnerGroups by_owner;
  for (void *item : vertices) {
    Vertex *v = static_cast<Vertex *>(item);
    forget_vertex_selection(v);
    if (v->owner) by_owner.add(v->owner, v);
  }
  for (auto &entry : by_owner.groups()) {
    qb_object_remove_vertexlist(entry.first, entry.second);
    list_free(&entry.second);
  }
}

void take_out_surfaces(const Items &surfaces) {
  OwnerGroups by_owner;
  for (void *item : surfaces) {
    Surface *s = static_cast<Surface *>(item);
    forget_surface_selection(s);
    if (s->owner) by_owner.add(s->owner, s);
  }
  for (auto &entry : by_owner.groups()) {
    object_remove_surfaces(entry.first, entry.second);
    list_free(&entry.second);
  }
}

// Items come back: first in their objects, unselected (the snapshot that
// follows, if any, selects what was selected).
void put_back_vertices(const Items &vertices) {
  for (void *item : vertices) {
    Vertex *v = static_cast<Vertex *>(item);
    v->flags &= ~VERTEX_SELECTED;
    if (v->owner) object_add_vertex_head(v->owner, v);
  }
}

void put_back_surfaces(const Items &surfaces) {
  for (void *item : surfaces) {
    Surface *s = static_cast<Surface *>(item);
    s->flags &= ~SURFACE_SELECTED;
    if (s->owner) object_add_surface_head(s->owner, s);
  }
}

void free_vertices(const Items &vertices) {
  for (void *v : vertices) vertex_free(static_cast<Vertex *>(v));
}

void free_surfaces(const Items &surfaces) {
  for (void *s : surfaces) surface_free(static_cast<Surface *>(s));
}

// The step keeps the surface's own corners and the surface goes on with
// copies: undo then gives the surface back the very corners it had, so
// steps recorded earlier that refer to them (texture coordinates, older
// backups) still find them in the surface.
void backup(listitem **backups, listitem *surfaces) {
  for (listitem *l = surfaces; l; l = l->next) {
    Surface *s = static_cast<Surface *>(l->data);
    SVListBackup *b = static_cast<SVListBackup *>(myalloc(sizeof(SVListBackup)));
    if (!b) continue;
    listitem *copy = qb_surface_clone_svlist(&s->svlist);
    for (listitem *c = copy, *o = s->svlist; c && o; c = c->next, o = o->next)
      static_cast<SVertex *>(c->data)->flags = static_cast<SVertex *>(o->data)->flags;
    b->surface = s;
    b->svlist = qb_surface_replace_svlist(s, copy);
    list_add_item_head(backups, b);
  }
}

void swap(listitem *backups) {
  for (listitem *l = backups; l; l = l->next) {
    SVListBackup *b = static_cast<SVListBackup *>(l->data);
    b->svlist = qb_surface_replace_svlist(b->surface, b->svlist);
    b->surface->flags |= SURFACE_NORMAL_DIRTY;
  }
}

void free_backups(listitem **backups) {
  for (listitem *l = *backups; l; l = l->next) {
    SVListBackup *b = static_cast<SVListBackup *>(l->data);
    qb_svlist_free(&b->svlist);
  }
  list_free_all(backups);
}

void replace_snapshot(QBSelection **slot) {
  qb_selection_free(*slot);
  *slot = qb_selection_get_snapshot();
}

void refresh_after_change(void) {
  selected_objects_refresh();
  find_bounding_box();
  model_feedback.redraw_all();
  model_feedback.status();
}

// The shared undo and redo of both forms, over plain item arrays.
struct GeometryChange {
  Items added_vertices, added_surfaces, removed_vertices, removed_surfaces;
};

void undo_change(const GeometryChange &c) {
  take_out_vertices(c.added_vertices);
  take_out_surfaces(c.added_surfaces);
  put_back_vertices(c.removed_vertices);
  put_back_surfaces(c.removed_surfaces);
}

void redo_change(const GeometryChange &c) {
  take_out_vertices(c.removed_vertices);
  take_out_surfaces(c.removed_surfaces);
  put_back_vertices(c.added_vertices);
  put_back_surfaces(c.added_surfaces);
}

// The objects whose geometry the step touches: their normals and derived
// data must follow even when nothing of them is selected afterwards.
void mark_owners_changed(const GeometryChange &c) {
  auto mark = [](QBObject *o) {
    if (o) o->flags |= OBJECT_NORMALS_DIRTY | OBJECT_CHANGED | OBJECT_EDGES_DIRTY | OBJECT_SUBDIV_DIRTY;
  };
  for (void *v : c.added_vertices) mark(static_cast<Vertex *>(v)->owner);
  for (void *v : c.removed_vertices) mark(static_cast<Vertex *>(v)->owner);
  for (void *s : c.added_surfaces) mark(static_cast<Surface *>(s)->owner);
  for (void *s : c.removed_surfaces) mark(static_cast<Surface *>(s)->owner);
}

}  // namespace

// ---- UndoableModifyGeometry ----

UndoableModifyGeometry::UndoableModifyGeometry()
    : added_vertices(nullptr),
      added_surfaces(nullptr),
      removed_vertices(nullptr),
      removed_surfaces(nullptr),
      before(nullptr),
      after(nullptr),
      applied(1),
      svlist_backups(nullptr) {}

UndoableModifyGeometry::~UndoableModifyGeometry() {
  if (applied) {
    qb_surfacelist_free(&removed_surfaces);
    qb_vertexlist_free(&removed_vertices);
    list_free(&added_surfaces);
    list_free(&added_vertices);
  } else {
    qb_surfacelist_free(&added_surfaces);
    qb_vertexlist_free(&added_vertices);
    list_free(&removed_surfaces);
    list_free(&removed_vertices);
  }
  free_svlists();
  qb_selection_free(before);
  qb_selection_free(after);
}

static GeometryChange change_of(UndoableModifyGeometry *step) {
  return {items_of(step->added_vertices), items_of(step->added_surfaces), items_of(step->removed_vertices),
          items_of(step->removed_surfaces)};
}

void UndoableModifyGeometry::undo() {
  replace_snapshot(&after);
  swap_svlists();
  GeometryChange c = change_of(this);
  undo_change(c);
  mark_owners_changed(c);
  if (before) qb_selection_restore_from_snapshot(before);
  refresh_after_change();
  applied = 0;
}

void UndoableModifyGeometry::redo() {
  swap_svlists();
  GeometryChange c = change_of(this);
  redo_change(c);
  mark_owners_changed(c);
  if (after) qb_selection_restore_from_snapshot(after);
  refresh_after_change();
  applied = 1;
}

void UndoableModifyGeometry::record_selection() { replace_snapshot(&before); }
void UndoableModifyGeometry::backup_svlists(listitem *surfaces) { backup(&svlist_backups, surfaces); }
void UndoableModifyGeometry::swap_svlists() { swap(svlist_backups); }
void UndoableModifyGeometry::free_svlists() { free_backups(&svlist_backups); }

// ---- UndoableModifyGeometryVT ----

UndoableModifyGeometryVT::UndoableModifyGeometryVT()
    : added_vertices(qb_array_new(16)),
      added_surfaces(qb_array_new(16)),
      removed_vertices(qb_array_new(16)),
      removed_surfaces(qb_array_new(16)),
      before(nullptr),
      after(nullptr),
      applied(1),
      svlist_backups(nullptr) {}

UndoableModifyGeometryVT::~UndoableModifyGeometryVT() {
  if (applied) {
    free_surfaces(items_of(removed_surfaces));
    free_vertices(items_of(removed_vertices));
  } else {
    free_surfaces(items_of(added_surfaces));
    free_vertices(items_of(added_vertices));
  }
  for (QBArray *a : {added_vertices, added_surfaces, removed_vertices, removed_surfaces}) qb_array_free(a);
  free_svlists();
  qb_selection_free(before);
  qb_selection_free(after);
}

void UndoableModifyGeometryVT::execute() {}

static GeometryChange change_of(UndoableModifyGeometryVT *step) {
  return {items_of(step->added_vertices), items_of(step->added_surfaces), items_of(step->removed_vertices),
          items_of(step->removed_surfaces)};
}

static void translate_all(std::vector<VertexTranslation> &moves, float sign) {
  for (VertexTranslation &t : moves) {
    Point3 d = {t.offset.x * sign, t.offset.y * sign, t.offset.z * sign};
    qb_vertex_translate(t.vertex, &d);
    if (t.vertex->owner) t.vertex->owner->flags |= OBJECT_CHANGED;
  }
}

void UndoableModifyGeometryVT::undo() {
  replace_snapshot(&after);
  swap_svlists();
  GeometryChange c = change_of(this);
  undo_change(c);
  mark_owners_changed(c);
  translate_all(translations, -1);
  if (before) qb_selection_restore_from_snapshot(before);
  refresh_after_change();
  applied = 0;
}

void UndoableModifyGeometryVT::redo() {
  swap_svlists();
  GeometryChange c = change_of(this);
  redo_change(c);
  mark_owners_changed(c);
  translate_all(translations, 1);
  if (after) qb_selection_restore_from_snapshot(after);
  refresh_after_change();
  applied = 1;
}

void UndoableModifyGeometryVT::record_selection() { replace_snapshot(&before); }
void UndoableModifyGeometryVT::backup_svlists(listitem *surfaces) { backup(&svlist_backups, surfaces); }
void UndoableModifyGeometryVT::swap_svlists() { swap(svlist_backups); }
void UndoableModifyGeometryVT::free_svlists() { free_backups(&svlist_backups); }

void UndoableModifyGeometryVT::add_vertex_translation(Vertex *vertex, Point3 *offset) {
  if (vertex && offset) translations.push_back({vertex, *offset});
}
