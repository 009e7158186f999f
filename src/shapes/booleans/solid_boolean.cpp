// The `boolean` command: checks the two selected objects, builds a boolean
// solid of each, splits each along the other, classifies the faces, and
// composes the result objects for the operation, which replace the operands
// in one undo step. The run state (BModeller) lives for one command.
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "quib/boolean.h"

#include "model/feedback.h"
#include "quib/edge.h"
#include "quib/hierarchy.h"
#include "quib/merge.h"
#include "quib/messages.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/vertex.h"
#include "shapes/boolean_operands.h"
#include "shapes/booleans/bsolid.h"
#include "shapes/booleans/result_assembly.h"

using namespace boolean_op;

namespace {

struct BModeller {
  std::unique_ptr<BSolid> a, b;
  unsigned seed = 1;  // drives the turning of rays (face classification)
};

// The join distance of the second try (see command_do_boolean), in times
// the first's: cut points up to four float steps apart are one.
constexpr double kSecondTryJoin = 4;
// Rounds of splitting again after the first split of each solid.
constexpr int kMaxSeamRounds = 8;
// The bound of each solid's faces while splitting: a base and a share per
// face of the two solids.
constexpr size_t kFaceBase = 2000000, kFacesPerFace = 256;

enum Operation { UNION, INTERSECT, SUBTRACT, CUT, KNIFE, KNIFECUT };

bool operation_of(const char *word, Operation *op) {
  static const struct {
    const char *word;
    Operation op;
  } words[] = {{"union", UNION}, {"intersect", INTERSECT}, {"subtract", SUBTRACT},
               {"cut", CUT},     {"knife", KNIFE},         {"knifecut", KNIFECUT}};
  for (const auto &w : words)
    if (std::strcmp(word, w.word) == 0) {
      *op = w.op;
      return true;
    }
  return false;
}

// The closedness check of the operation (the shared checks come first);
// false after its message box.
bool operands_closed_enough(QBObject *a, QBObject *b, Operation op) {
  if (op == KNIFE || op == KNIFECUT) {
    if (!object_closed(b)) {
      model_dialog(
          "Knife: 2nd object has open edges - for knife operations, the second object must be a "
          "closed 3D object (no open edges).");
      return false;
    }
  } else if (!object_closed(a) || !object_closed(b)) {
    model_dialog(
        "Boolean: invalid object/s - for solid boolean operations, the both objects must be 3D "
        "and closed (no open edges).\nUse Object->Boolean->Knife to cut shapes from open "
        "objects.");
    return false;
  }
  return true;
}

// The solid as far as it was split, as separate triangles in a new object.
void add_interrupted_solid(const BSolid *s) {
  QBObject *o = new_object(0);
  object_set_name(o, "object");
  for (const BFace *f : s->faces) {
    Vertex *v[3];
    const BVertex *k[3] = {f->k1, f->k2, f->k3};
    for (int i = 0; i < 3; i++) {
      v[i] = new_vertex_set((float)k[i]->x, (float)k[i]->y, (float)k[i]->z);
      object_add_vertex(o, v[i]);
    }
    qb_object_add_triangle(o, v[0], v[1], v[2]);
  }
  object_add_child(qb_get_world(), o);
}

void reverse_inside_faces(BSolid *s, bool set_flip) {
  for (BFace *f : s->faces)
    if (f->status == F_INSIDE) {
      std::swap(f->k1, f->k2);
      if (set_flip) f->flip = 1;
    }
}

// The subtract composition: A outside or opposite, B inside reversed.
void compose_subtract(BModeller &m, ResultObject &r) {
  reverse_inside_faces(m.b.get(), true);
  compose(m.a.get(), F_OUTSIDE, F_OPPOSITE, r);
  compose(m.b.get(), F_INSIDE, F_INSIDE, r);
  reverse_inside_faces(m.b.get(), false);
}

void finish(QBObject *r, QBObject *attributes_of) {
  object_calc_normals_force(r);
  object_copy_data(attributes_of, r);
}

// Builds the solids of a and b and splits each along the other until
// neither changes; with close_gaps, a point on one face's edge is then put
// into the face across the edge where that face lacks it (see
// close_edge_gaps), and the splitting goes on, and split points join
// vertices kSecondTryJoin times as far away. 1 when done, 0 when Escape
// stopped it, -1 when a solid grew too large (`stopped_at` and
// `being_split_at` then say which).
int split_both(BModeller &m, QBObject *a, QBObject *b, bool close_gaps, const char **stopped_at,
               BSolid **being_split_at) {
  model_message("classifying surfaces");
  mark_candidate_surfaces(a, b);
  m.a.reset(build_solid(a));
  m.b.reset(build_solid(b));
  set_join_distance(m.a.get(), m.b.get(), close_gaps ? kSecondTryJoin : 1);

  model_message("splitting a");
  // Each solid may grow to this many faces: room for any ordinary pair, and
  // a memory use linear in the operands whatever the rounding does.
  const size_t max_faces = kFaceBase + kFacesPerFace * (m.a->faces.size() + m.b->faces.size());
  const char *stopped = nullptr;
  BSolid *being_split = nullptr;
  bool too_large = false;
  // Splits s along o; false when the run must end (stopped or too large).
  auto split = [&](BSolid *s, BSolid *o, const char *stop_word) {
    int done = split_solid(s, o, max_faces);
    if (done == 1) return true;
    if (done < 0) too_large = true;
    stopped = stop_word, being_split = s;
    return false;
  };
  // The retired counts of both solids after the last split of a along b and
  // of b along a: a split that neither solid has changed since would do
  // nothing again (a solid changes only by retiring faces) and is skipped.
  struct Seen {
    size_t a = SIZE_MAX, b = SIZE_MAX;
  } after_a, after_b;
  auto changed_since = [&](const Seen &seen) {
    return m.a->retired.size() != seen.a || m.b->retired.size() != seen.b;
  };
  auto remember = [&](Seen &seen) { seen.a = m.a->retired.size(), seen.b = m.b->retired.size(); };
  if (split(m.a.get(), m.b.get(), "a stopped")) {
    remember(after_a);
    model_message("splitting b");
    if (split(m.b.get(), m.a.get(), "b stopped")) remember(after_b);
  }
  // Splitting b breaks its faces where the cut lines cross b's own new edges;
  // a never met those points, and its faces along the seam would miss them
  // (an open seam in the result). Split again until neither solid changes.
  for (int round = 0; !stopped && round < kMaxSeamRounds; round++) {
    size_t a_faces = m.a->faces.size(), b_faces = m.b->faces.size();
    if (changed_since(after_a)) {
      if (!split(m.a.get(), m.b.get(), "a stopped")) break;
      remember(after_a);
    }
    if (changed_since(after_b)) {
      if (!split(m.b.get(), m.a.get(), "b stopped")) break;
      remember(after_b);
    }
    if (m.a->faces.size() == a_faces && m.b->faces.size() == b_faces &&
        (!close_gaps || close_edge_gaps(m.a.get()) + close_edge_gaps(m.b.get()) == 0))
      break;
  }
  *stopped_at = stopped, *being_split_at = being_split;
  if (too_large) return -1;
  return stopped ? 0 : 1;
}

// Classifies the faces of both split solids and composes the result
// objects of the operation (a second one for cut and knifecut).
void compose_results(BModeller &m, QBObject *a, QBObject *b, Operation op, QBObject **first_at,
                     QBObject **second_at) {
  model_message("classifying faces from a");
  classify_faces(m.a.get(), m.b.get(), &m.seed);
  model_message("classifying faces from b");
  classify_faces(m.b.get(), m.a.get(), &m.seed);
  model_message("classified faces");
  clear_copied_marks(a);
  clear_copied_marks(b);
  model_message("getting new object");

  QBObject *first = new_object(0), *second = nullptr;
  switch (op) {
    case UNION:
    case INTERSECT: {
      int keep = op == UNION ? F_OUTSIDE : F_INSIDE;
      ResultObject r(first);
      compose(m.a.get(), keep, F_SAME, r);
      compose(m.b.get(), keep, keep, r);
      seal_seams(first);
      regroup(first);
      closed_clean_up(first);
      finish(first, a);
      break;
    }
    case SUBTRACT: {
      ResultObject r(first);
      compose_subtract(m, r);
      seal_seams(first);
      regroup(first);
      // A second pass over an unchanged object would find nothing.
      if (drop_two_edge_vertices(first, false)) drop_two_edge_vertices(first, false);
      finish(first, a);
      break;
    }
    case CUT: {
      ResultObject i(first);
      compose(m.a.get(), F_INSIDE, F_SAME, i);
      compose(m.b.get(), F_INSIDE, F_INSIDE, i);
      seal_seams(first);
      regroup(first);
      object_copy_data(a, first);
      clear_copied_marks(a);
      clear_copied_marks(b);
      second = new_object(0);
      ResultObject s(second);
      compose_subtract(m, s);
      seal_seams(second);
      regroup(second);
      closed_clean_up(second);
      closed_clean_up(first);
      object_calc_normals_force(first);
      object_copy_data(a, second);
      object_calc_normals_force(second);
      break;
    }
    case KNIFE: {
      // Faces lying on B go with the part they bound, as in "cut": facing
      // B's way with the inside, facing against it with the outside (kept
      // out of both, two objects that are the same solid left nothing).
      QBObject *inside = new_object(0);
      ResultObject r(first), p(inside);
      compose(m.a.get(), F_OUTSIDE, F_OPPOSITE, r);
      compose(m.a.get(), F_INSIDE, F_SAME, p);
      regroup(first);
      regroup(inside);
      object_copy_data(a, first);
      strip_object_reuse_vertices(inside, first);
      drop_two_edge_vertices(first, true);
      object_calc_normals_force(first);
      break;
    }
    case KNIFECUT: {
      // The outside part is composed first; the inside part is the first
      // result. Faces lying on B go as in "knife".
      second = new_object(0);
      ResultObject t(second), n(first);
      compose(m.a.get(), F_OUTSIDE, F_OPPOSITE, t);
      compose(m.a.get(), F_INSIDE, F_SAME, n);
      regroup(second);
      regroup(first);
      object_copy_data(a, second);
      object_copy_data(b, first);
      drop_two_edge_vertices(first, true);
      drop_two_edge_vertices(second, true);
      object_calc_normals_force(first);
      object_calc_normals_force(second);
      break;
    }
  }
  *first_at = first, *second_at = second;
}

// Whether the result objects' seams are sound (see seams_sound).
bool results_sound(QBObject *first, QBObject *second) {
  return seams_sound(first) && (!second || seams_sound(second));
}

// Escape stopped the splitting: the solid being split, as far as it was
// split, is added to the scene; the operands stay as they were.
int stop_interrupted(const char *stopped, const BSolid *being_split) {
  std::printf("%s\n", stopped);
  add_interrupted_solid(being_split);
  model_message("Boolean interupted");
  set_progress_bar(0);
  return 0;
}

}  // namespace

int command_do_boolean(int argc, char **argv) {
  if (argc < 2 || !argv || !argv[1]) {
    model_dialog("usage: boolean <subtract, union or intersect>");
    return 0;
  }
  QBObject *a = nullptr, *b = nullptr;
  if (!boolean_selected_operands(&a, &b)) return 0;
  Operation op = UNION;
  bool known = operation_of(argv[1], &op);
  if (!operands_closed_enough(a, b, op) || !known) return 0;

  BModeller m;
  const char *stopped = nullptr;
  BSolid *being_split = nullptr;
  const int split = split_both(m, a, b, false, &stopped, &being_split);
  if (split == 0) return stop_interrupted(stopped, being_split);
  QBObject *first = nullptr, *second = nullptr;
  if (split == 1) compose_results(m, a, b, op, &first, &second);
  // Splitting leaves points on the edges of one side of a seam that the
  // faces across those edges lack, and the seal of the result puts them in.
  // Far from the origin two faces on either side of an edge can be cut at
  // points a little apart, each missing the other's point, and a face of
  // the other solid that only those points bound is left without the piece
  // between them: the seal cannot close that. Such a result is made again,
  // with every point on a face's edge put into the face across the edge
  // before the faces are classified, and with split points joined to
  // vertices four times as far away (a cut through one point worked out
  // from faces at a narrow angle lands several float steps off). So is a
  // split that grew too large: points a hair apart that stay apart can
  // cut slivers again and again. A result whose seams are sound is kept as
  // it is; the first result stays when the second is unsound too, and a
  // split too large is refused when the second is not sound.
  if (op != KNIFE && op != KNIFECUT &&
      (split < 0 || !results_sound(first, second))) {
    // The first solids are done with (the result holds its own copies).
    m.a.reset();
    m.b.reset();
    BModeller again;
    QBObject *first2 = nullptr, *second2 = nullptr;
    const char *stopped2 = nullptr;
    BSolid *being_split2 = nullptr;
    const int split2 = split_both(again, a, b, true, &stopped2, &being_split2);
    if (split2 == 1) {
      compose_results(again, a, b, op, &first2, &second2);
      if (results_sound(first2, second2)) {
        std::swap(first, first2);
        std::swap(second, second2);
      }
      if (first2) object_free(first2);
      if (second2) object_free(second2);
    }
    set_progress_bar(0);
    if (split2 == 0) {
      // Escape in the second try stops the operation as in the first: the
      // operands stay, whatever the first try made is dropped.
      if (first) object_free(first);
      if (second) object_free(second);
      return stop_interrupted(stopped2, being_split2);
    }
  }
  if (!first) {
    model_dialog("Boolean: these objects split each other into too many pieces; nothing was changed.");
    set_progress_bar(0);
    return 0;
  }
  if (op == KNIFE || op == KNIFECUT) {
    // A part of A with nothing in it (A wholly inside or wholly outside B)
    // is no object: the other part alone replaces the operands, selected.
    if (second && !second->geom.surfacelist) object_free(second), second = nullptr;
    if (!first->geom.surfacelist) {
      object_free(first);
      first = second, second = nullptr;
    }
    if (!first) {
      // Nothing of A to keep (no face of it with an area): nothing
      // changes, and the status line says so instead of the last step of
      // the work.
      model_message("Knife: the first object has no faces to cut; nothing was changed");
      return 0;
    }
  }
  model_message("Boolean done");
  return add_undoable("Boolean", new UndoableRemoveAddObjects(a, b, first, second));
}
