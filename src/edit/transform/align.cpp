// Alignment: objects lined up with the first selected one (the step "align
// objects"), selected vertices flattened onto a coordinate plane ("align
// vertices"), and the handlers of `align_objects` and
// `align_vertices_to_axis`.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "edit/operation.h"
#include "model/feedback.h"
#include "quib/align.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/translate.h"
#include "quib/undo_steps.h"
#include "quib/vertex.h"

// ---- UndoableTranslateObjects ----

UndoableTranslateObjects::UndoableTranslateObjects(int n, QBObject **list, Point3 *moves)
    : count(n), offsets(new Point3[(size_t)n]), objects(new QBObject *[(size_t)n]) {
  // Copies both arrays, so the caller's may go away once the constructor returns; the align
  // command passes the data of local vectors.
  for (int i = 0; i < n; i++) {
    objects[i] = list[i];
    offsets[i] = moves[i];
  }
}

UndoableTranslateObjects::~UndoableTranslateObjects() {
  delete[] offsets;
  delete[] objects;
}

void UndoableTranslateObjects::execute() {
  for (int i = 0; i < count; i++) translate_object(objects[i], &offsets[i]);
  find_bounding_box();
  model_feedback.redraw_all();
  model_message("move-objects done");
  model_feedback.status();
}

// Moves each object by the negated offset and not to a saved position, so it expects the objects
// to be where execute left them.
void UndoableTranslateObjects::undo() {
  for (int i = 0; i < count; i++) {
    Point3 back{-offsets[i].x, -offsets[i].y, -offsets[i].z};
    translate_object(objects[i], &back);
  }
  find_bounding_box();
  model_feedback.redraw_all();
  model_message("undo move-objects done");
  model_feedback.status();
}

// ---- Aligning objects ----

namespace {

// An integer word, or false.
bool read_int(const char *word, int *out) {
  char *end = nullptr;
  errno = 0;
  long v = std::strtol(word, &end, 10);
  // Rejects a word without digits, trailing characters, and values too large for long or for int.
  // "12" and "-3" pass, while "", "12a" and "99999999999" fail.
  if (end == word || *end != '\0' || errno || v < INT_MIN || v > INT_MAX) return false;
  *out = (int)v;
  return true;
}

// The object's reference point for the kind; false when the kind needs
// geometry and the object's tree has none.
bool reference_point(QBObject *o, int kind, Point3 *out) {
  // The location exists without geometry, so this kind also works for an empty object and never
  // fails.
  if (kind == 3) {
    *out = o->loc;
    return true;
  }
  // An unknown kind gives the origin for every object, so all offsets come out as zero and nothing
  // is displaced.
  if (kind < 0 || kind > 3) {
    *out = Point3{0, 0, 0};
    return true;
  }
  const float big = 3.4028e38f;
  // The limits start inverted, the maximum at the lowest value and the minimum at the highest, so
  // that the first point measured replaces both.
  Point3 max{-big, -big, -big}, min{big, big, big};
  if (find_object_bound(o, &max, &min) == 0) return false;
  // Kind 0 is the corner with the largest coordinates, 1 the one with the smallest, and 2 the
  // middle of the box: x from 2 to 6 gives 4.
  if (kind == 0)
    *out = max;
  else if (kind == 1)
    *out = min;
  else
    *out = Point3{(max.x + min.x) / 2, (max.y + min.y) / 2, (max.z + min.z) / 2};
  return true;
}

}  // namespace

// Takes three axis switches and a kind. Returns 0 when the words are missing or are not integers,
// and 1 once they have been read, even if the command then only shows a message.
int command_selected_objects_align(int argc, char **argv) {
  int w[4];
  if (argc != 5) {
    std::printf("expected 4 parameters for align command\n");
    return 0;
  }
  for (int i = 0; i < 4; i++)
    if (!read_int(argv[i + 1], &w[i])) {
      std::printf("expected 4 parameters for align command\n");
      return 0;
    }
  int fx = w[0], fy = w[1], fz = w[2], kind = w[3];
  if (!fx && !fy && !fz) {
    model_dialog("Align: select one or more positions to be aligned.");
    return 1;
  }
  debugf("align %d %d %d %d\n", fx, fy, fz, kind);
  // The order of selection matters here: objects[0] is the reference and stays in place, and the
  // others move to it.
  listitem *selected = qb_selection_get_objects_ordered();
  std::vector<QBObject *> objects;
  for (listitem *l = selected; l; l = l->next) objects.push_back(static_cast<QBObject *>(l->data));
  list_free(&selected);
  if (objects.size() < 2) {
    model_dialog("Align: select two or more objects.\nObjects will be aligned relative to the first that was selected");
    return 1;
  }
  Point3 first;
  if (!reference_point(objects[0], kind, &first)) {
    model_dialog("Align: the first selected object has no geometry to align to.");
    return 1;
  }
  std::vector<QBObject *> moved;
  std::vector<Point3> offsets;
  for (size_t i = 1; i < objects.size(); i++) {
    Point3 own;
    // A skipped object is added to neither vector, which keeps moved and offsets matched index by
    // index.
    if (!reference_point(objects[i], kind, &own)) continue;  // nothing to line up
    moved.push_back(objects[i]);
    // An axis that is switched off gets a zero offset. With only fx set, first.x = 10 and own.x =
    // 4, the object moves by (6, 0, 0).
    offsets.push_back(Point3{fx ? first.x - own.x : 0, fy ? first.y - own.y : 0, fz ? first.z - own.z : 0});
  }
  if (moved.empty()) {
    model_message("Align: the other selected objects have no geometry to align.");
    return 1;
  }
  add_undoable("align objects", new UndoableTranslateObjects((int)moved.size(), moved.data(), offsets.data()));
  return 1;
}

// ---- Aligning vertices ----

void selected_vertices_align_to_axis(int axis) {
  listitem *vertices = qb_selection_get_vertices_all();
  // Recorded before the loop, while the vertices still have their old positions.
  add_undoable_vertex_positions("align vertices", vertices);
  int n = 0;
  for (listitem *l = vertices; l; l = l->next, n++) {
    Vertex *v = static_cast<Vertex *>(l->data);
    // Works on a copy and writes it back through vertex_set_point. Axis 1 flattens onto the plane
    // y = 0, so (3, 5, 2) becomes (3, 0, 2); an axis outside 0 to 2 leaves the vertex as it is.
    Point3 p = *v;
    if (axis == 0) p.x = 0;
    if (axis == 1) p.y = 0;
    if (axis == 2) p.z = 0;
    if (axis >= 0 && axis <= 2) vertex_set_point(v, &p);
  }
  list_free(&vertices);
  selected_calc_normals();
  find_bounding_box();
  model_message("%d vertices aligned to axis", n);
  model_feedback.redraw_all();
}
