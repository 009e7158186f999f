// The knife step and the two knife commands.
#include "knife_step.h"

#include <cstring>
#include <unordered_set>

namespace {

// The knife: remembered by its address and by a mark in the plug-ins' own
// field of the object, so that another object made later at the same
// address is never taken for it.
QBObject *knife_object = nullptr;
// Only the address of this variable is used; its value is never read.
char knife_mark;

const char *const kModeMessage = "knife : must be in Object or Group mode";

bool group_or_object_mode() {
  const int mode = qb_get_select_mode();
  return mode == SELECT_MODE_GROUP || mode == SELECT_MODE_OBJECT;
}

// The tail is carried along so the list keeps the order of the vector. The caller frees the list.
listitem *list_of(const std::vector<QBObject *> &objects) {
  listitem *list = nullptr, *tail = nullptr;
  for (QBObject *o : objects) tail = list_add_item_fast(&list, tail, o);
  return list;
}

void select_only(const std::vector<QBObject *> &objects) {
  clear_selection();
  listitem *list = list_of(objects);
  qb_selection_select_objectlist(list);
  list_free(&list);
}

// Puts `in` where `out` stands among the parent's children.
void replace_child(QBObject *parent, QBObject *out, QBObject *in) {
  // The position has to be read while `out` is still a child. A negative answer becomes 0, the
  // front of the children.
  const int position = object_get_postion_in_parentlist(out);
  object_remove_child_nocleanup(parent, out);
  object_add_child_at(parent, in, position < 0 ? 0 : position);
  hier_set_changed();
}

// Edges between two polls of the Escape key.
const int kEdgesPerPoll = 4096;

}  // namespace

QBObject *wynknife_current_knife(void) {
  // The tree is searched for the address before the object is read.
  if (!knife_object || !object_exists(knife_object) || knife_object->userdata != &knife_mark) return nullptr;
  return knife_object;
}

void wynknife_forget(void) {
  // The mark is cleared only on a knife that still passes the check, so a deleted object is never
  // written to.
  if (QBObject *k = wynknife_current_knife()) k->userdata = nullptr;
  knife_object = nullptr;
}

// Checks the request before anything changes. The tests run in order: the knife must be non-null
// and found in the tree before its children and type are read. The first failing test supplies the
// message, and the step is then marked aborted.
WYNUndoableKnife::WYNUndoableKnife(QBObject *knife, bool slice, bool cut_away, bool delete_knife)
    : knife(knife), slice(slice), cut_away(cut_away), delete_knife(delete_knife) {
  const char *refusal = nullptr;
  if (!group_or_object_mode()) {
    refusal = kModeMessage;
  } else if (!knife || !object_exists(knife)) {
    refusal = "knife : knife is not specified or no longer exists";
  } else {
    listitem *selected = qb_selection_get_objects();
    const bool knife_selected = list_index(selected, knife) >= 0;
    list_free(&selected);
    if (knife_selected)
      refusal = "knife : knife cannot slice itself - please deselect the knife";
    else if (knife->children)
      refusal = "knife : knife must be a single object (with no child objects)";
    else if (knife->type != OBJECT_TYPE_POLY)
      refusal = "knife : knife must be a polygonal object";
  }
  if (refusal) {
    message_dialog("%s", refusal);
    abort();
  }
}

// The step owns whichever objects are out of the scene: the copies and pieces after an undo,
// otherwise the originals and the removed knife. After an undo `removed_knife` is still set, but
// that knife is back in the tree and must not be freed here.
WYNUndoableKnife::~WYNUndoableKnife() {
  qb_selection_free(selection_before);
  qb_selection_free(selection_after);
  if (undone) {
    for (const Pair &p : clones) object_free(p.second);
  } else {
    if (removed_knife) object_free(removed_knife);
    for (const Pair &p : old_objects) object_free(p.second);
  }
}

// Exchanges originals and copies pairwise, entry i of one list for entry i of the other. Entries
// from `copies` on are cut-away pieces with no original, so they are simply added or removed. On
// the first call, from cut(), there are no pieces yet.
void WYNUndoableKnife::swap_in(bool copies_in) {
  if (copies_in) {
    for (size_t i = 0; i < copies; i++) replace_child(clones[i].first, old_objects[i].second, clones[i].second);
    for (size_t i = copies; i < clones.size(); i++) object_add_child(clones[i].first, clones[i].second);
  } else {
    // Runs from the last piece down to index `copies`: with 5 clones and 2 copies it removes 4, 3,
    // 2.
    for (size_t i = clones.size(); i-- > copies;) object_remove_child_nocleanup(clones[i].first, clones[i].second);
    for (size_t i = 0; i < copies; i++) replace_child(clones[i].first, clones[i].second, old_objects[i].second);
  }
}

void WYNUndoableKnife::execute() {
  // Taken before the cut because a cancelled cut calls undo(), which restores this snapshot.
  selection_before = qb_selection_get_snapshot();
  cut();
  if (!was_aborted()) selection_after = qb_selection_get_snapshot();
}

void WYNUndoableKnife::cut() {
  // The selected objects without children give way to copies in their places.
  listitem *selected = qb_selection_get_objects();
  std::vector<QBObject *> chosen;
  for (listitem *l = selected; l; l = l->next)
    if (!((QBObject *)l->data)->children) chosen.push_back((QBObject *)l->data);
  list_free(&selected);
  clear_selection();
  for (QBObject *o : chosen) {
    QBObject *parent = object_parent(o);
    old_objects.push_back({parent, o});
    clones.push_back({parent, object_clone(o)});
  }
  // Fixed before cut_away_inside appends its pieces to `clones`.
  copies = clones.size();
  swap_in(true);
  for (const Pair &p : clones) new_selection.push_back(p.second);
  select_only(new_selection);

  // One pass per knife surface over the edges of the selection.
  const int passes = knife->geom.numsurface;
  int pass = 0, polled = 0;
  for (listitem *k = knife->geom.surfacelist; k; k = k->next) {
    display_message("Slicing objects, pass %d/%d", ++pass, passes);
    // Fetched anew for each knife surface, so edges created by earlier passes are cut as well.
    listitem *edges = qb_selection_get_edges(0);
    if (!edges) return;
    const std::vector<KnifeTriangle> triangles = wynknife_surface_triangles((Surface *)k->data);
    std::vector<Vertex *> made;
    for (listitem *e = edges; e; e = e->next) {
      // `polled` runs on across passes, so the key is tested at edges 4096, 8192 and so on of the
      // whole cut. Cancelling goes through undo(), which puts the originals back and sets
      // `undone`, so the destructor frees the copies.
      if (++polled % kEdgesPerPoll == 0 && user_break()) {
        qb_edgelist_free(&edges);
        undo();
        display_message("Knife cancelled");
        abort();
        return;
      }
      // Triangles include their borders, so a crossing on a shared side belongs to both. Stopping
      // at the first hit gives an edge at most one new vertex per pass.
      for (const KnifeTriangle &t : triangles) {
        if (Vertex *v = wynknife_cut_edge((QBEdge_t *)e->data, t)) {
          made.push_back(v);
          sliced++;
          break;
        }
      }
    }
    qb_edgelist_free(&edges);
    // `made` holds this pass's vertices only, so a split joins corners cut by the same knife
    // surface. Without `slice` the surfaces gain corners but stay whole.
    if (slice) wynknife_split_surfaces(made);
  }

  display_message("Calculating normals");
  selected_calc_normals();
  if (cut_away) cut_away_inside(wynknife_object_triangles(knife));
  if (delete_knife) {
    // Parent and position are read before the removal, since undo() needs them to put the knife
    // back.
    knife_parent = object_parent(knife);
    knife_position = object_get_postion_in_parentlist(knife);
    object_remove_child_nocleanup(knife_parent, knife);
    hier_set_changed();
    removed_knife = knife;
  }
  redraw_all();
  display_status();
  display_message("Edges sliced: %d", sliced);
}

// Moves the surfaces lying wholly inside the knife out of each copy into new objects, which end up
// selected. If there are none, it returns with the copies still cut but nothing removed.
void WYNUndoableKnife::cut_away_inside(const std::vector<KnifeTriangle> &triangles) {
  listitem *whole = qb_selection_get_whole_surfaces_all();
  if (!whole) {
    message_dialog("knife : no whole surfaces selected - no surfaces to cut away");
    return;
  }
  listitem *inside = nullptr;
  for (listitem *l = whole; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    // A surface without corners would otherwise pass as inside, as no corner could fail.
    bool all_in = s->svlist != nullptr;
    for (listitem *c = s->svlist; c && all_in; c = c->next)
      all_in = wynknife_point_inside(*((SVertex *)c->data)->vertex, triangles);
    if (all_in) list_add_item_head(&inside, s);
  }
  list_free(&whole);
  if (!inside) {
    message_dialog(
        "knife : no surfaces were found to cut away; all surfaces are either on the same side of the knife, or "
        "the knife has sides facing in too many directions.  Try a knife that has a CSG/solid shape.");
    return;
  }

  new_selection.clear();
  clear_selection();
  // clone_selected has to work on selected surfaces, so the mode is switched for the loop and
  // restored before objects are selected again.
  const int mode = qb_get_select_mode();
  set_new_select_mode(SELECT_MODE_SURFACE);
  display_message("Cutting away surfaces");
  std::vector<Pair> pieces;
  for (size_t i = 0; i < copies; i++) {
    QBObject *parent = clones[i].first, *clone = clones[i].second;
    listitem *cut = nullptr;
    const int count = wynknife_list_intersection(&cut, inside, clone->geom.surfacelist);
    // For a copy with 6 surfaces: 6 inside selects the copy itself, 0 leaves it alone, and 2 moves
    // those two out and leaves it 4.
    if (count == clone->geom.numsurface) {
      new_selection.push_back(clone);
      list_free(&cut);
      continue;
    }
    if (count == 0) continue;
    clear_selection();
    qb_selection_select_surfacelist(cut);
    // Cloned while the surfaces still belong to the copy; they are removed from it below.
    listitem *made = clone_selected(0);
    clear_selection();
    // The cut surfaces leave the clone, then the corners only they used.
    std::unordered_set<Vertex *> corners, kept;
    for (listitem *l = cut; l; l = l->next)
      for (listitem *c = ((Surface *)l->data)->svlist; c; c = c->next) corners.insert(((SVertex *)c->data)->vertex);
    object_remove_surfaces(clone, cut);
    qb_surfacelist_free(&cut);
    for (listitem *l = clone->geom.surfacelist; l; l = l->next)
      for (listitem *c = ((Surface *)l->data)->svlist; c; c = c->next) kept.insert(((SVertex *)c->data)->vertex);
    listitem *unused = nullptr;
    // A vertex goes only if a cut surface used it and no remaining surface does. Vertices that
    // belonged to no surface stay.
    for (listitem *l = clone->geom.vertexlist; l; l = l->next)
      if (corners.count((Vertex *)l->data) && !kept.count((Vertex *)l->data)) list_add_item_head(&unused, l->data);
    qb_object_remove_vertexlist(clone, unused);
    for (listitem *l = unused; l; l = l->next) vertex_free((Vertex *)l->data);
    list_free(&unused);
    qb_object_touch(clone);
    object_add_children(parent, made);
    for (listitem *l = made; l; l = l->next) {
      new_selection.push_back((QBObject *)l->data);
      pieces.push_back({parent, (QBObject *)l->data});
    }
    list_free(&made);
    object_calc_normals(clone);
  }
  list_free(&inside);
  // Appended behind the copies, so the first `copies` entries still match `old_objects`, and undo
  // and redo handle the pieces too.
  clones.insert(clones.end(), pieces.begin(), pieces.end());
  set_new_select_mode(mode);
  select_only(new_selection);
}

void WYNUndoableKnife::undo() {
  undone = true;
  clear_selection();
  // The knife returns first because its position was counted with the copies and pieces in the
  // tree. redo() mirrors this: swap first, then remove the knife.
  if (removed_knife) {
    object_add_child_at(knife_parent, removed_knife, knife_position < 0 ? 0 : knife_position);
    hier_set_changed();
  }
  swap_in(false);
  qb_selection_restore_from_snapshot(selection_before);
  redraw_all();
}

void WYNUndoableKnife::redo() {
  undone = false;
  clear_selection();
  swap_in(true);
  if (removed_knife) {
    object_remove_child_nocleanup(knife_parent, removed_knife);
    hier_set_changed();
  }
  qb_selection_restore_from_snapshot(selection_after);
  redraw_all();
}

void wynknife_set(void) {
  if (!group_or_object_mode()) {
    message_dialog("%s", kModeMessage);
    return;
  }
  listitem *selected = qb_selection_get_objects();
  const int count = list_count(selected);
  // Read before the list is freed; stays null unless exactly one object is selected.
  QBObject *chosen = count == 1 ? (QBObject *)selected->data : nullptr;
  list_free(&selected);
  if (count >= 2) {
    message_dialog("knife : select only one object");
    return;
  }
  if (!chosen) {
    message_dialog("knife : no object selected");
    return;
  }
  // Reached only after all refusals, so a failed call keeps the previous knife.
  wynknife_forget();
  knife_object = chosen;
  chosen->userdata = &knife_mark;
  // The name goes to Tcl as a value: it is never read as script.
  tcl_set_string("wynknife_knife_name", chosen->name && chosen->name[0] ? chosen->name : "Unnamed");
}

void wynknife_go(int argc, char **argv) {
  // The command name counts too: 4 means the name and three flags.
  if (argc < 4) {
    message_dialog(
        "Insufficient parameters passed to knife utility; looking for <slice_surfaces_ind> <cut_away_ind> "
        "<delete_knife_ind>");
    return;
  }
  // Any word other than exactly "0" switches the option on.
  auto on = [](const char *word) { return std::strcmp(word, "0") != 0; };
  // With no current knife this passes null, which the constructor refuses with a message.
  add_undoable("knife", new WYNUndoableKnife(wynknife_current_knife(), on(argv[1]), on(argv[2]), on(argv[3])));
}
