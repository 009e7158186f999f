// The divide-loop step: copies of the objects that own selected surfaces
// take their places, then the cross edges of the selected strip get their
// midpoints and the surfaces around them are rebuilt.
#include "ringsplit_step.h"

#include <chrono>
#include <functional>

#include "edge_split.h"

namespace {

// A copy of an object with the map from its old items to the new ones.
struct wynringsplit_copy_object {
  QBObject *object = nullptr;
  std::vector<std::pair<Vertex *, Vertex *>> vertices;  // (old, new), sorted by old
  std::vector<Surface *> selected_surfaces;             // new surfaces whose old ones were selected
  std::vector<Vertex *> selected_vertices;              // the same for vertices
};

// The old object's settings the copy takes: crease angle, location, URL,
// data text, texture and subdivision level. It takes no name.
void copy_settings(QBObject *from, QBObject *to) {
  to->crease_angle = from->crease_angle;
  qb_object_set_centre(to, qb_object_get_centre(from));
  if (from->url) object_set_url(to, from->url);
  if (from->data) qb_object_set_data(to, from->data);
  if (from->has_texture) object_texture_set(to, from->texture_index);
  if (qb_object_get_subdivision_level(from) > 0)
    qb_object_set_subdivision_level(to, qb_object_get_subdivision_level(from));
}

// Below this many items of work the tool shows no bar and asks for no
// Escape; above it Escape is asked for every `escape_every` items and no
// sooner than `escape_gap_ms` after the last ask (each ask goes to the
// display).
const int progress_threshold = 2000;
const int escape_every = 256;
const long long escape_gap_ms = 25;

long long now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Makes the copy; an old item counts as selected when `all` is set or the
// sets hold it. False when `go_on` says stop (the copy is left to the
// caller, out of the scene).
bool copy_object(wynringsplit_copy_object *record, QBObject *old, bool all,
                 const wynringsplit_sorted_array<Surface> &selected_surfaces,
                 const wynringsplit_sorted_array<Vertex> &selected_vertices, const std::function<bool()> &go_on) {
  QBObject *copy = qb_new_object();
  record->object = copy;
  copy_settings(old, copy);
  for (listitem *l = old->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data, *n = new_vertex_set(v->x, v->y, v->z);
    object_add_vertex_head(copy, n);
    record->vertices.push_back({v, n});
    if (all || selected_vertices.has(v)) record->selected_vertices.push_back(n);
  }
  std::sort(record->vertices.begin(), record->vertices.end());
  auto mapped = [record](Vertex *v) -> Vertex * {
    auto at = std::lower_bound(record->vertices.begin(), record->vertices.end(), std::make_pair(v, (Vertex *)nullptr));
    return at != record->vertices.end() && at->first == v ? at->second : nullptr;
  };
  for (listitem *l = old->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data, *n = new_surface();
    surface_copy_properties(s, n);
    for (listitem *c = s->svlist; c; c = c->next) {
      SVertex *corner = (SVertex *)c->data;
      if (Vertex *v = mapped(corner->vertex)) surface_add_vertex(n, v, corner->u, corner->v);
    }
    object_add_surface_head(copy, n);
    if (all || selected_surfaces.has(s)) record->selected_surfaces.push_back(n);
    if (!go_on()) return false;
  }
  object_calc_normals_force(copy);
  return true;
}

template <typename T>
listitem *list_of(const std::vector<T *> &items) {
  listitem *list = nullptr, *tail = nullptr;
  for (T *item : items) tail = list_add_item_fast(&list, tail, item);
  return list;
}

// Puts `in` where `out` stands among the parent's children, and hands it
// out's children.
void replace_child(QBObject *out, QBObject *in) {
  QBObject *parent = object_parent(out);
  const int position = object_get_postion_in_parentlist(out);
  object_remove_child_nocleanup(parent, out);
  object_add_child_at(parent, in, position < 0 ? 0 : position);
  while (out->children) {
    QBObject *child = (QBObject *)out->children->data;
    object_remove_child_nocleanup(out, child);
    object_add_child(in, child);
  }
  hier_set_changed();
}

bool shares_an_end(const QBEdge_t *a, const QBEdge_t *b) {
  return a->v1 == b->v1 || a->v1 == b->v2 || a->v2 == b->v1 || a->v2 == b->v2;
}

}  // namespace

void wynringsplit_collect_polygons(listitem **list, QBObject *object) {
  if (object->type == OBJECT_TYPE_POLY) list_add_item_head(list, object);
  for (listitem *l = object->children; l; l = l->next) wynringsplit_collect_polygons(list, (QBObject *)l->data);
}

WYNUndoableRingSplit::WYNUndoableRingSplit() : select_mode(qb_get_select_mode()) {}

WYNUndoableRingSplit::~WYNUndoableRingSplit() {
  qb_selection_free(selection_before);
  qb_selection_free(selection_after);
  for (const auto &p : undone ? new_objects : old_objects) object_free(p.second);
}

void WYNUndoableRingSplit::swap_in(bool copies_in) {
  if (copies_in) {
    for (size_t i = 0; i < old_objects.size(); i++) replace_child(old_objects[i].second, new_objects[i].second);
  } else {
    for (size_t i = old_objects.size(); i-- > 0;) replace_child(new_objects[i].second, old_objects[i].second);
  }
}

bool WYNUndoableRingSplit::go_on() {
  if (stopped) return false;
  ++progress_done;
  if (progress_total < progress_threshold) return true;
  set_progress_bar_tick(progress_total, progress_done < progress_total ? progress_done : progress_total);
  progress_shown = progress_shown || progress_bar_is_visible();
  if (progress_done % escape_every != 0) return true;
  const long long now = now_ms();
  if (last_escape_check_ms >= 0 && now - last_escape_check_ms < escape_gap_ms) return true;
  last_escape_check_ms = now;
  stopped = user_break() != 0;
  return !stopped;
}

void WYNUndoableRingSplit::take_back_copies() {
  if (!new_objects.empty()) {
    clear_selection();
    swap_in(false);
    qb_selection_restore_from_snapshot(selection_before);
  }
  for (const auto &p : new_objects) object_free(p.second);
  new_objects.clear();
  old_objects.clear();  // they stay in the scene
  if (progress_shown) set_progress_bar(0);
  display_message("divide loop cancelled");
  abort();
}

void WYNUndoableRingSplit::execute() {
  listitem *whole = qb_selection_get_whole_surfaces_all();
  if (!whole) {
    message_dialog("ringsplit : no surfaces selected");
    abort();
    return;
  }
  selection_before = qb_selection_get_snapshot();

  // The polygon objects that own a selected surface, each once.
  listitem *polygons = nullptr;
  wynringsplit_collect_polygons(&polygons, qb_get_world());
  wynringsplit_sorted_array<QBObject> scene(polygons);
  list_free(&polygons);
  for (listitem *l = whole; l; l = l->next) {
    QBObject *owner = object_of_surface((Surface *)l->data);
    const int at = scene.find(owner);
    if (at < 0 || scene.marks[at]) continue;
    scene.marks[at] = 1;
    old_objects.insert(old_objects.begin(), {object_parent(owner), owner});
  }

  // What the selection covers, to select the same items of the copies.
  wynringsplit_sorted_array<Surface> surfaces;
  wynringsplit_sorted_array<Vertex> vertices;
  listitem *s = nullptr, *v = nullptr;
  if (select_mode == SELECT_MODE_SURFACE) {
    s = qb_selection_get_surfaces();
    v = qb_selection_get_vertices_all();
  } else if (select_mode == SELECT_MODE_VERTEX) {
    s = list_clone(whole);
    v = qb_selection_get_vertices();
  }
  surfaces = wynringsplit_sorted_array<Surface>(s);
  vertices = wynringsplit_sorted_array<Vertex>(v);
  list_free(&s);
  list_free(&v);
  list_free(&whole);
  const bool all = select_mode != SELECT_MODE_SURFACE && select_mode != SELECT_MODE_VERTEX;

  // The work counted for the bar: every surface copied, and about three
  // items (cross edges and rebuilt surfaces) per selected surface.
  progress_total = 0;
  for (const auto &p : old_objects) progress_total += p.second->geom.numsurface;
  progress_total += 3 * (int)(select_mode == SELECT_MODE_SURFACE ? surfaces.items.size() : (size_t)progress_total);
  std::vector<wynringsplit_copy_object> records(old_objects.size());
  const std::function<bool()> keep_going = [this] { return go_on(); };
  for (size_t i = 0; i < old_objects.size(); i++) {
    const bool whole = copy_object(&records[i], old_objects[i].second, all, surfaces, vertices, keep_going);
    if (!whole) {
      // Not yet in the scene: the copies made so far just go.
      for (size_t j = 0; j <= i; j++) object_free(records[j].object);
      take_back_copies();
      return;
    }
    new_objects.push_back({old_objects[i].first, records[i].object});
  }
  clear_selection();
  swap_in(true);

  // The copies' counterparts of the selection.
  std::vector<Surface *> new_surfaces;
  std::vector<Vertex *> new_vertices;
  std::vector<QBObject *> objects;
  for (const wynringsplit_copy_object &r : records) {
    new_surfaces.insert(new_surfaces.end(), r.selected_surfaces.begin(), r.selected_surfaces.end());
    new_vertices.insert(new_vertices.end(), r.selected_vertices.begin(), r.selected_vertices.end());
    objects.push_back(select_mode == SELECT_MODE_GROUP ? object_top_ancestor(r.object) : r.object);
  }
  listitem *items = nullptr;
  if (select_mode == SELECT_MODE_SURFACE) {
    items = list_of(new_surfaces);
    qb_selection_select_surfacelist(items);
  } else if (select_mode == SELECT_MODE_VERTEX) {
    items = list_of(new_vertices);
    qb_selection_select_vertexlist(items);
  } else {
    items = list_of(objects);
    qb_selection_select_objectlist(items);
  }
  list_free(&items);

  if (!divide()) {
    take_back_copies();
    return;
  }
  if (progress_shown) set_progress_bar(0);
  selection_after = qb_selection_get_snapshot();
  for (const auto &p : new_objects) object_calc_normals_force(p.second);
  redraw_all();
}

bool WYNUndoableRingSplit::divide() {
  listitem *whole = qb_selection_get_whole_surfaces_all();
  if (!whole) {
    message_dialog(
        "ringsplit : an internal error occurred (cannot re-establish new selection).  Please Undo the operation "
        "and contact the author for support.");
    return true;
  }
  std::vector<Surface *> order;
  for (listitem *l = whole; l; l = l->next) order.push_back((Surface *)l->data);
  wynringsplit_sorted_array<Surface> w(whole);
  list_free(&whole);
  std::vector<int> corners_before(w.items.size());
  for (size_t i = 0; i < w.items.size(); i++) corners_before[i] = w.items[i]->numvert;

  listitem *edge_list = qb_selection_get_edges(0);
  std::vector<QBEdge_t *> edges;
  for (listitem *l = edge_list; l; l = l->next) edges.push_back((QBEdge_t *)l->data);
  std::vector<char> is_cross(edges.size(), 0);
  std::vector<QBEdge_t *> cross;
  std::vector<std::vector<QBEdge_t *>> bordering(w.items.size());

  // First rule: an edge between two selected surfaces, one of them a
  // triangle or a quad.
  for (size_t e = 0; e < edges.size(); e++) {
    if (edges[e]->num_surfaces < 2) continue;
    int j = 0, k = 0;
    for (listitem *l = edges[e]->surfaces; l; l = l->next) {
      Surface *s = (Surface *)l->data;
      if (!w.has(s)) continue;
      j++;
      if (s->numvert == 3 || s->numvert == 4) k++;
      if (j > 1 && k > 0) {
        is_cross[e] = 1;
        cross.push_back(edges[e]);
        break;
      }
    }
  }
  for (QBEdge_t *e : cross)
    for (listitem *l = e->surfaces; l; l = l->next) {
      const int at = w.find((Surface *)l->data);
      if (at >= 0) bordering[at].push_back(e);
    }
  // Second rule: a quad passes a cross edge on to its opposite side (the
  // strip's ends); later edges see the additions.
  for (size_t e = 0; e < edges.size(); e++) {
    if (is_cross[e]) continue;
    for (listitem *l = edges[e]->surfaces; l && !is_cross[e]; l = l->next) {
      const int at = w.find((Surface *)l->data);
      if (at < 0 || corners_before[at] != 4) continue;
      for (QBEdge_t *c : bordering[at])
        if (!shares_an_end(c, edges[e])) {
          is_cross[e] = 1;
          break;
        }
    }
    if (!is_cross[e]) continue;
    cross.push_back(edges[e]);
    for (listitem *l = edges[e]->surfaces; l; l = l->next) {
      const int at = w.find((Surface *)l->data);
      if (at >= 0) bordering[at].push_back(edges[e]);
    }
  }

  // Midpoints of the cross edges, in every surface of each; `made_vertices`
  // keeps them in the order they were made (the sorted set only answers
  // membership: its order follows addresses).
  wynringsplit_sorted_array<Vertex> inserted;
  std::vector<Vertex *> made_vertices;
  for (QBEdge_t *e : cross) {
    if (!go_on()) {
      qb_edgelist_free(&edge_list);
      return false;
    }
    const Point3 mid = {(e->v1->x + e->v2->x) * 0.5f, (e->v1->y + e->v2->y) * 0.5f, (e->v1->z + e->v2->z) * 0.5f};
    if (Vertex *v = edge_split_at(e, mid, 0.5f)) {
      inserted.add(v);
      made_vertices.push_back(v);
    }
  }
  inserted.finish();
  qb_edgelist_free(&edge_list);

  // Rebuild the triangles and quads that gained corners.
  std::vector<Surface *> made_surfaces, kept;
  // The replaced surfaces by owner, owners in the order first met.
  std::vector<std::pair<QBObject *, listitem *>> replaced;
  for (Surface *g : order) {
    if (!go_on()) {
      for (auto &r : replaced) list_free(&r.second);
      return false;
    }
    const int at = w.find(g);
    const int m = g->numvert;
    std::vector<SVertex *> c;
    int first = -1;
    std::vector<int> at_inserted;
    if (corners_before[at] <= 4 && m >= 4) {
      for (listitem *l = g->svlist; l; l = l->next) c.push_back((SVertex *)l->data);
      for (int i = 0; i < m; i++)
        if (inserted.has(c[i]->vertex)) {
          if (first < 0) first = i;
          at_inserted.push_back(i);
        }
    }
    if (first < 0) {
      kept.push_back(g);
      continue;
    }
    std::rotate(c.begin(), c.begin() + first, c.end());
    for (int &i : at_inserted) i = (i - first + m) % m;
    std::sort(at_inserted.begin(), at_inserted.end());
    const int count = (int)at_inserted.size();
    using Corners = std::vector<int>;
    std::vector<Corners> pieces;
    bool middle = false;
    if (count == 1 && m == 4) {
      pieces = {{0, 1, 2}, {0, 2, 3}};
    } else if (count == 2 && m == 5 && at_inserted[1] == 2) {
      pieces = {{0, 1, 2}, {0, 2, 3, 4}};
    } else if (count == 2 && m == 5 && at_inserted[1] == 3) {
      pieces = {{0, 1, 2, 3}, {0, 3, 4}};
    } else if (count == 2 && m == 6 && at_inserted[1] == 3) {
      pieces = {{0, 1, 2, 3}, {0, 3, 4, 5}};
    } else if (count == 3 && m == 6 && at_inserted == Corners{0, 2, 4}) {
      pieces = {{0, 1, 2}, {2, 3, 4}, {4, 5, 0}, {0, 2, 4}};
    } else if (count == 4 && m == 8 && at_inserted == Corners{0, 2, 4, 6}) {
      pieces = {{-1, 0, 1, 2}, {-1, 2, 3, 4}, {-1, 4, 5, 6}, {-1, 6, 7, 0}};
      middle = true;
    } else {
      kept.push_back(g);  // keeps the new vertices as extra corners
      continue;
    }
    QBObject *owner = g->owner;
    Vertex *centre = nullptr;
    float mu = 0, mv = 0;
    if (middle) {
      Point3 p = {0, 0, 0};
      for (SVertex *k : c) {
        p.x += k->vertex->x / 8;
        p.y += k->vertex->y / 8;
        p.z += k->vertex->z / 8;
        mu += k->u / 8;
        mv += k->v / 8;
      }
      centre = new_vertex_set(p.x, p.y, p.z);
      object_add_vertex_head(owner, centre);
    }
    for (const Corners &piece : pieces) {
      Surface *n = new_surface();
      for (int i : piece) {
        if (i < 0)
          surface_add_vertex(n, centre, mu, mv);
        else
          surface_add_vertex(n, c[i]->vertex, c[i]->u, c[i]->v);
      }
      surface_copy_properties(g, n);
      object_add_surface_head(owner, n);
      made_surfaces.push_back(n);
    }
    auto owned = !replaced.empty() && replaced.back().first == owner
                     ? replaced.end() - 1
                     : std::find_if(replaced.begin(), replaced.end(), [owner](const auto &r) { return r.first == owner; });
    if (owned == replaced.end()) owned = replaced.insert(replaced.end(), {owner, nullptr});
    list_add_item_head(&owned->second, g);
  }
  made = (int)made_surfaces.size();

  // The replaced surfaces leave their objects (one pass per object).
  for (auto &[owner, gone] : replaced) {
    object_remove_surfaces(owner, gone);
    qb_surfacelist_free(&gone);
  }

  // The new selection: the made surfaces with the selected ones left whole,
  // or the selected vertices with the new ones.
  if (select_mode == SELECT_MODE_SURFACE) {
    std::vector<Surface *> selected = made_surfaces;
    selected.insert(selected.end(), kept.begin(), kept.end());
    clear_selection();
    listitem *items = list_of(selected);
    qb_selection_select_surfacelist(items);
    list_free(&items);
  } else if (select_mode == SELECT_MODE_VERTEX) {
    listitem *items = qb_selection_get_vertices();
    listitem *tail = list_end(items);
    for (Vertex *v : made_vertices) tail = list_add_item_fast(&items, tail, v);
    clear_selection();
    qb_selection_select_vertexlist(items);
    list_free(&items);
  } else {
    // Objects and groups stay selected as they stand; the counts follow the
    // changed surfaces.
    listitem *items = qb_selection_get_objects();
    clear_selection();
    qb_selection_select_objectlist(items);
    list_free(&items);
  }
  return true;
}

void WYNUndoableRingSplit::undo() {
  undone = true;
  clear_selection();
  swap_in(false);
  qb_selection_restore_from_snapshot(selection_before);
  redraw_all();
}

void WYNUndoableRingSplit::redo() {
  undone = false;
  clear_selection();
  swap_in(true);
  qb_selection_restore_from_snapshot(selection_after);
  redraw_all();
}

void wynringsplit_go(void) { add_undoable("divide loop", new WYNUndoableRingSplit()); }
