// Welding the vertices the selection covers: the step "weld vertices" and
// the `weld_vertices` command.
//
// execute first finds every merge (pure search, per object, through a hash
// grid of cells twice the tolerance wide, so only the 27 cells around a
// vertex are looked at), then backs up the corner lists of the surfaces
// that will change, then merges and takes the welded-away vertices out.
// The geometry record's undo and redo do the rest.
#include "quib/weld.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/feedback.h"
#include "model/owner_groups.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/vertex.h"

namespace {

struct Merge {
  Vertex *from;  // welded away
  Vertex *into;  // survives
};

struct Cell {
  int64_t x, y, z;
  bool operator==(const Cell &o) const { return x == o.x && y == o.y && z == o.z; }
};

struct CellHash {
  size_t operator()(const Cell &c) const {
    uint64_t h = (uint64_t)c.x * 0x9E3779B97F4A7C15ull;
    h ^= (uint64_t)c.y * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= (uint64_t)c.z * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return (size_t)h;
  }
};

// Cells twice the tolerance wide: a pair closer than the tolerance lies in
// the same or neighbouring cells. Coordinates too large for a cell number
// share the outermost cells (compared exactly there, never lost).
const double cell_size = 2.0 * (double)QB_WELD_TOLERANCE;

int64_t cell_of(float v) {
  double c = std::floor((double)v / cell_size);
  const double limit = 4.0e18;
  if (c > limit) c = limit;
  if (c < -limit) c = -limit;
  return (int64_t)c;
}

bool close(const Vertex *a, const Vertex *b) {
  return std::fabs(a->x - b->x) < QB_WELD_TOLERANCE && std::fabs(a->y - b->y) < QB_WELD_TOLERANCE &&
         std::fabs(a->z - b->z) < QB_WELD_TOLERANCE;
}

bool finite(const Vertex *v) { return std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z); }

// The merges within one object's vertices, in their order: each vertex
// still present takes in every later one close to it.
void find_merges(const std::vector<Vertex *> &vertices, std::vector<Merge> &out) {
  std::unordered_map<Cell, std::vector<int>, CellHash> grid;
  for (int i = 0; i < (int)vertices.size(); i++) {
    const Vertex *v = vertices[(size_t)i];
    if (finite(v)) grid[Cell{cell_of(v->x), cell_of(v->y), cell_of(v->z)}].push_back(i);
  }
  std::vector<char> gone(vertices.size(), 0);
  std::vector<int> near;
  for (int i = 0; i < (int)vertices.size(); i++) {
    Vertex *r = vertices[(size_t)i];
    if (gone[(size_t)i] || !finite(r)) continue;
    Cell c{cell_of(r->x), cell_of(r->y), cell_of(r->z)};
    near.clear();
    for (int64_t dx = -1; dx <= 1; dx++)
      for (int64_t dy = -1; dy <= 1; dy++)
        for (int64_t dz = -1; dz <= 1; dz++) {
          auto it = grid.find(Cell{c.x + dx, c.y + dy, c.z + dz});
          if (it == grid.end()) continue;
          for (int j : it->second)
            if (j > i && !gone[(size_t)j] && close(r, vertices[(size_t)j])) near.push_back(j);
        }
    std::sort(near.begin(), near.end());
    near.erase(std::unique(near.begin(), near.end()), near.end());  // clamped cells may repeat
    for (int j : near) {
      gone[(size_t)j] = 1;
      out.push_back({vertices[(size_t)j], r});
    }
  }
}

}  // namespace

WYNUndoableWeld::WYNUndoableWeld() {}
WYNUndoableWeld::~WYNUndoableWeld() {}

void WYNUndoableWeld::execute() {
  listitem *covered = qb_selection_get_vertices_all();
  if (!covered) {
    model_dialog("weld : no vertices found");
    return;
  }
  record_selection();
  // Group by object: each object's vertices in the reverse of the
  // selection's order, the objects in the reverse order of their first.
  std::vector<QBObject *> objects;
  std::unordered_map<QBObject *, std::vector<Vertex *>> by_object;
  int count = 0;
  for (listitem *l = covered; l; l = l->next, count++) {
    Vertex *v = static_cast<Vertex *>(l->data);
    auto &list = by_object[v->owner];
    if (list.empty()) objects.insert(objects.begin(), v->owner);
    list.insert(list.begin(), v);
  }
  list_free(&covered);
  model_message("welding %d vertices", count);

  std::vector<Merge> merges;
  for (QBObject *o : objects) find_merges(by_object[o], merges);

  // The surfaces that change: those with a corner at a welded-away vertex.
  std::unordered_map<Vertex *, std::vector<Surface *>> users;
  for (const Merge &m : merges) users[m.from];
  listitem *changing = nullptr;
  for (QBObject *o : objects)
    for (listitem *l = o->geom.surfacelist; l; l = l->next) {
      Surface *s = static_cast<Surface *>(l->data);
      bool uses = false;
      for (listitem *c = s->svlist; c; c = c->next) {
        auto it = users.find(static_cast<SVertex *>(c->data)->vertex);
        if (it == users.end()) continue;
        if (it->second.empty() || it->second.back() != s) it->second.push_back(s);
        uses = true;
      }
      if (uses) list_add_item_head(&changing, s);
    }
  backup_svlists(changing);
  list_free(&changing);

  // Merge in order: a surface that already has a corner at the survivor
  // loses its corners at the welded-away vertex; any other takes the
  // survivor in their place.
  OwnerGroups removed_by_object;
  for (const Merge &m : merges) {
    for (Surface *s : users[m.from]) {
      if (surface_contains_vertex(s, m.into))
        surface_remove_vertex(s, m.from);
      else
        surface_replace_vertex_all(s, m.from, m.into);
      s->flags |= SURFACE_NORMAL_DIRTY;
    }
    removed_by_object.add(m.from->owner, m.from);
    list_add_item_head(&removed_vertices, m.from);
  }
  if (qb_get_select_mode() == SELECT_MODE_VERTEX) selection_unselect_vertices(removed_vertices);
  for (auto &entry : removed_by_object.groups()) {
    qb_object_remove_vertexlist(entry.first, entry.second);
    list_free(&entry.second);
  }
  for (QBObject *o : objects) object_calc_normals_force(o);

  int removed = (int)merges.size();
  model_dialog("Removed %d vertices", removed);
  find_bounding_box();
  selection_changed("weld");
  model_feedback.redraw_all();
  model_feedback.status();
  model_message("welded %d verts in %d objects", removed, (int)objects.size());
}

void WYNUndoableWeld::undo() {
  UndoableModifyGeometry::undo();
  selection_changed("weld");
}

void WYNUndoableWeld::redo() {
  UndoableModifyGeometry::redo();
  selection_changed("weld");
}

void command_weld_selected_vertices(void) {
  if (nothing_is_selected()) {
    model_dialog("weld : nothing selected");
    return;
  }
  add_undoable("weld vertices", new WYNUndoableWeld());
}
