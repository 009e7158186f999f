// The undo round trip over random sequences of the operations that exist:
// after each step the scene is snapshotted; undoing every step walks back
// through the same snapshots to the first, and redoing them all walks
// forward to the last. A whole-world step destroys the steps before it, so
// the walk back ends at the scene just before the newest such step (with its
// selection cleared, as its undo does).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "model/feedback.h"
#include "nubble_commands.h"
#include "nubble_fixtures.h"
#include "quib/clipboard.h"
#include "quib/delete.h"
#include "quib/edge.h"
#include "quib/edge_edit.h"
#include "quib/align.h"
#include "quib/delaunay.h"
#include "quib/extrude.h"
#include "quib/extrude_path.h"
#include "quib/file_registry.h"
#include "quib/model_file.h"
#include "quib/pref_values.h"
#include "quib/normals.h"
#include "quib/subdivision.h"
#include "quib/prefs.h"
#include "quib/reduce.h"
#include "quib/rotate.h"
#include "quib/scale.h"
#include "quib/text.h"
#include "quib/translate.h"
#include "quib/vrml.h"
#include "quib/weld.h"
#include "roundtrip_ops.h"
#include "shapes/font_model_text.h"
#include "selection_fixtures.h"
#include "shell/selection_commands.h"

namespace roundtrip {

Scene scene_items() {
  Scene s;
  QBObject *world = qb_get_world();
  walk_tree(world, [&](QBObject *o) {
    if (o != world) s.objects.push_back(o);
    for (listitem *l = o->geom.surfacelist; l; l = l->next) s.surfaces.push_back((Surface *)l->data);
    for (listitem *l = o->geom.vertexlist; l; l = l->next) s.vertices.push_back((Vertex *)l->data);
  });
  return s;
}

static std::vector<Op> &registry() {
  static std::vector<Op> all;
  return all;
}

int add_op(Op op) {
  registry().push_back(op);
  return (int)registry().size() - 1;
}

const std::vector<Op> &ops() { return registry(); }

namespace {
std::string newest_label;
}

std::string recorded(const char *name, const std::function<void()> &command) {
  void (*saved)(const char *, const char *) = model_feedback.undo_labels;
  newest_label.clear();
  model_feedback.undo_labels = [](const char *undo, const char *) { newest_label = undo ? undo : ""; };
  command();
  model_feedback.undo_labels = saved;
  return newest_label == name ? name : "";
}

std::string recorded_world(Walk &walk, const char *name, const std::function<void()> &command) {
  std::string r = recorded(name, command);
  if (!r.empty()) walk.whole_world();
  return r;
}

}  // namespace roundtrip

namespace {

using roundtrip::Scene;
using roundtrip::scene_items;
using roundtrip::pick;
using roundtrip::coord;

// A small VRML 1.0 file in the temporary folder, its importer registered.
std::string vrml_fixture() {
  static std::string name;
  if (name.empty()) {
    name = testing::TempDir() + "/undo_roundtrip_" + std::to_string(getpid()) + ".wrl";
    FILE *f = std::fopen(name.c_str(), "w");
    std::fputs("#VRML V1.0 ascii\nSeparator { Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0 ] }\n"
               "IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] } Translation { translation 0 0.5 0 }\n"
               "Separator { Cube { width 1 } } }\n",
               f);
    std::fclose(f);
  }
  if (!qb_get_file_importer_by_suffix(".wrl"))
    qb_register_file_importer("VRML1", ".wrl", "VRML 1.0", qb_import_vrml, "test");
  return name;
}

// Rotations undo exactly only up to float rounding: positions compare
// within this share of their size.
const float kTolerance = 1e-4f;

// Undo gives back the whole scene: every object with its settings, each
// surface's corners as a cycle of positions and texture coordinates with
// its material and flags, the selection; the items of a list in any order.
// Rotations and scales by factors that are not powers of two undo by the
// inverse transform, exact only up to float rounding (an object placed at
// 0 may come back at 6e-8): positions compare within this share of the
// scene's size.
const float kShareOfSize = 1e-5f;

std::string scene_change(const SceneSnapshot &now, const SceneSnapshot &then) {
  return scene_difference_in_scene(now, then, kShareOfSize);
}

bool on_eighths(float x) { return x * 8 == (float)(int)(x * 8); }

Point3 *nullptr_point() {
  static Point3 p;
  return &p;
}

// Replaces a surface by a fan of triangles around a new middle vertex, and
// turns another surface's corners round.
class FanStep : public UndoableModifyGeometry {
 public:
  Surface *target, *other;
  FanStep(Surface *t, Surface *o) : target(t), other(o) {}
  void execute() override {
    QBObject *object = target->owner;
    record_selection();
    clear_selection();
    if (other && other != target) {
      listitem node = {other, nullptr};
      backup_svlists(&node);
      surface_reverse_normal(other);
    }
    Point3 mid = {0, 0, 0};
    std::vector<SVertex *> corners;
    for (listitem *c = target->svlist; c; c = c->next) corners.push_back((SVertex *)c->data);
    for (SVertex *c : corners) {
      mid.x += c->vertex->x / corners.size();
      mid.y += c->vertex->y / corners.size();
      mid.z += c->vertex->z / corners.size();
    }
    Vertex *centre = object_add_new_vertex(object, &mid);
    list_add_item(&added_vertices, centre);
    for (size_t i = 0; i < corners.size(); i++) {
      SVertex *a = corners[i], *b = corners[(i + 1) % corners.size()];
      Surface *tri = new_surface();
      surface_add_vertex(tri, a->vertex, a->u, a->v);
      surface_add_vertex(tri, b->vertex, b->u, b->v);
      surface_add_vertex(tri, centre, 0.5f, 0.5f);
      tri->col = target->col;
      object_add_surface(object, tri);
      list_add_item(&added_surfaces, tri);
    }
    object_remove_surface(object, target);
    list_add_item(&removed_surfaces, target);
  }
};

class RoundTrip {
 public:
  std::mt19937 rng;
  std::vector<SceneSnapshot> history;  // history[i]: the scene after i steps
  size_t base = 0;                     // steps before this one are gone
  bool base_is_whole_world = false;
  int last_kind = -1;  // the kind of the step drawn last
  std::vector<std::string> names;
  bool font_model_saved = false;

  // With imports, files are imported too.
  bool imports;
  int nubble_runs = 0;

  explicit RoundTrip(unsigned seed, bool with_imports = false) : rng(seed), imports(with_imports) {
    history.push_back(take_scene_snapshot());
  }

  void step() {
    static const bool trace = std::getenv("QUIB_ROUNDTRIP_TRACE") != nullptr;
    if (trace) {
      auto t0 = std::chrono::steady_clock::now();
      size_t before = names.size();
      step_once();
      double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      Scene s = scene_items();
      std::fprintf(stderr, "step %zu %s %.1f ms, %zu objects %zu surfaces\n", names.size(),
                   names.size() > before ? names.back().c_str() : "-", ms, s.objects.size(), s.surfaces.size());
      return;
    }
    step_once();
  }

  void step_once() {
    // Whatever the last step did without recording a step of its own left
    // the scene as the last snapshot shows it.
    ASSERT_EQ(scene_difference(take_scene_snapshot(), history.back(), kTolerance), "")
        << "step kind " << last_kind << " changed the scene without an undo step";
    Scene s = scene_items();
    std::string name;
    const int own = 43;  // the last kind of the switch below; registered steps follow
    int kind = std::uniform_int_distribution<int>(0, own + (int)roundtrip::ops().size())(rng);
    last_kind = kind;
    if (!imports && kind == 18) return;
    if (kind > own) {
      roundtrip::Walk walk{rng, imports,
                           [&](const std::string &step) {
                             names.push_back(step);
                             history.push_back(take_scene_snapshot());
                           },
                           [&] {
                             base = history.size() - 1;
                             base_is_whole_world = true;
                           }};
      name = roundtrip::ops()[kind - own - 1](walk);
      if (testing::Test::HasFatalFailure() || name.empty()) return;
    }
    switch (kind) {
      case 0:
        select_all();
        name = "select all";
        break;
      case 1:
        clear_selection_refresh();
        name = "clear selection";
        break;
      case 2:
      case 3: {
        int mode = std::uniform_int_distribution<int>(0, 3)(rng);
        if (mode == qb_get_select_mode()) mode = (mode + 1) % 4;
        set_new_select_mode(mode);
        name = "mode " + std::to_string(mode);
        break;
      }
      case 4:
      case 5: {  // picking: add, remove or replace
        listitem *items = nullptr;
        int n = std::uniform_int_distribution<int>(1, 3)(rng);
        for (int i = 0; i < n; i++) {
          void *item = nullptr;
          switch (qb_get_select_mode()) {
            case SELECT_MODE_SURFACE: item = pick(rng, s.surfaces); break;
            case SELECT_MODE_VERTEX: item = pick(rng, s.vertices); break;
            default: item = pick(rng, s.objects); break;
          }
          if (item) list_add_item_unique(&items, item);
        }
        int how = std::uniform_int_distribution<int>(0, 2)(rng);
        selection_alter(items, how == 0, how == 1);
        list_free(&items);
        name = "alter";
        break;
      }
      case 6: {
        QBObject *o = pick(rng, s.objects);
        if (!o) return;
        command_object_select(o);
        name = "object select";
        break;
      }
      case 7: {
        std::vector<Surface *> polygons;
        for (Surface *f : s.surfaces)
          if (f->numvert >= 3 && f->owner) polygons.push_back(f);
        Surface *t = pick(rng, polygons);
        if (!t) return;
        ASSERT_EQ(add_undoable("fan", new FanStep(t, pick(rng, s.surfaces))), 1);
        find_bounding_box();
        name = "fan";
        break;
      }
      case 8: {  // moved vertices and a new vertex, in the array form
        auto *vt = new UndoableModifyGeometryVT();
        vt->record_selection();
        // The step moves back by the negated offset, exact only where the
        // sums are: vertices on the 1/8 grid (fan centres are not).
        std::vector<Vertex *> on_grid;
        for (Vertex *v : s.vertices)
          if (on_eighths(v->x) && on_eighths(v->y) && on_eighths(v->z)) on_grid.push_back(v);
        for (int i = 0; i < 3; i++) {
          Vertex *v = pick(rng, on_grid);
          if (!v) break;
          Point3 d = {coord(rng), coord(rng), coord(rng)};
          qb_vertex_translate(v, &d);
          vt->add_vertex_translation(v, &d);
        }
        QBObject *o = pick(rng, s.objects);
        if (o && o->type == OBJECT_TYPE_POLY) {
          Point3 p = {coord(rng), coord(rng), coord(rng)};
          qb_array_append(vt->added_vertices, object_add_new_vertex(o, &p));
        }
        ASSERT_EQ(add_undoable("translate", vt), 1);
        find_bounding_box();
        name = "translate";
        break;
      }
      case 9: {
        listitem *list = nullptr;
        for (int i = 0; i < 4; i++)
          if (Vertex *v = pick(rng, s.vertices)) list_add_item_unique(&list, v);
        ASSERT_EQ(add_undoable_vertex_positions("move", list), 1);
        for (listitem *l = list; l; l = l->next) {
          Point3 p = {coord(rng), coord(rng), coord(rng)};
          vertex_set_point((Vertex *)l->data, &p);
        }
        list_free(&list);
        find_bounding_box();
        name = "move";
        break;
      }
      case 10: {
        listitem *surfaces = nullptr, *vertices = nullptr;
        if (Surface *f = pick(rng, s.surfaces)) list_add_item(&surfaces, f);
        if (Vertex *v = pick(rng, s.vertices)) list_add_item(&vertices, v);
        ASSERT_EQ(add_undo_texture_coords("uv", surfaces, vertices), 1);
        for (listitem *l = surfaces; l; l = l->next)
          for (listitem *c = ((Surface *)l->data)->svlist; c; c = c->next) ((SVertex *)c->data)->u = coord(rng);
        for (Surface *f : s.surfaces)
          if (vertices)
            if (SVertex *c = surface_get_svertex(f, (Vertex *)vertices->data)) c->v = coord(rng);
        list_free(&surfaces);
        list_free(&vertices);
        name = "uv";
        break;
      }
      case 11: {
        QBObject *c = create_regular_cube();
        Point3 d = {coord(rng), coord(rng), coord(rng)};
        for (listitem *l = c->geom.vertexlist; l; l = l->next) qb_vertex_translate((Vertex *)l->data, &d);
        ASSERT_EQ(add_undoable_world_add_object("add box", c), 1);
        name = "add box";
        break;
      }
      case 12: {
        listitem *list = nullptr;
        list_add_item(&list, create_regular_cube());
        list_add_item(&list, qb_new_group());
        object_add_child((QBObject *)list->next->data, create_regular_cube());
        ASSERT_EQ(add_undoable_world_add_objectlist("add two", list), 1);
        list_free(&list);
        name = "add list";
        break;
      }
      case 16: {  // TrueType text, any kind
        if (std::uniform_int_distribution<int>(0, 2)(rng)) return;  // text is heavy: keep it rare
        static const char *const texts[] = {"Hi", "o", "A V"};
        static const char *const types[] = {"solid", "outline", "extrude", "bevel"};
        const char *t = texts[std::uniform_int_distribution<int>(0, 2)(rng)];
        const char *type = types[std::uniform_int_distribution<int>(0, 3)(rng)];
        ASSERT_EQ(ttfont_create_text_object("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", t, type, 1.5, 0.5,
                                            20, 45, 1),
                  1);
        name = std::string("ttfont ") + type;
        break;
      }
      case 17: {  // text from a font model of two cubes named A and B
        if (std::uniform_int_distribution<int>(0, 2)(rng)) return;
        if (!font_model_saved) {
          QBObject *font = qb_new_group();
          QBObject *a = create_regular_cube(), *b = create_regular_cube();
          qb_object_set_name(a, "A");
          qb_object_set_name(b, "B");
          object_add_child(font, a);
          object_add_child(font, b);
          const std::string file = testing::TempDir() + "roundtrip_font_" + std::to_string(getpid()) + ".qb";
          ASSERT_EQ(write_qb_object(file.c_str(), font), 1);
          object_free(font);
          qb_pref_free_string(prefs_fontpath);
          prefs_fontpath = qb_pref_alloc_string(file.c_str());
          font_model_saved = true;
        }
        ASSERT_NE(add_text("AB\nBA"), nullptr);
        name = "add text";
        break;
      }
      case 18: {  // a VRML 1.0 file imported (groups, a face set, a box)
        if (std::uniform_int_distribution<int>(0, 3)(rng)) return;  // keep these rare
        ASSERT_EQ(qb_world_import_file(vrml_fixture().c_str()), 1);
        name = "import vrml";
        break;
      }
      case 43: {  // a committed nubble run on what is selected wholly
        // Each run adds many faces that every later step's snapshot carries:
        // one run on a few surfaces per walk.
        if (nubble_runs >= 1) return;
        listitem *whole = qb_selection_get_whole_surfaces_all();
        const int surfaces = list_count(whole);
        list_free(&whole);
        if (surfaces == 0 || surfaces > 3) return;
        NubbleWords words;
        words.set(11, "1").set(12, "1").set(18, std::to_string(rng() % 1000));
        words.set(19, rng() % 2 ? "1|0|1|1|0|50" : "1|0|1|0|0|50");  // separate objects or one
        std::vector<char *> argv = words.argv();
        const int before = undo_count;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();  // skipped surfaces are reported
        wynnubble_go((int)argv.size(), argv.data());
        testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        if (undo_count == before) return;
        nubble_runs++;
        name = "nubble";
        break;
      }
      case 13: {  // a direct change of the world under a whole-world step
        if (std::uniform_int_distribution<int>(0, 3)(rng)) return;  // keep these rare
        ASSERT_EQ(add_undoable_all("all"), 1);
        clear_selection();
        QBObject *world = qb_get_world();
        if (world->children) object_delete((QBObject *)world->children->data);
        for (Vertex *v : scene_items().vertices) {
          Point3 d = {0.5f, 0, 0};
          qb_vertex_translate(v, &d);
        }
        base = history.size() - 1;
        base_is_whole_world = true;
        name = "all";
        break;
      }
      case 14: {  // extrusion of what is selected wholly, in 0 to 2 rows
        int sections = std::uniform_int_distribution<int>(0, 2)(rng);
        if (!selected_extrude_dist(coord(rng), coord(rng), coord(rng), sections)) return;
        name = "extrude";
        break;
      }
      case 15: {
        if (!qb_selection_get_direction(nullptr_point())) return;
        int before = undo_count;
        selected_extrude_normal_dist(coord(rng), (float)std::uniform_int_distribution<int>(0, 2)(rng));
        if (undo_count == before) return;
        name = "extrude along normals";
        break;
      }
      case 19: {
        Point3 d = {coord(rng), coord(rng), coord(rng)};
        ASSERT_EQ(selected_translate(&d), 1);
        name = "move";
        break;
      }
      case 20: {
        int before = undo_count;
        command_weld_selected_vertices();
        if (undo_count == before) return;
        name = "weld";
        break;
      }
      case 21: {  // three angles, whose undo is the inverse matrix
        const float angles[] = {0, 30, 90, 180, -45};
        auto angle = [&] { return angles[std::uniform_int_distribution<int>(0, 4)(rng)]; };
        if (std::uniform_int_distribution<int>(0, 1)(rng))
          ASSERT_EQ(rotate_selection_f(angle(), angle(), angle()), 1);
        else
          ASSERT_EQ(rotate_selection_about_f(angle(), angle(), angle(), coord(rng), coord(rng), coord(rng)), 1);
        name = "rotate";
        break;
      }
      case 22: {
        float axis = (float)std::uniform_int_distribution<int>(0, 2)(rng);
        ASSERT_EQ(selection_rotate_axis_angle(axis, std::uniform_int_distribution<int>(0, 1)(rng) ? 90.0f : 45.0f), 1);
        name = "rotate axis angle";
        break;
      }
      case 23: {
        std::vector<std::string> words = {"rotate_full_axis_angle"};
        for (int i = 0; i < 6; i++) words.push_back(std::to_string(coord(rng)));
        words.push_back("60");
        if (words[1] == words[2] && words[2] == words[3] && std::stof(words[1]) == 0) words[1] = "1";
        std::vector<char *> argv;
        for (std::string &w : words) argv.push_back(&w[0]);
        ASSERT_EQ(com_selection_rotate_full_axis_angle((int)argv.size(), argv.data()), 1);
        name = "rotate about axis";
        break;
      }
      case 24: {
        std::vector<std::string> words = {"align_objects"};
        for (int i = 0; i < 3; i++) words.push_back(std::to_string(std::uniform_int_distribution<int>(0, 1)(rng)));
        words.push_back(std::to_string(std::uniform_int_distribution<int>(0, 3)(rng)));
        std::vector<char *> argv;
        for (std::string &w : words) argv.push_back(&w[0]);
        int before = undo_count;
        command_selected_objects_align((int)argv.size(), argv.data());
        if (undo_count == before) return;
        name = "align objects";
        break;
      }
      case 25:
        selected_vertices_align_to_axis(std::uniform_int_distribution<int>(0, 2)(rng));
        name = "align vertices";
        break;
      case 26:
        if (std::uniform_int_distribution<int>(0, 1)(rng))
          selected_recentre();
        else
          selected_mincentre();
        name = "centres";
        break;
      case 27: {  // factors whose undo is exact, and a zero one
        const float factors[] = {2, 0.5f, -1, 0, 1};
        auto factor = [&] { return factors[std::uniform_int_distribution<int>(0, 4)(rng)]; };
        int before = undo_count;
        selected_scale(factor(), factor(), factor());
        if (undo_count == before) return;
        name = "scale";
        break;
      }
      case 28: {
        int before = undo_count;
        if (std::uniform_int_distribution<int>(0, 1)(rng))
          selection_size_to_f(coord(rng), coord(rng), coord(rng));
        else
          selection_move_to_f(coord(rng), coord(rng), coord(rng));
        if (undo_count == before) return;
        name = "size to or move to";
        break;
      }
      case 29: {  // subdivision levels of the selection up or down
        if (std::uniform_int_distribution<int>(0, 2)(rng) == 0) command_selected_remake_subdivisions();
        int before = undo_count;
        command_selected_change_subdivision_level(std::uniform_int_distribution<int>(-2, 2)(rng));
        if (undo_count == before) return;
        name = "change subdiv level";
        break;
      }
      case 30:
      case 32: {  // commit, or first select a subdivided object to commit
        bool ready = false;
        listitem *selected = qb_selection_get_poly_objects();
        for (listitem *l = selected; l; l = l->next) ready = ready || ((QBObject *)l->data)->subdivision_level > 0;
        list_free(&selected);
        if (!ready && qb_get_select_mode() >= SELECT_MODE_SURFACE) {
          set_new_select_mode(SELECT_MODE_OBJECT);
          name = "mode 1";
          break;
        }
        if (!ready) {
          std::vector<QBObject *> subdivided;
          for (QBObject *o : s.objects)
            if (o->subdivision_level > 0 && o->geom.numsurface > 0) subdivided.push_back(o);
          QBObject *o = pick(rng, subdivided);
          if (!o) return;
          command_object_select(o);
          name = "object select";
          break;
        }
        int before = undo_count;
        selected_commit_subdivisions();
        if (undo_count == before) return;
        name = "commit subdivisions";
        break;
      }
      case 31: {
        QBObject *o = pick(rng, s.objects);
        if (!o) return;
        int before = undo_count;
        run_command({"object_set_subdivision_level", entity_handle(o),
                     std::to_string(std::uniform_int_distribution<int>(0, 2)(rng))});
        if (undo_count == before) return;
        name = "object subdivision level";
        break;
      }
      case 33: {
        int before = undo_count;
        delete_all_selected();
        if (undo_count == before) return;
        name = "delete";
        break;
      }
      case 34: {  // dividing multiplies the surfaces: only while the scene is small
        if (s.surfaces.size() > 400) return;
        int before = undo_count;
        selected_subdivide_surfaces();
        if (undo_count == before) return;
        name = "divide surfaces";
        break;
      }
      case 35:
      case 36:
      case 37: {  // two neighbouring vertices picked (a step of its own), then an edge command
        if (kind == 35 && qb_get_select_mode() != SELECT_MODE_VERTEX) {
          set_new_select_mode(SELECT_MODE_VERTEX);
          names.push_back("mode 3");
          history.push_back(take_scene_snapshot());
        }
        if (kind == 35) {
          std::vector<Surface *> triangles;  // where an edge can be divided
          for (Surface *t : s.surfaces)
            if (t->numvert == 3) triangles.push_back(t);
          Surface *f = pick(rng, triangles.empty() || std::uniform_int_distribution<int>(0, 3)(rng) == 0 ? s.surfaces : triangles);
          if (!f || f->numvert < 2) return;
          listitem *items = nullptr;
          list_add_item(&items, ((SVertex *)f->svlist->data)->vertex);
          list_add_item(&items, ((SVertex *)f->svlist->next->data)->vertex);
          int before = undo_count;
          selection_alter(items, 0, 0);
          list_free(&items);
          if (undo_count != before) {
            names.push_back("alter edge");
            history.push_back(take_scene_snapshot());
          }
        }
        int before = undo_count;
        const bool divide = kind == 35 ? std::uniform_int_distribution<int>(0, 1)(rng) == 0 : kind == 36;
        if (divide) selected_divide_edges();
        else selected_extrude_edges();
        if (undo_count == before) return;
        name = divide ? "divide edge" : "extrude edges";
        break;
      }
      case 38: {  // copy records nothing; cut, paste and duplicate do
        if (s.surfaces.size() > 400) return;
        int before = undo_count;
        switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
          case 0: clipboard_copy(); return;
          case 1: clipboard_cut(); break;
          case 2: clipboard_paste(); break;
          default: selected_duplicate(); break;
        }
        if (undo_count == before) return;
        name = "clipboard";
        break;
      }
      case 39: {
        if (s.surfaces.size() > 400) return;
        QBObject *o = pick(rng, s.objects);
        if (!o || !object_duplicate_in_place(o)) return;
        name = "duplicate in place";
        break;
      }
      case 40: {
        if (s.vertices.size() > 600) return;
        int before = undo_count;
        selected_delaunay(std::uniform_int_distribution<int>(0, 2)(rng));
        if (undo_count == before) return;
        name = "delaunay";
        break;
      }
      case 41: {  // a profile and a path added (steps of their own), then swept
        if (qb_get_select_mode() != SELECT_MODE_OBJECT) {
          set_new_select_mode(SELECT_MODE_OBJECT);
          names.push_back("mode 1");
          history.push_back(take_scene_snapshot());
        }
        listitem *objects = nullptr;
        for (int k = 0; k < 2; k++) {
          QBObject *o = qb_new_object();
          Surface *sf = new_surface();
          surface_set_type(sf, k ? SURFACE_LINE : SURFACE_POLYGON);
          for (int c = 0; c < 3 + k; c++) {
            Vertex *v = new_vertex_set(coord(rng), coord(rng), coord(rng));
            object_add_vertex(o, v);
            surface_add_vertex(sf, v, 0, 0);
          }
          object_add_surface(o, sf);
          object_calc_normals_force(o);
          list_add_item(&objects, o);
        }
        ASSERT_EQ(add_undoable_world_add_objectlist("add profile and path", objects), 1);
        list_free(&objects);
        names.push_back("add profile and path");
        history.push_back(take_scene_snapshot());
        ASSERT_EQ(extrude_along_path(), 1);
        name = "extrude along path";
        break;
      }
      case 42: {
        if (s.surfaces.size() > 400) return;
        const int keep = std::uniform_int_distribution<int>(0, 3)(rng) != 0;  // replacing: rare
        const int saved = prefs_reduce_keep_original;
        prefs_reduce_keep_original = keep;
        const int percent = std::uniform_int_distribution<int>(0, 4)(rng) * 25;
        // Replacing is a whole-world step, after which the count of steps is 1
        // again: the step's name tells whether it was recorded.
        const bool done = !roundtrip::recorded("reduce", [percent] { selected_objects_reduce(percent); }).empty();
        prefs_reduce_keep_original = saved;
        if (!done) return;
        if (!keep) {
          base = history.size() - 1;
          base_is_whole_world = true;
        }
        name = "reduce";
        break;
      }
    }
    // The views build the copies they show and every step refreshes what it
    // touched: both are done here for one object now and then.
    if (std::uniform_int_distribution<int>(0, 2)(rng) == 0) {
      std::vector<QBObject *> meshes;
      for (QBObject *o : scene_items().objects)
        if (o->geom.numsurface > 0) meshes.push_back(o);
      if (QBObject *o = pick(rng, meshes)) {
        qb_object_get_subdivision(o);
        qb_object_refresh(o);
      }
    }
    ASSERT_EQ(selection_count_mismatch(), "") << name;
    names.push_back(name);
    history.push_back(take_scene_snapshot());
  }

  void check_round_trip() {
    size_t steps = history.size() - 1 - base;
    ASSERT_EQ((size_t)undo_count, steps);
    for (size_t i = history.size() - 1; i > base; i--) {
      UNDO();
      ASSERT_EQ(selection_count_mismatch(), "") << "undo of " << names[i - 1];
      SceneSnapshot now = take_scene_snapshot();
      if (i - 1 == base && base_is_whole_world) {
        EXPECT_TRUE(nothing_is_selected());
        ASSERT_EQ(scene_change(without_selection(now), without_selection(history[i - 1])), "")
            << "undo of step " << i << " " << names[i - 1];
      } else {
        ASSERT_EQ(scene_change(now, history[i - 1]), "") << "undo of step " << i << " " << names[i - 1];
      }
    }
    EXPECT_EQ(undo_count, 0);
    for (size_t i = base + 1; i < history.size(); i++) {
      REDO();
      ASSERT_EQ(selection_count_mismatch(), "") << "redo of " << names[i - 1];
      ASSERT_EQ(scene_change(take_scene_snapshot(), history[i]), "") << "redo of step " << i << " " << names[i - 1];
    }
    EXPECT_EQ(redo_count, 0);
  }
};

// The clipboard holds copies from the sequences: they go with the scene.
struct ClearClipboard {
  ~ClearClipboard() { clipboard_clear(); }
};

// Operations that find nothing to do say so in message boxes: not here.
struct QuietDialogs {
  void (*dialog)(const char *) = model_feedback.dialog;
  QuietDialogs() { model_feedback.dialog = [](const char *) {}; }
  ~QuietDialogs() { model_feedback.dialog = dialog; }
};

// Subdivided meshes stay small in the sequences: two levels, at most 64
// surfaces, so a cube reaches level 1 and is refused level 2 (the refusals'
// message boxes are not shown).
struct SubdivLimits {
  int max_level = prefs_subdiv_max_level, max_polys = prefs_subdivision_max_polys;
  void (*dialog)(const char *) = model_feedback.dialog;
  SubdivLimits() {
    prefs_subdiv_max_level = 2;
    prefs_subdivision_max_polys = 64;
    model_feedback.dialog = [](const char *) {};
  }
  ~SubdivLimits() {
    prefs_subdiv_max_level = max_level;
    prefs_subdivision_max_polys = max_polys;
    model_feedback.dialog = dialog;
  }
};

}  // namespace

// The seeds of the random walks: those listed in QUIB_ROUNDTRIP_SEEDS (for
// hunting a failure found with another seed), else 1 to QUIB_ROUNDTRIP_WALKS
// (a thousand for the long run outside CI), else 1 to 4.
std::vector<unsigned> roundtrip_seeds() {
  std::vector<unsigned> seeds;
  if (const char *list = std::getenv("QUIB_ROUNDTRIP_SEEDS")) {
    std::istringstream in(list);
    for (unsigned seed; in >> seed;) seeds.push_back(seed);
  }
  if (seeds.empty())
    if (const char *walks = std::getenv("QUIB_ROUNDTRIP_WALKS"))
      for (unsigned seed = 1, n = (unsigned)std::strtoul(walks, nullptr, 10); seed <= n; seed++) seeds.push_back(seed);
  if (seeds.empty()) seeds = {1u, 2u, 3u, 4u};
  return seeds;
}

// Each seed's walk starts from the same scene, whatever walked before it,
// so that a seed walks alike alone and among others.
void start_walk(SelectionTest &test) {
  clear_all_undos();
  clear_all_redos();
  clipboard_clear();
  selection_set_mode_raw(SELECT_MODE_GROUP);
  clear_selection();
  QBObject *world = qb_get_world();
  for (listitem *k; (k = world->children);) object_delete((QBObject *)k->data);
  test.build_scene();
}

// The steps of a walk: QUIB_ROUNDTRIP_STEPS, else 300.
int roundtrip_steps() {
  const char *steps = std::getenv("QUIB_ROUNDTRIP_STEPS");
  const int n = steps ? std::atoi(steps) : 0;
  return n > 0 ? n : 300;
}

TEST_F(SelectionTest, RandomSequencesUndoToTheFirstSceneAndRedoToTheLast) {
  QuietDialogs quiet;
  ClearClipboard clipboard;
  // Text from a font model reads the file the preference names.
  char *saved_fontpath = prefs_fontpath;
  prefs_fontpath = nullptr;
  struct Restore {
    char **pref, *saved;
    ~Restore() {
      font_model_cache_clear();
      if (*pref) std::remove(*pref);
      qb_pref_free_string(*pref);
      *pref = saved;
    }
  } restore{&prefs_fontpath, saved_fontpath};
  SubdivLimits limits;
  for (unsigned seed : roundtrip_seeds()) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    start_walk(*this);
    RoundTrip trip(seed);
    for (int i = 0; i < roundtrip_steps() && !HasFatalFailure(); i++) trip.step();
    if (HasFatalFailure()) return;
    trip.check_round_trip();
    if (HasFatalFailure()) return;
    // Once more after the walk: undo and redo still agree.
    trip.check_round_trip();
    if (HasFatalFailure()) return;
  }
}

TEST_F(SelectionTest, RandomSequencesWithImportsUndoAndRedo) {
  QuietDialogs quiet;
  ClearClipboard clipboard;
  SubdivLimits limits;
  for (unsigned seed : roundtrip_seeds()) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    start_walk(*this);
    RoundTrip trip(seed, true);
    for (int i = 0; i < roundtrip_steps() && !HasFatalFailure(); i++) trip.step();
    if (HasFatalFailure()) return;
    trip.check_round_trip();
    if (HasFatalFailure()) return;
    // Once more after the walk: undo and redo still agree.
    trip.check_round_trip();
    if (HasFatalFailure()) return;
  }
}
