// Scenes and recorders for the nubble tool's tests: flat faces built from
// corner lists (normals computed), their selection in surface mode, the
// tool's settings with every random choice made certain, and the tool's
// messages, status lines and dialog scripts caught instead of shown.
#ifndef QUIB_TESTS_NUBBLE_FIXTURES_H
#define QUIB_TESTS_NUBBLE_FIXTURES_H

#include <string>
#include <vector>

#include "nubble_feedback.h"
#include "nubble_settings.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/texture.h"
#include "model/feedback.h"
#include "quib/vertex.h"
#include "selection_fixtures.h"

struct NubbleRecord {
  std::vector<std::string> dialogs, statuses, scripts;
  std::vector<int> progress;
  int escape_after = -1;  // Escape reads as pressed from this progress call on
};

inline NubbleRecord &nubble_record() {
  static NubbleRecord r;
  return r;
}

class NubbleTest : public SelectionTest {
 protected:
  NubbleFeedback saved_feedback;

  void SetUp() override {
    SelectionTest::SetUp();
    saved_feedback = nubble_feedback;
    nubble_record() = NubbleRecord();
    nubble_feedback.dialog = [](const char *t) { nubble_record().dialogs.push_back(t); };
    nubble_feedback.status = [](const char *t) { nubble_record().statuses.push_back(t); };
    nubble_feedback.progress = [](int p) { nubble_record().progress.push_back(p); };
    nubble_feedback.escape = []() {
      NubbleRecord &r = nubble_record();
      return r.escape_after >= 0 && (int)r.progress.size() > r.escape_after ? 1 : 0;
    };
    nubble_feedback.script = [](const char *s) { nubble_record().scripts.push_back(s); };
  }
  void TearDown() override {
    nubble_feedback = saved_feedback;
    SelectionTest::TearDown();
  }

  static std::vector<std::string> &dialogs() { return nubble_record().dialogs; }

  // An object of flat faces, one vertex per corner, with normals; added to
  // the world.
  QBObject *add_faces(const char *name, const std::vector<std::vector<Point3>> &faces) {
    QBObject *o = qb_new_object();
    qb_object_set_name(o, name);
    for (const std::vector<Point3> &corners : faces) {
      Surface *s = new_surface();
      float u = 0;
      for (const Point3 &p : corners) {
        Vertex *v = new_vertex_set(p.x, p.y, p.z);
        object_add_vertex(o, v);
        surface_add_vertex(s, v, u, 1 - u);
        u += 0.25f;
      }
      object_add_surface(o, s);
    }
    object_calc_normals_force(o);
    object_add_child(world, o);
    return o;
  }

  // A square of side `side` at height y facing +Y (first edge along +X).
  static std::vector<Point3> square(float side, float y = 0, float x0 = 0, float z0 = 0) {
    float h = side / 2;
    return {{x0 - h, y, z0 + h}, {x0 + h, y, z0 + h}, {x0 + h, y, z0 - h}, {x0 - h, y, z0 - h}};
  }

  // Selects every surface of the objects, in surface mode.
  void select_faces(std::vector<QBObject *> objects) {
    selection_set_mode_raw(SELECT_MODE_SURFACE);
    clear_selection();
    listitem *list = nullptr;
    for (QBObject *o : objects)
      for (listitem *l = o->geom.surfacelist; l; l = l->next) list_add_item(&list, l->data);
    qb_selection_select_surfacelist(list);
    list_free(&list);
  }

  public:
  // Settings for tests: every share 100 %, so only the sizes are drawn.
  static wynnubble_settings certain_settings(uint32_t seed = 7) {
    wynnubble_settings s;
    wynnubble_settings_init(&s);
    s.random_seed = seed;
    s.random_bevel = s.random_nubbling = false;
    s.bevel_frequency = s.nubble_frequency = 1;
    s.divided_bevel_frequency = 0.9f;
    s.separate_objects = false;
    s.fit_custom_shapes = false;
    s.use_custom_shapes = false;
    s.use_builtin_shapes = true;
    return s;
  }
};

// The 19 words of wynnubble_go with the dialog's defaults; `set` changes
// word i (1 .. 19).
struct NubbleWords {
  std::vector<std::string> words = {"wynnubble_go", "0", "0", "1", "80", "70", "100", "1", "10", "1", "80",
                                    "1", "4", "20", "100", "10", "45", "90", "4242", "1|0|1|0|0|90"};
  NubbleWords &set(int i, const std::string &w) {
    words[i] = w;
    return *this;
  }
  std::vector<char *> argv() {
    std::vector<char *> a;
    for (std::string &w : words) a.push_back(&w[0]);
    return a;
  }
};

#endif
