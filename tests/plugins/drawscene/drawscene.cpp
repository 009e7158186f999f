// Scene set-up for the drawing tests, built against the exported interface
// alone: boxes and quads with given materials, hiding, textures on objects,
// moving an object's vertices, the render callbacks a plug-in can set, and
// a count of the render-object callback's calls.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "quib.h"

static int render_calls = 0;
static int skip_drawing = 0;

static QBObject *finish_object(QBObject *o, int col) {
  object_set_col_index(o, col);
  object_calc_normals_force(o);
  object_add_child(qb_get_world(), o);
  command_result_append_address(o);
  redraw_all();
  return o;
}

// A box of sizes sx, sy, sz centred at (x, y, z), in palette colour col.
static void command_box(int argc, char **argv) {
  if (argc != 8) {
    command_result_append_string("usage: drawscene_box x y z sx sy sz col");
    return;
  }
  float v[6];
  for (int i = 0; i < 6; i++) v[i] = (float)atof(argv[i + 1]);
  QBObject *o = qb_new_object();
  object_add_cube_view(o, v[3], v[4], v[5]);
  Point3 at = {v[0], v[1], v[2]};
  o->translate(&at);
  finish_object(o, atoi(argv[7]));
}

// A quad in the plane z from (x0, y0) to (x1, y1), corners counter-clockwise
// seen from +z, texture coordinates 0..1, in palette colour col.
static void command_quad(int argc, char **argv) {
  if (argc != 7) {
    command_result_append_string("usage: drawscene_quad x0 y0 x1 y1 z col");
    return;
  }
  const float x0 = (float)atof(argv[1]), y0 = (float)atof(argv[2]);
  const float x1 = (float)atof(argv[3]), y1 = (float)atof(argv[4]);
  const float z = (float)atof(argv[5]);
  QBObject *o = qb_new_object();
  Vertex *a = new_vertex_set(x0, y0, z);
  Vertex *b = new_vertex_set(x1, y0, z);
  Vertex *c = new_vertex_set(x1, y1, z);
  Vertex *d = new_vertex_set(x0, y1, z);
  for (Vertex *v : {a, b, c, d}) object_add_vertex(o, v);
  Surface *s = new_surface();
  surface_add_vertex(s, a, 0, 0);
  surface_add_vertex(s, b, 1, 0);
  surface_add_vertex(s, c, 1, 1);
  surface_add_vertex(s, d, 0, 1);
  object_add_surface(o, s);
  finish_object(o, atoi(argv[6]));
}

static void command_hide(QBObject *o) {
  object_set_visible(o, 0);
  redraw_all();
}

static void command_set_texture(QBObject *o, int id) {
  object_texture_set(o, id);
  redraw_all();
}

// Moves every vertex of the object by (dx, dy, dz) and refreshes it, as an
// edit does.
static void command_move(int argc, char **argv) {
  QBObject *o = argc == 5 ? (QBObject *)(intptr_t)strtoll(argv[1], nullptr, 10) : nullptr;
  if (!o || !qb_entity_exists(o)) {
    command_result_append_string("usage: drawscene_move <object> dx dy dz");
    return;
  }
  Point3 d = {(float)atof(argv[2]), (float)atof(argv[3]), (float)atof(argv[4])};
  for (listitem *l = o->geom.vertexlist; l; l = l->next) qb_vertex_translate((Vertex *)l->data, &d);
  qb_object_refresh(o);
  redraw_all();
}

static int render_object(render_object_t *) {
  render_calls++;
  return skip_drawing ? 0 : 1;
}

// 1: the render-object callback skips every object; 0: it draws them; -1:
// no callback.
static void command_skip(int mode) {
  skip_drawing = mode == 1;
  qb_set_render_object_callback(mode < 0 ? nullptr : render_object);
  render_calls = 0;
  redraw_all();
}

// The inverted cross at the 3D cursor in every orthographic view.
static void command_xor_cursor(void) { xor_cursor_all(); }

static void command_render_calls(void) { command_result_append_int(render_calls); }

int QUIBPluginInit(plugin_init_info_t *) {
  qb_add_command_full("drawscene_box", QB_COMMAND_FUNC(command_box), 0, "argv",
                      "x y z sx sy sz col", "a box in a palette colour");
  qb_add_command_full("drawscene_quad", QB_COMMAND_FUNC(command_quad), 0, "argv",
                      "x0 y0 x1 y1 z col", "a textured-ready quad");
  qb_add_command_full("drawscene_hide", QB_COMMAND_FUNC(command_hide), 1, "p", "<object>",
                      "hide the object");
  qb_add_command_full("drawscene_set_texture", QB_COMMAND_FUNC(command_set_texture), 2, "pd",
                      "<object> <texture id>", "texture on the object");
  qb_add_command_full("drawscene_move", QB_COMMAND_FUNC(command_move), 0, "argv",
                      "<object> dx dy dz", "move the object's vertices");
  qb_add_command_full("drawscene_skip", QB_COMMAND_FUNC(command_skip), 1, "d", "<mode>",
                      "render-object callback: 1 skip all, 0 draw, -1 none");
  qb_add_command_full("drawscene_render_calls", QB_COMMAND_FUNC(command_render_calls), 0,
                      nullptr, nullptr, "calls of the render-object callback since drawscene_skip");
  qb_add_command_full("drawscene_xor_cursor", QB_COMMAND_FUNC(command_xor_cursor), 0, nullptr,
                      nullptr, "inverted cross at the 3D cursor");
  return 0;
}

int QUIBPluginExit(void) { return 0; }
