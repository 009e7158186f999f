// Selection snapshots: a record with the counts, the box, the select mode and
// the selected items of that mode, and putting one back.
//
// A snapshot's item list and the items' selection-order numbers live in one
// block (the list nodes, linked in place, then one order number per item), so
// a snapshot of n items costs one allocation of about 20 bytes per item and
// one pass. Putting it back gives every item exactly the order number it had,
// so the order of selection survives undo and redo.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "model/selection/selection_walk.h"
#include "quib/hierarchy.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/vertex.h"

namespace {

// The block: n list nodes, then n order numbers.
int32_t *orders_of(QBSelection *snapshot, size_t count) {
  return reinterpret_cast<int32_t *>(snapshot->items + count);
}

size_t block_count(QBSelection *snapshot) {
  size_t n = 0;
  for (listitem *l = snapshot->items; l; l = l->next) n++;
  return n;
}

// Fills the snapshot's block from the items in list order.
void make_block(QBSelection *snapshot, const std::vector<void *> &items, int mode) {
  size_t n = items.size();
  if (n == 0) return;
  size_t bytes = n * sizeof(listitem) + n * sizeof(int32_t);
  listitem *nodes = static_cast<listitem *>(myalloc((int)bytes));
  if (!nodes) {
    // Out of memory: an ordinary list (order numbers are then given anew).
    snapshot->items = list_from_array(items);
    return;
  }
  snapshot->items = nodes;
  snapshot->items_block = 1;
  int32_t *orders = orders_of(snapshot, n);
  for (size_t i = 0; i < n; i++) {
    nodes[i].data = items[i];
    nodes[i].next = i + 1 < n ? &nodes[i + 1] : nullptr;
    if (mode == SELECT_MODE_VERTEX)
      orders[i] = static_cast<Vertex *>(items[i])->selection_order;
    else if (mode == SELECT_MODE_SURFACE)
      orders[i] = 0;
    else
      orders[i] = static_cast<QBObject *>(items[i])->selection_order;
  }
}

}  // namespace

QBSelection *qb_selection_get_snapshot(void) {
  QBSelection *live = qb_get_selection();
  QBSelection *snapshot = static_cast<QBSelection *>(myalloc(sizeof(QBSelection)));
  if (!snapshot) return nullptr;
  std::memset(snapshot, 0, sizeof *snapshot);
  snapshot->numvert = live->numvert;
  snapshot->numsurface = live->numsurface;
  snapshot->numobjects = live->numobjects;
  snapshot->max = live->max;
  snapshot->min = live->min;
  snapshot->centre = live->centre;
  snapshot->size = live->size;
  snapshot->valid = live->valid;
  snapshot->select_mode = qb_get_select_mode();

  std::vector<void *> items;
  switch (snapshot->select_mode) {
    case SELECT_MODE_GROUP: {
      QBObject *world = qb_get_world();
      for (listitem *k = world ? world->children : nullptr; k; k = k->next)
        if (object_is_selected_flag(static_cast<QBObject *>(k->data))) items.push_back(k->data);
      // An object a command left selected below the top level is counted
      // in the selection: it is given back as it was, too.
      std::vector<void *> all;
      collect_selected_objects(all);
      for (void *o : all)
        if (static_cast<QBObject *>(o)->parent != world) items.push_back(o);
      break;
    }
    case SELECT_MODE_OBJECT:
      collect_selected_objects(items);
      std::reverse(items.begin(), items.end());
      break;
    case SELECT_MODE_SURFACE:
      collect_selected_surfaces(items);
      std::reverse(items.begin(), items.end());
      break;
    case SELECT_MODE_VERTEX:
      collect_selected_vertices(items);
      std::reverse(items.begin(), items.end());
      break;
    default:
      break;
  }
  make_block(snapshot, items, snapshot->select_mode);
  return snapshot;
}

void qb_selection_free(QBSelection *snapshot) {
  if (!snapshot) return;
  if (snapshot->items_block)
    myfree(snapshot->items);
  else
    list_free(&snapshot->items);
  myfree(snapshot);
}

void qb_selection_restore_from_snapshot(QBSelection *snapshot) {
  clear_selection();
  if (!snapshot) {
    selection_console("QBSelection::restore_from_snapshot: null selection passed\n");
    selection_changed("selection restored from snapshot");
    return;
  }
  QBSelection *live = selection_record();
  live->numvert = live->numsurface = live->numobjects = 0;
  live->valid = snapshot->valid;
  live->centre = snapshot->centre;
  live->max = snapshot->max;
  live->min = snapshot->min;
  live->size = snapshot->size;
  if (snapshot->select_mode != qb_get_select_mode()) {
    selection_set_mode_raw(snapshot->select_mode);
    set_new_select_mode_ui(snapshot->select_mode);
  }
  switch (snapshot->select_mode) {
    case SELECT_MODE_GROUP: {
      // Top-level objects as groups; an object that was selected below the
      // top level is marked itself, as it was.
      QBObject *world = qb_get_world();
      std::vector<void *> top;
      for (listitem *l = snapshot->items; l; l = l->next) {
        QBObject *o = static_cast<QBObject *>(l->data);
        if (!o || !o->parent || o->parent == world) {
          top.push_back(o);
        } else if (!object_is_selected_flag(o)) {
          o->flags |= OBJECT_SELECTED;
          o->selection_order = live->numobjects++;
        }
      }
      listitem *groups = list_from_array(top);
      selection_select_toplevel_objects(groups);
      list_free(&groups);
      break;
    }
    case SELECT_MODE_OBJECT:
      // Each object marked when the snapshot was taken is marked again as it
      // was. A selection by surface marks a group that owns surfaces (and
      // may mark a hidden object); expanding groups into their children or
      // skipping what is hidden now would not give that selection back.
      for (listitem *l = snapshot->items; l; l = l->next) {
        QBObject *o = static_cast<QBObject *>(l->data);
        if (!o || object_is_selected_flag(o)) continue;
        o->flags |= OBJECT_SELECTED;
        o->selection_order = live->numobjects++;
      }
      break;
    case SELECT_MODE_SURFACE:
      selection_select_surfaces(snapshot->items);
      break;
    case SELECT_MODE_VERTEX:
      selection_select_vertices(snapshot->items);
      break;
    default:
      break;
  }
  // Give every item back the order number it had when the snapshot was taken.
  if (snapshot->items_block && snapshot->select_mode != SELECT_MODE_SURFACE) {
    size_t n = block_count(snapshot);
    int32_t *orders = orders_of(snapshot, n);
    listitem *l = snapshot->items;
    for (size_t i = 0; i < n; i++, l = l->next) {
      if (snapshot->select_mode == SELECT_MODE_VERTEX) {
        Vertex *v = static_cast<Vertex *>(l->data);
        if (vertex_is_selected(v)) v->selection_order = (unsigned short)orders[i];
      } else {
        QBObject *o = static_cast<QBObject *>(l->data);
        if (snapshot->select_mode == SELECT_MODE_GROUP && o && !object_is_selected_flag(o))
          o = object_top_ancestor(o);
        if (o && object_is_selected_flag(o)) o->selection_order = orders[i];
      }
    }
  }
  selection_changed("selection restored from snapshot");
}
