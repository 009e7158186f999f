// Scenes and recorders for the coordwrap, depthmold and flatmapper tools'
// tests: flat faces built from corner lists (normals computed), their
// selection in surface mode, command words, the corners' texture
// coordinates, and the tools' message boxes and scripts caught instead of
// shown.
#ifndef QUIB_TESTS_UV_TOOL_FIXTURES_H
#define QUIB_TESTS_UV_TOOL_FIXTURES_H

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "model/feedback.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/undo.h"
#include "quib/vertex.h"
#include "selection_fixtures.h"

struct ToolRecord {
  std::vector<std::string> dialogs, statuses, scripts;
};

inline ToolRecord &tool_record() {
  static ToolRecord r;
  return r;
}
inline void record_dialog(const char *t) { tool_record().dialogs.push_back(t); }
inline void record_status(const char *t) { tool_record().statuses.push_back(t); }
inline void record_script(const char *t) { tool_record().scripts.push_back(t); }

struct CornerUV {
  float x, y, z, u, v;
};

// Runs `f` while another undo step is being recorded (a tool called from
// inside a step): the steps `f` asks for are refused, so it must change
// nothing.
inline void run_inside_a_step(std::function<void()> f) {
  struct Outer : Undoable {
    std::function<void()> f;
    void execute() override { f(); }
    void undo() override {}
  };
  auto *outer = new Outer;
  outer->f = std::move(f);
  add_undoable("outer", outer);
}

class UVToolTest : public SelectionTest {
 protected:
  void SetUp() override {
    SelectionTest::SetUp();
    tool_record() = ToolRecord();
  }

  static std::vector<std::string> &dialogs() { return tool_record().dialogs; }
  static std::vector<std::string> &scripts() { return tool_record().scripts; }

  // Runs an "argv" handler with the words (the command's name first).
  static void run(void (*handler)(int, char **), std::vector<std::string> words) {
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(&w[0]);
    handler((int)argv.size(), argv.data());
  }

  // An object of faces, corners sharing a vertex where their positions are
  // equal; normals computed; added to the world. Texture coordinates start
  // at 0, 0.
  QBObject *add_faces(const char *name, const std::vector<std::vector<Point3>> &faces) {
    QBObject *o = qb_new_object();
    qb_object_set_name(o, name);
    std::vector<Vertex *> made;
    for (const std::vector<Point3> &corners : faces) {
      Surface *s = new_surface();
      for (const Point3 &p : corners) {
        Vertex *v = nullptr;
        for (Vertex *m : made)
          if (m->x == p.x && m->y == p.y && m->z == p.z) v = m;
        if (!v) {
          v = new_vertex_set(p.x, p.y, p.z);
          object_add_vertex(o, v);
          made.push_back(v);
        }
        surface_add_vertex(s, v, 0, 0);
      }
      object_add_surface(o, s);
    }
    object_calc_normals_force(o);
    object_add_child(world, o);
    return o;
  }

  // Selects every surface of the objects, in surface mode.
  static void select_faces(std::vector<QBObject *> objects) {
    selection_set_mode_raw(SELECT_MODE_SURFACE);
    clear_selection();
    listitem *list = nullptr;
    for (QBObject *o : objects)
      for (listitem *l = o->geom.surfacelist; l; l = l->next) list_add_item(&list, l->data);
    qb_selection_select_surfacelist(list);
    list_free(&list);
  }

  // Every corner of the surface, in winding order.
  static std::vector<CornerUV> corners(Surface *s) {
    std::vector<CornerUV> out;
    for (listitem *c = s->svlist; c; c = c->next) {
      SVertex *sv = (SVertex *)c->data;
      out.push_back({sv->vertex->x, sv->vertex->y, sv->vertex->z, sv->u, sv->v});
    }
    return out;
  }
  static std::vector<CornerUV> corners(QBObject *o) {
    std::vector<CornerUV> out;
    for (listitem *l = o->geom.surfacelist; l; l = l->next)
      for (const CornerUV &c : corners((Surface *)l->data)) out.push_back(c);
    return out;
  }

  static bool all_finite(QBObject *o) {
    for (const CornerUV &c : corners(o))
      if (!std::isfinite(c.u) || !std::isfinite(c.v) || !std::isfinite(c.x) || !std::isfinite(c.y) ||
          !std::isfinite(c.z))
        return false;
    return true;
  }

  // An axis-aligned unit square from (x0, y0) at depth z, facing +Z.
  static std::vector<Point3> square_xy(float x0 = 0, float y0 = 0, float z = 0) {
    return {{x0, y0, z}, {x0 + 1, y0, z}, {x0 + 1, y0 + 1, z}, {x0, y0 + 1, z}};
  }
};

#endif
