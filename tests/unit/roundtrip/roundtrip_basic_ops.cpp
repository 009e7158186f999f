// The round trip's first steps: selecting, moving and adding, whole-world
// changes, extrusion, text and imports, the transforms, subdivision,
// deleting and dividing, edges, the clipboard, Delaunay, sweeps along a
// path, reduction and the nubble tool.
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "model/feedback.h"
#include "nubble_commands.h"
#include "nubble_fixtures.h"
#include "quib/align.h"
#include "quib/clipboard.h"
#include "quib/delaunay.h"
#include "quib/delete.h"
#include "quib/edge.h"
#include "quib/edge_edit.h"
#include "quib/extrude.h"
#include "quib/extrude_path.h"
#include "quib/file_registry.h"
#include "quib/model_file.h"
#include "quib/normals.h"
#include "quib/pref_values.h"
#include "quib/prefs.h"
#include "quib/reduce.h"
#include "quib/rotate.h"
#include "quib/scale.h"
#include "quib/subdivision.h"
#include "quib/text.h"
#include "quib/translate.h"
#include "quib/vrml.h"
#include "quib/weld.h"
#include "roundtrip_ops.h"
#include "selection_fixtures.h"
#include "shell/selection_commands.h"

namespace {

using roundtrip::coord;
using roundtrip::counted;
using roundtrip::must;
using roundtrip::pick;
using roundtrip::Scene;
using roundtrip::scene_items;
using roundtrip::Walk;

// Both ends are included, so `if (any(walk.rng, 0, 3)) return "";` gives up on three draws of four
// and lets the step run on the fourth. Every draw comes from the walk's own generator; adding,
// dropping or reordering draws changes the rest of the walk for a given seed.
int any(std::mt19937 &rng, int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }

// A small VRML 1.0 file in the temporary folder, its importer registered.
std::string vrml_fixture() {
  // The file is written on the first call and its name kept for later ones; the process id in the
  // name keeps test processes running side by side from writing the same file.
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
  // Asked on every call, so the importer is registered only while nothing handles the suffix and
  // never twice from here.
  if (!qb_get_file_importer_by_suffix(".wrl"))
    qb_register_file_importer("VRML1", ".wrl", "VRML 1.0", qb_import_vrml, "test");
  return name;
}

// True when x is a whole number of eighths: 0.375 * 8 is 3 and survives the trip through int,
// while 0.3 * 8 is about 2.4 and comes back as 2. The product has to fit an int.
bool on_eighths(float x) { return x * 8 == (float)(int)(x * 8); }

// A scratch point for callers that must pass an output address but ignore the result. It is one
// static object shared by all callers and is never null.
Point3 *nullptr_point() {
  static Point3 p;
  return &p;
}

// Replaces a surface by a fan of triangles around a new middle vertex, and
// turns another surface's corners round.
class FanStep : public UndoableModifyGeometry {
 public:
  // Both surfaces are borrowed from the scene. `other` may be null or the same as `target`, and
  // execute() then leaves out the reversal; `target` must have an owner, which fan_a_polygon
  // checks before it builds the step.
  Surface *target, *other;
  FanStep(Surface *t, Surface *o) : target(t), other(o) {}
  // The change is made in here, and each part is noted in the lists of the base class as it
  // happens: the saved selection, the corner lists about to change, and the vertices and surfaces
  // added or removed. A change left out of these lists would be unknown to undo.
  void execute() override {
    QBObject *object = target->owner;
    // Recorded before it is cleared; the other way round the step would remember an empty
    // selection.
    record_selection();
    clear_selection();
    // A single node on the stack serves as a list of one. The backup has to come before the
    // reversal, since it is the old corner order that must be kept. The target is left out because
    // it is removed below.
    if (other && other != target) {
      listitem node = {other, nullptr};
      backup_svlists(&node);
      surface_reverse_normal(other);
    }
    Point3 mid = {0, 0, 0};
    std::vector<SVertex *> corners;
    // The corners are copied into a vector so that the last one can be joined to the first by
    // index.
    for (listitem *c = target->svlist; c; c = c->next) corners.push_back((SVertex *)c->data);
    for (SVertex *c : corners) {
      // The middle is the mean of the corners, each adding its share: (0,0,0), (1,0,0) and (1,1,0)
      // give about (0.667, 0.333, 0). Such values are often not exact in binary, which is why
      // translate_in_array_form filters its vertices.
      mid.x += c->vertex->x / corners.size();
      mid.y += c->vertex->y / corners.size();
      mid.z += c->vertex->z / corners.size();
    }
    Vertex *centre = object_add_new_vertex(object, &mid);
    list_add_item(&added_vertices, centre);
    // One triangle for each side, with the index wrapping at the end: four corners give
    // 0-1-centre, 1-2-centre, 2-3-centre and 3-0-centre. Taking a before b keeps the direction in
    // which the target's corners ran.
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
    // The target goes last, as its colour and corners are read above. It is detached and listed
    // rather than freed here, so that the step still has it to put back.
    object_remove_surface(object, target);
    list_add_item(&removed_surfaces, target);
  }
};

// An operation returns the name of its step for the walk. Those below return an empty string when
// they find nothing to work on, decide to sit out or see that nothing was recorded.
std::string select_everything(Walk &) {
  select_all();
  return "select all";
}
ROUNDTRIP_OP(select_everything);

std::string clear_the_selection(Walk &) {
  clear_selection_refresh();
  return "clear selection";
}
ROUNDTRIP_OP(clear_the_selection);

// Drawing the current mode would change nothing, so the next one is taken instead, wrapping from 3
// to 0: in mode 3, a draw of 3 becomes 0.
std::string change_select_mode(Walk &walk) {
  int mode = any(walk.rng, 0, 3);
  if (mode == qb_get_select_mode()) mode = (mode + 1) % 4;
  set_new_select_mode(mode);
  return "mode " + std::to_string(mode);
}
ROUNDTRIP_OP(change_select_mode);
ROUNDTRIP_OP_AS(change_select_mode_again, change_select_mode);

// Picking: add, remove or replace.
std::string pick_items(Walk &walk) {
  // What is picked follows the select mode, with objects for the modes not named in the switch. A
  // draw may repeat an item or find none of its kind, so the list can end up shorter than n, or
  // empty.
  Scene s = scene_items();
  listitem *items = nullptr;
  int n = any(walk.rng, 1, 3);
  for (int i = 0; i < n; i++) {
    void *item = nullptr;
    switch (qb_get_select_mode()) {
      case SELECT_MODE_SURFACE: item = pick(walk.rng, s.surfaces); break;
      case SELECT_MODE_VERTEX: item = pick(walk.rng, s.vertices); break;
      default: item = pick(walk.rng, s.objects); break;
    }
    if (item) list_add_item_unique(&items, item);
  }
  // 0 sets the first flag, 1 the second, and 2 leaves both at 0, which is the replacing form that
  // edge_command uses too.
  int how = any(walk.rng, 0, 2);
  selection_alter(items, how == 0, how == 1);
  list_free(&items);
  return "alter";
}
ROUNDTRIP_OP(pick_items);
ROUNDTRIP_OP_AS(pick_items_again, pick_items);

std::string select_an_object(Walk &walk) {
  QBObject *o = pick(walk.rng, scene_items().objects);
  if (!o) return "";
  command_object_select(o);
  return "object select";
}
ROUNDTRIP_OP(select_an_object);

std::string fan_a_polygon(Walk &walk) {
  Scene s = scene_items();
  std::vector<Surface *> polygons;
  // A fan needs at least three corners, and FanStep reads the owner to know where to add the
  // triangles. The second surface is drawn from all surfaces and may turn out to be the same one,
  // which execute() allows for.
  for (Surface *f : s.surfaces)
    if (f->numvert >= 3 && f->owner) polygons.push_back(f);
  Surface *t = pick(walk.rng, polygons);
  if (!t) return "";
  if (!must(add_undoable("fan", new FanStep(t, pick(walk.rng, s.surfaces))) == 1, "fan")) return "";
  find_bounding_box();
  return "fan";
}
ROUNDTRIP_OP(fan_a_polygon);

// Moved vertices and a new vertex, in the array form.
std::string translate_in_array_form(Walk &walk) {
  Scene s = scene_items();
  // Unlike FanStep, this step is filled from outside: the selection is recorded first, the
  // vertices are moved at once, and the finished record is handed over at the end. Each move and
  // its logged offset must therefore agree exactly.
  auto *vt = new UndoableModifyGeometryVT();
  vt->record_selection();
  // The step moves back by the negated offset, exact only where the
  // sums are: vertices on the 1/8 grid (fan centres are not).
  std::vector<Vertex *> on_grid;
  for (Vertex *v : s.vertices)
    if (on_eighths(v->x) && on_eighths(v->y) && on_eighths(v->z)) on_grid.push_back(v);
  for (int i = 0; i < 3; i++) {
    Vertex *v = pick(walk.rng, on_grid);
    if (!v) break;
    Point3 d = {coord(walk.rng), coord(walk.rng), coord(walk.rng)};
    qb_vertex_translate(v, &d);
    vt->add_vertex_translation(v, &d);
  }
  // Only a polygon object gets the new vertex. It goes into the object and into added_vertices
  // together, since undo learns of it from that array alone.
  QBObject *o = pick(walk.rng, s.objects);
  if (o && o->type == OBJECT_TYPE_POLY) {
    Point3 p = {coord(walk.rng), coord(walk.rng), coord(walk.rng)};
    qb_array_append(vt->added_vertices, object_add_new_vertex(o, &p));
  }
  if (!must(add_undoable("translate", vt) == 1, "translate")) return "";
  find_bounding_box();
  return "translate";
}
ROUNDTRIP_OP(translate_in_array_form);

std::string move_vertices_to_points(Walk &walk) {
  Scene s = scene_items();
  listitem *list = nullptr;
  for (int i = 0; i < 4; i++)
    if (Vertex *v = pick(walk.rng, s.vertices)) list_add_item_unique(&list, v);
  // The positions are recorded before any vertex moves, the reverse of the order in
  // translate_in_array_form, because this step remembers where the vertices were. If it is not
  // recorded, nothing is moved.
  if (!must(add_undoable_vertex_positions("move", list) == 1, "move")) {
    list_free(&list);
    return "";
  }
  for (listitem *l = list; l; l = l->next) {
    Point3 p = {coord(walk.rng), coord(walk.rng), coord(walk.rng)};
    vertex_set_point((Vertex *)l->data, &p);
  }
  list_free(&list);
  find_bounding_box();
  return "move";
}
ROUNDTRIP_OP(move_vertices_to_points);

std::string change_texture_coordinates(Walk &walk) {
  Scene s = scene_items();
  listitem *surfaces = nullptr, *vertices = nullptr;
  if (Surface *f = pick(walk.rng, s.surfaces)) list_add_item(&surfaces, f);
  if (Vertex *v = pick(walk.rng, s.vertices)) list_add_item(&vertices, v);
  // The old coordinates must be recorded before the loops overwrite them. The first loop changes u
  // on every corner of the chosen surface; the second changes v wherever the chosen vertex is a
  // corner, so it can reach several surfaces and skips those that do not use the vertex.
  if (must(add_undo_texture_coords("uv", surfaces, vertices) == 1, "uv")) {
    for (listitem *l = surfaces; l; l = l->next)
      for (listitem *c = ((Surface *)l->data)->svlist; c; c = c->next) ((SVertex *)c->data)->u = coord(walk.rng);
    for (Surface *f : s.surfaces)
      if (vertices)
        if (SVertex *c = surface_get_svertex(f, (Vertex *)vertices->data)) c->v = coord(walk.rng);
  }
  list_free(&surfaces);
  list_free(&vertices);
  return "uv";
}
ROUNDTRIP_OP(change_texture_coordinates);

std::string add_box(Walk &walk) {
  QBObject *c = create_regular_cube();
  Point3 d = {coord(walk.rng), coord(walk.rng), coord(walk.rng)};
  // The box is moved while it is still outside the world, so the offset is part of adding it and
  // needs no step of its own.
  for (listitem *l = c->geom.vertexlist; l; l = l->next) qb_vertex_translate((Vertex *)l->data, &d);
  if (!must(add_undoable_world_add_object("add box", c) == 1, "add box")) return "";
  return "add box";
}
ROUNDTRIP_OP(add_box);

// Now and then a grid of up to 16 x 16 quads at heights of its own, so
// that selections and the steps over them grow large.
std::string add_grid(Walk &walk) {
  if (any(walk.rng, 0, 7)) return "";
  const int nx = any(walk.rng, 2, 16), ny = any(walk.rng, 2, 16);
  QBObject *o = qb_new_object();
  std::vector<Vertex *> v;
  const Point3 at = {coord(walk.rng), coord(walk.rng), coord(walk.rng)};
  // Vertices are laid out row by row with nx + 1 in each row, the order the corner indices below
  // rely on. The largest grid has 17 * 17 = 289 vertices and 256 quads; heights are 0, 1/8 or 2/8
  // above the base.
  for (int j = 0; j <= ny; j++)
    for (int i = 0; i <= nx; i++) {
      v.push_back(new_vertex_set(at.x + i * 0.25f, at.y + (float)any(walk.rng, 0, 2) / 8, at.z + j * 0.25f));
      object_add_vertex(o, v.back());
    }
  for (int j = 0; j < ny; j++)
    for (int i = 0; i < nx; i++) {
      Surface *s = new_surface();
      // The index of the quad's first corner. With nx = 2, i = 1 and j = 1 it is 4, and the
      // corners are 4, 7, 8 and 5. Dividing an index by nx + 1 gives back its row, and the
      // remainder its column, from which the texture coordinates run from 0 to 1 across the grid.
      const int a = j * (nx + 1) + i;
      for (int c : {a, a + nx + 1, a + nx + 2, a + 1})
        surface_add_vertex(s, v[(size_t)c], (float)(c % (nx + 1)) / nx, (float)(c / (nx + 1)) / ny);
      object_add_surface(o, s);
    }
  // The normals are computed before the object is handed over, so they are already there when the
  // step adds it.
  object_calc_normals_force(o);
  if (!must(add_undoable_world_add_object("add grid", o) == 1, "add grid")) return "";
  return "add grid";
}
ROUNDTRIP_OP(add_grid);

std::string add_two_objects(Walk &) {
  listitem *list = nullptr;
  list_add_item(&list, create_regular_cube());
  list_add_item(&list, qb_new_group());
  // The child is attached before the list is recorded, so it arrives with its parent in the same
  // step. The list only carries the objects there and is freed whether or not they were added.
  object_add_child((QBObject *)list->next->data, create_regular_cube());
  const bool added = must(add_undoable_world_add_objectlist("add two", list) == 1, "add two");
  list_free(&list);
  return added ? "add list" : "";
}
ROUNDTRIP_OP(add_two_objects);

// A direct change of the world under a whole-world step.
std::string change_whole_world(Walk &walk) {
  if (any(walk.rng, 0, 3)) return "";  // keep these rare
  // Everything after this line edits the world directly, so the step has to be recorded first. If
  // that fails, the world is left alone.
  if (!must(add_undoable_all("all") == 1, "all")) return "";
  clear_selection();
  QBObject *world = qb_get_world();
  if (world->children) object_delete((QBObject *)world->children->data);
  // The vertices are gathered only after the deletion; a scene listed earlier would still hold
  // those of the deleted object.
  for (Vertex *v : scene_items().vertices) {
    Point3 d = {0.5f, 0, 0};
    qb_vertex_translate(v, &d);
  }
  // The walk has to be told of a whole-world step, as reduce_objects does too: the count of steps
  // starts again at 1 after one, so a plain comparison of counts would mislead.
  walk.whole_world();
  return "all";
}
ROUNDTRIP_OP(change_whole_world);

// Extrusion of what is selected wholly, in 0 to 2 rows.
std::string extrude_selection(Walk &walk) {
  int sections = any(walk.rng, 0, 2);
  if (!selected_extrude_dist(coord(walk.rng), coord(walk.rng), coord(walk.rng), sections)) return "";
  return "extrude";
}
ROUNDTRIP_OP(extrude_selection);

std::string extrude_along_normals(Walk &walk) {
  // Only the answer matters here: without a direction there is nothing to extrude along, and the
  // point itself is thrown away.
  if (!qb_selection_get_direction(nullptr_point())) return "";
  return counted("extrude along normals",
                 [&] { selected_extrude_normal_dist(coord(walk.rng), (float)any(walk.rng, 0, 2)); });
}
ROUNDTRIP_OP(extrude_along_normals);

// TrueType text, any kind.
std::string truetype_text(Walk &walk) {
  if (any(walk.rng, 0, 2)) return "";  // text is heavy: keep it rare
  static const char *const texts[] = {"Hi", "o", "A V"};
  static const char *const types[] = {"solid", "outline", "extrude", "bevel"};
  const char *t = texts[any(walk.rng, 0, 2)];
  const char *type = types[any(walk.rng, 0, 3)];
  if (!must(ttfont_create_text_object("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", t, type, 1.5, 0.5, 20, 45,
                                      1) == 1,
            "ttfont"))
    return "";
  return std::string("ttfont ") + type;
}
ROUNDTRIP_OP(truetype_text);

// Text from a font model of two cubes named A and B.
std::string font_model_text(Walk &walk) {
  if (any(walk.rng, 0, 2)) return "";
  // The font model is written once for each walk, which the tally remembers. The file's name
  // depends on the process alone, so a later walk writes the same file again.
  if (!walk.tally["font model saved"]) {
    QBObject *font = qb_new_group();
    QBObject *a = create_regular_cube(), *b = create_regular_cube();
    qb_object_set_name(a, "A");
    qb_object_set_name(b, "B");
    object_add_child(font, a);
    object_add_child(font, b);
    const std::string file = testing::TempDir() + "roundtrip_font_" + std::to_string(getpid()) + ".qb";
    const bool written = write_qb_object(file.c_str(), font) == 1;
    object_free(font);
    if (!must(written, "font model")) return "";
    // The old path is released before the pointer is replaced. The new preference is not put back
    // afterwards; later text steps of the walk rely on it.
    qb_pref_free_string(prefs_fontpath);
    prefs_fontpath = qb_pref_alloc_string(file.c_str());
    walk.tally["font model saved"] = 1;
  }
  // Only the letters A and B are used, since the font model has no others; the line break makes it
  // two lines of text.
  if (!must(add_text("AB\nBA") != nullptr, "add text")) return "";
  return "add text";
}
ROUNDTRIP_OP(font_model_text);

// A VRML 1.0 file imported (groups, a face set, a box), in walks with imports.
std::string import_vrml(Walk &walk) {
  // Asked before the draw, so a walk without imports takes no number from the generator here.
  if (!walk.imports) return "";
  if (any(walk.rng, 0, 3)) return "";  // keep these rare
  if (!must(qb_world_import_file(vrml_fixture().c_str()) == 1, "import vrml")) return "";
  return "import vrml";
}
ROUNDTRIP_OP(import_vrml);

std::string move_selection(Walk &walk) {
  Point3 d = {coord(walk.rng), coord(walk.rng), coord(walk.rng)};
  if (!must(selected_translate(&d) == 1, "move")) return "";
  return "move";
}
ROUNDTRIP_OP(move_selection);

std::string weld_vertices(Walk &) { return counted("weld", command_weld_selected_vertices); }
ROUNDTRIP_OP(weld_vertices);

// Three angles, whose undo is the inverse matrix.
std::string rotate_selection(Walk &walk) {
  const float angles[] = {0, 30, 90, 180, -45};
  // Each call draws anew, so the three angles are independent and may all be 0. The coin toss
  // below chooses between the rotation given by angles alone and the one that also takes a point
  // to turn about.
  auto angle = [&] { return angles[any(walk.rng, 0, 4)]; };
  const bool done = any(walk.rng, 0, 1) ? rotate_selection_f(angle(), angle(), angle()) == 1
                                        : rotate_selection_about_f(angle(), angle(), angle(), coord(walk.rng),
                                                                   coord(walk.rng), coord(walk.rng)) == 1;
  if (!must(done, "rotate")) return "";
  return "rotate";
}
ROUNDTRIP_OP(rotate_selection);

std::string rotate_by_axis_angle(Walk &walk) {
  float axis = (float)any(walk.rng, 0, 2);
  if (!must(selection_rotate_axis_angle(axis, any(walk.rng, 0, 1) ? 90.0f : 45.0f) == 1, "rotate axis angle"))
    return "";
  return "rotate axis angle";
}
ROUNDTRIP_OP(rotate_by_axis_angle);

std::string rotate_about_axis(Walk &walk) {
  // The words as a script would give them: the command, six coordinates and the angle, eight in
  // all.
  std::vector<std::string> words = {"rotate_full_axis_angle"};
  for (int i = 0; i < 6; i++) words.push_back(std::to_string(coord(walk.rng)));
  words.push_back("60");
  // Three zero words would be an axis without a direction, so the first becomes 1 and the axis (1,
  // 0, 0).
  if (words[1] == words[2] && words[2] == words[3] && std::stof(words[1]) == 0) words[1] = "1";
  std::vector<char *> argv;
  // The pointers lead into the strings of `words`, so that vector must be complete before this
  // loop and outlive the command.
  for (std::string &w : words) argv.push_back(&w[0]);
  if (!must(com_selection_rotate_full_axis_angle((int)argv.size(), argv.data()) == 1, "rotate about axis")) return "";
  return "rotate about axis";
}
ROUNDTRIP_OP(rotate_about_axis);

std::string align_objects(Walk &walk) {
  std::vector<std::string> words = {"align_objects"};
  for (int i = 0; i < 3; i++) words.push_back(std::to_string(any(walk.rng, 0, 1)));
  words.push_back(std::to_string(any(walk.rng, 0, 3)));
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(&w[0]);
  return counted("align objects", [&] { command_selected_objects_align((int)argv.size(), argv.data()); });
}
ROUNDTRIP_OP(align_objects);

std::string align_vertices(Walk &walk) {
  selected_vertices_align_to_axis(any(walk.rng, 0, 2));
  return "align vertices";
}
ROUNDTRIP_OP(align_vertices);

std::string move_centres(Walk &walk) {
  if (any(walk.rng, 0, 1))
    selected_recentre();
  else
    selected_mincentre();
  return "centres";
}
ROUNDTRIP_OP(move_centres);

// Factors whose undo is exact, and a zero one.
std::string scale_selection(Walk &walk) {
  // Doubling and halving change only the exponent of a float, so 0.75 * 2 = 1.5 and 1.5 * 0.5 =
  // 0.75 come back exactly. A factor of 0 has no inverse: flattened positions cannot be computed
  // back from the factor.
  const float factors[] = {2, 0.5f, -1, 0, 1};
  auto factor = [&] { return factors[any(walk.rng, 0, 4)]; };
  return counted("scale", [&] { selected_scale(factor(), factor(), factor()); });
}
ROUNDTRIP_OP(scale_selection);

std::string size_or_move_to(Walk &walk) {
  return counted("size to or move to", [&] {
    if (any(walk.rng, 0, 1))
      selection_size_to_f(coord(walk.rng), coord(walk.rng), coord(walk.rng));
    else
      selection_move_to_f(coord(walk.rng), coord(walk.rng), coord(walk.rng));
  });
}
ROUNDTRIP_OP(size_or_move_to);

// Subdivision levels of the selection up or down.
std::string change_subdivision_level(Walk &walk) {
  if (any(walk.rng, 0, 2) == 0) command_selected_remake_subdivisions();
  return counted("change subdiv level", [&] { command_selected_change_subdivision_level(any(walk.rng, -2, 2)); });
}
ROUNDTRIP_OP(change_subdivision_level);

// Commit, or first select a subdivided object to commit.
std::string commit_subdivisions(Walk &walk) {
  // Each call takes one step towards the commit. With no subdivided object selected in a surface
  // or vertex mode, the first call only switches to object mode, a later one selects a subdivided
  // object, and one after that commits, provided no other operation has changed the selection in
  // between.
  bool ready = false;
  listitem *selected = qb_selection_get_poly_objects();
  for (listitem *l = selected; l; l = l->next) ready = ready || ((QBObject *)l->data)->subdivision_level > 0;
  list_free(&selected);
  if (!ready && qb_get_select_mode() >= SELECT_MODE_SURFACE) {
    set_new_select_mode(SELECT_MODE_OBJECT);
    return "mode 1";
  }
  if (!ready) {
    std::vector<QBObject *> subdivided;
    for (QBObject *o : scene_items().objects)
      if (o->subdivision_level > 0 && o->geom.numsurface > 0) subdivided.push_back(o);
    // The candidates need surfaces of their own besides a level above 0. With none in the scene
    // the pick is null and the step sits out.
    QBObject *o = pick(walk.rng, subdivided);
    if (!o) return "";
    command_object_select(o);
    return "object select";
  }
  return counted("commit subdivisions", selected_commit_subdivisions);
}
ROUNDTRIP_OP(commit_subdivisions);

std::string set_object_subdivision_level(Walk &walk) {
  QBObject *o = pick(walk.rng, scene_items().objects);
  if (!o) return "";
  return counted("object subdivision level", [&] {
    // Run through the command table, so the object is passed as its handle in text, as a script
    // would name it.
    run_command({"object_set_subdivision_level", entity_handle(o), std::to_string(any(walk.rng, 0, 2))});
  });
}
ROUNDTRIP_OP(set_object_subdivision_level);
ROUNDTRIP_OP_AS(commit_subdivisions_again, commit_subdivisions);

std::string delete_selection(Walk &) { return counted("delete", delete_all_selected); }
ROUNDTRIP_OP(delete_selection);

// Dividing multiplies the surfaces: only while the scene is small.
std::string divide_surfaces(Walk &) {
  if (scene_items().surfaces.size() > 400) return "";
  return counted("divide surfaces", selected_subdivide_surfaces);
}
ROUNDTRIP_OP(divide_surfaces);

// An edge command on the selection; with `pick_edge`, two neighbouring
// vertices are picked first (a step of their own) and the command is drawn.
std::string edge_command(Walk &walk, bool pick_edge, bool divide) {
  if (pick_edge) {
    // The mode change is a step of its own and is reported before going on, so the walk knows of
    // it even if a return below leaves the rest undone.
    if (qb_get_select_mode() != SELECT_MODE_VERTEX) {
      set_new_select_mode(SELECT_MODE_VERTEX);
      walk.record("mode 3");
    }
    Scene s = scene_items();
    std::vector<Surface *> triangles;  // where an edge can be divided
    for (Surface *t : s.surfaces)
      if (t->numvert == 3) triangles.push_back(t);
    // While there are triangles, three draws of four take one of them and the fourth takes any
    // surface, so refused edges are tried as well.
    Surface *f = pick(walk.rng, triangles.empty() || any(walk.rng, 0, 3) == 0 ? s.surfaces : triangles);
    if (!f || f->numvert < 2) return "";
    listitem *items = nullptr;
    // The first two corners in the list share a side, which is why a surface with fewer than two
    // was turned away above.
    list_add_item(&items, ((SVertex *)f->svlist->data)->vertex);
    list_add_item(&items, ((SVertex *)f->svlist->next->data)->vertex);
    int before = undo_count;
    selection_alter(items, 0, 0);
    list_free(&items);
    // Picking may record nothing, so the walk hears of a step only when the count has moved.
    // Reporting one that does not exist would put the walk's names out of line with the undo list.
    if (undo_count != before) walk.record("alter edge");
    divide = any(walk.rng, 0, 1) == 0;
  }
  return divide ? counted("divide edge", selected_divide_edges) : counted("extrude edges", selected_extrude_edges);
}

// The last argument has no effect here: with pick_edge set, edge_command draws the choice itself.
std::string pick_an_edge_and_divide_or_extrude(Walk &walk) { return edge_command(walk, true, false); }
ROUNDTRIP_OP(pick_an_edge_and_divide_or_extrude);

std::string divide_edges(Walk &walk) { return edge_command(walk, false, true); }
ROUNDTRIP_OP(divide_edges);

std::string extrude_edges(Walk &walk) { return edge_command(walk, false, false); }
ROUNDTRIP_OP(extrude_edges);

// Copy records nothing; cut, paste and duplicate do.
std::string clipboard_command(Walk &walk) {
  if (scene_items().surfaces.size() > 400) return "";
  int before = undo_count;
  switch (any(walk.rng, 0, 3)) {
    case 0: clipboard_copy(); return "";
    case 1: clipboard_cut(); break;
    case 2: clipboard_paste(); break;
    default: selected_duplicate(); break;
  }
  // Cut, paste and duplicate are judged by the count, so one that found nothing to do is not
  // reported as a step.
  if (undo_count == before) return "";
  return "clipboard";
}
ROUNDTRIP_OP(clipboard_command);

std::string duplicate_in_place(Walk &walk) {
  Scene s = scene_items();
  if (s.surfaces.size() > 400) return "";
  QBObject *o = pick(walk.rng, s.objects);
  if (!o || !object_duplicate_in_place(o)) return "";
  return "duplicate in place";
}
ROUNDTRIP_OP(duplicate_in_place);

std::string delaunay(Walk &walk) {
  if (scene_items().vertices.size() > 600) return "";
  return counted("delaunay", [&] { selected_delaunay(any(walk.rng, 0, 2)); });
}
ROUNDTRIP_OP(delaunay);

// A profile and a path added (steps of their own), then swept.
std::string extrude_along_a_path(Walk &walk) {
  if (qb_get_select_mode() != SELECT_MODE_OBJECT) {
    set_new_select_mode(SELECT_MODE_OBJECT);
    walk.record("mode 1");
  }
  listitem *objects = nullptr;
  // The first round builds the profile, a polygon of 3 vertices, and the second the path, a line
  // of 4. Both are added in a single step.
  for (int k = 0; k < 2; k++) {
    QBObject *o = qb_new_object();
    Surface *sf = new_surface();
    surface_set_type(sf, k ? SURFACE_LINE : SURFACE_POLYGON);
    for (int c = 0; c < 3 + k; c++) {
      Vertex *v = new_vertex_set(coord(walk.rng), coord(walk.rng), coord(walk.rng));
      object_add_vertex(o, v);
      surface_add_vertex(sf, v, 0, 0);
    }
    object_add_surface(o, sf);
    object_calc_normals_force(o);
    list_add_item(&objects, o);
  }
  const bool added = must(add_undoable_world_add_objectlist("add profile and path", objects) == 1, "add profile and path");
  list_free(&objects);
  if (!added) return "";
  // Reported before the sweep is tried: if the sweep fails, the two objects are still in the scene
  // and their step must be known. The sweep takes no arguments, so it depends on the state this
  // step leaves behind.
  walk.record("add profile and path");
  if (!must(extrude_along_path() == 1, "extrude along path")) return "";
  return "extrude along path";
}
ROUNDTRIP_OP(extrude_along_a_path);

std::string reduce_objects(Walk &walk) {
  if (scene_items().surfaces.size() > 400) return "";
  const int keep = any(walk.rng, 0, 3) != 0;  // replacing: rare
  // The preference is global, so it is saved here and restored straight after the command, before
  // any return; otherwise later steps would run with this step's choice.
  const int saved = prefs_reduce_keep_original;
  prefs_reduce_keep_original = keep;
  // One of 0, 25, 50, 75 and 100, so both ends of the range are tried.
  const int percent = any(walk.rng, 0, 4) * 25;
  // Replacing is a whole-world step, after which the count of steps is 1
  // again: the step's name tells whether it was recorded.
  const bool done = !roundtrip::recorded("reduce", [percent] { selected_objects_reduce(percent); }).empty();
  prefs_reduce_keep_original = saved;
  if (!done) return "";
  if (!keep) walk.whole_world();
  return "reduce";
}
ROUNDTRIP_OP(reduce_objects);

// A committed nubble run on what is selected wholly.
std::string nubble_run(Walk &walk) {
  // Each run adds many faces that every later step's snapshot carries:
  // one run on a few surfaces per walk.
  if (walk.tally["nubble runs"] >= 1) return "";
  // The list is needed only for its length and belongs to this function, so it is freed before the
  // check can return.
  listitem *whole = qb_selection_get_whole_surfaces_all();
  const int surfaces = list_count(whole);
  list_free(&whole);
  if (surfaces == 0 || surfaces > 3) return "";
  NubbleWords words;
  words.set(11, "1").set(12, "1").set(18, std::to_string(walk.rng() % 1000));
  words.set(19, walk.rng() % 2 ? "1|0|1|1|0|50" : "1|0|1|0|0|50");  // separate objects or one
  // The pointers come from `words`, which has to stay alive and unchanged until the run is over.
  std::vector<char *> argv = words.argv();
  const int before = undo_count;
  // Each capture must be ended by its matching call before the next return, as the test framework
  // allows only one at a time for each stream.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();  // skipped surfaces are reported
  wynnubble_go((int)argv.size(), argv.data());
  testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  if (undo_count == before) return "";
  // Counted only once a step was recorded, so a run that made nothing does not use up the walk's
  // single turn.
  walk.tally["nubble runs"]++;
  return "nubble";
}
ROUNDTRIP_OP(nubble_run);

}  // namespace
