// The test plug-in: built against the exported interface alone, it uses a
// spread of it (commands with templates, the result text, lists, messages,
// preferences, menu entries, an undoable step, its own Tcl script, and the
// scene model: building an object, adding it to the world as an undo step,
// editing and freeing geometry records, queries of objects, edges, meshes
// and the selection) so that the end-to-end tests see the interface work
// from a real plug-in. The host loads it with every symbol bound at once, so
// a function missing from the program, or declared differently from its
// definition, stops the load.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "quib.h"

static int init_calls = 0;
static std::string init_texts;
static int counter = 0;

// ---------------------------------------------------------------- undo

// Adds an amount to the counter; undo takes it off again.
class BumpStep : public Undoable {
  int amount;

 public:
  explicit BumpStep(int a) : amount(a) {
    if (a == 0) abort();  // nothing to record
  }
  void execute() override { counter += amount; }
  void undo() override { counter -= amount; }
};

// ---------------------------------------------------------------- commands

static void command_bump(int amount) {
  add_undoable("testplug bump", new BumpStep(amount));
  command_result_append_int(counter);
}

static void command_counter(void) { command_result_append_int(counter); }

static void command_init_info(void) { command_result_append_string(init_texts.c_str()); }

static void command_init_calls(void) { command_result_append_int(init_calls); }

// The words after the command name in reverse order, with their count, put
// through the host's lists.
static void command_reverse(int argc, char **argv) {
  listitem *words = nullptr;
  for (int i = 1; i < argc; i++) {
    char *copy = nullptr;
    string_set_value(&copy, argv[i]);
    list_add_item(&words, copy);
  }
  list_reverse(&words);
  command_result_append_int(list_count(words));
  for (listitem *n = words; n; n = n->next) {
    command_result_append_string(" ");
    command_result_append_string((const char *)n->data);
  }
  list_free_all(&words);
}

// The undo depth by name and through its variable, and the plug-in's own
// preference.
static void command_prefs(void) {
  command_result_appendf("%d %d %d", qb_prefs_get_int("undo_levels2"), prefs_undo_levels2,
                         qb_prefs_get_int("testplug_step"));
}

static void command_say(char *text) {
  display_message("testplug: %s", text);
  message_dialog("testplug says %s", text);
}

static void command_plain(void) { command_result_append_string("plain"); }

// ---------------------------------------------------------------- scene

// A square pyramid of side 2 and height 1 on y = 0: four triangles with
// texture coordinates and a quad base, every surface in one palette
// material of colour (0.25, 0.5, 0.75). Added to the world as one undo step
// "testplug pyramid"; the result is the new object's handle.
static void command_pyramid(char *name) {
  QBObject *o = qb_new_object();
  qb_object_set_name(o, name);
  Point3 base[4] = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
  Vertex *v[4];
  for (int i = 0; i < 4; i++) v[i] = object_add_new_vertex(o, &base[i]);
  Vertex *apex = new_vertex_set(0, 1, 0);
  object_add_vertex(o, apex);
  // The same position again gives back the vertex that is there.
  Point3 again = {1, 0, 1};
  if (object_add_new_vertex_reuse(o, &again) != v[2]) command_result_append_string("reuse failed ");

  material_template_t t;
  qb_material_template_init(&t);
  t.rgb[0] = 0.25f;
  t.rgb[1] = 0.5f;
  t.rgb[2] = 0.75f;
  int col = qb_palette_get_new_material_index(&t);

  for (int i = 0; i < 4; i++) {
    Surface *s = new_surface();
    surface_add_vertex(s, v[i], 0, 0);
    surface_add_vertex(s, v[(i + 1) % 4], 1, 0);
    surface_add_vertex(s, apex, 0.5f, 1);
    surface_set_col(s, col);
    object_add_surface(o, s);
  }
  Surface *bottom = new_surface();
  surface_add_quad_refs(bottom, v[3], v[2], v[1], v[0]);
  surface_set_col(bottom, col);
  surface_set_shading(bottom, 0);
  object_add_surface(o, bottom);
  object_calculate_centre(o);
  object_calc_normals(o);

  add_undoable_world_add_object("testplug pyramid", o);
  command_result_append_address(o);
}

// A grid of n x n quads built, edited and partly freed with the record
// functions, myalloc/myfree and the free functions, then added to the world
// as one undo step "testplug grid". The result names the new object, a
// vertex and a surface that were freed on the way, a vertex still live, and
// the counts the object ends with.
static void command_grid(int n) {
  if (n < 2 || n > 1000) {
    command_result_append_string("size out of range");
    return;
  }
  QBObject *o = qb_new_object();
  qb_object_set_name(o, "grid");
  Vertex **row = (Vertex **)myalloc((int)sizeof(Vertex *) * (n + 1) * (n + 1));
  for (int j = 0; j <= n; j++)
    for (int i = 0; i <= n; i++) {
      Point3 p = {(float)i, 0, (float)j};
      row[j * (n + 1) + i] = object_add_new_vertex(o, &p);
    }
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++) {
      Surface *s = new_surface();
      Vertex **a = row + j * (n + 1) + i;
      surface_add_quad_refs(s, a[n + 1], a[n + 2], a[1], a[0]);
      object_add_surface(o, s);
    }
  Vertex *kept = row[0];
  myfree(row);

  // Edits: the first surface goes (freed), the second loses a corner
  // (unlinked, then freed with myfree), the third's corners are taken as a
  // list and given back as copies; a loose vertex is added and freed.
  Surface *first = (Surface *)list_get_item(o->geom.surfacelist, 0);
  object_remove_surface(o, first);
  surface_free(first);
  Surface *second = (Surface *)list_get_item(o->geom.surfacelist, 0);
  SVertex *corner = (SVertex *)list_get_item(second->svlist, 3);
  surface_remove_svertex(second, corner);
  myfree(corner);
  Surface *third = (Surface *)list_get_item(o->geom.surfacelist, 1);
  listitem *corners = qb_surface_remove_svlist(third);
  listitem *copies = qb_surface_clone_svlist(&corners);
  list_free_all(&corners);
  qb_surface_replace_svlist(third, copies);
  Point3 away = {-5, 0, -5};
  Vertex *loose = object_add_new_vertex(o, &away);
  object_remove_vertex(o, loose);
  vertex_free(loose);

  object_calculate_centre(o);
  object_calc_normals(o);
  add_undoable_world_add_object("testplug grid", o);
  command_result_append_string("object ");
  command_result_append_address(o);
  command_result_append_string(" freed_vertex ");
  command_result_append_address(loose);
  command_result_append_string(" freed_surface ");
  command_result_append_address(first);
  command_result_append_string(" live_vertex ");
  command_result_append_address(kept);
  command_result_appendf(" vertices %d surfaces %d second_corners %d third_corners %d", o->geom.numvert, o->geom.numsurface,
                         second->numvert, third->numvert);
}

// "live" for a handle the program accepts (a freed one never reaches here).
static void command_live(void *handle) {
  (void)handle;
  command_result_append_string("live");
}

static int by_height(void *a, void *b) {
  float d = static_cast<Vertex *>(a)->y - static_cast<Vertex *>(b)->y;
  return d > 0 ? 1 : 0;
}

// Reads an object through the interface; the answer is a Tcl list of keys
// and values. An object that is not in the scene gives nothing.
static void command_describe(QBObject *o) {
  if (!object_exists(o) || qb_object_get_type(o) != 0) return;
  int nv = 0, ns = 0, nc = 0;
  listitem *verts = nullptr, *surfs = nullptr, *kids = nullptr;
  qb_object_get_contents(o, &nv, &ns, &nc, &verts, &surfs, &kids);

  listitem *edges = qb_object_get_edges(o);
  int nedges = list_count(edges);
  qb_edgelist_free(&edges);

  // Lists over the scene's own lists: a sorted copy, its union with the
  // vertices of the first surface, positions and arrays.
  listitem *copy = list_clone(verts);
  list_sort(copy, by_height);
  Vertex *top = static_cast<Vertex *>(list_get_item(copy, list_count(copy) - 1));
  listitem *first_corners = nullptr;
  Surface *first = static_cast<Surface *>(list_get_item(surfs, 0));
  for (int i = 0; i < first->numvert; i++) list_add_item(&first_corners, surface_get_vertex(first, i));
  listitem *shared = list_union(copy, first_corners);
  void **array = list_create_array(verts, nv);
  int array_ok = nv > 0 && array[nv - 1] == list_end(verts)->data;
  myfree(array);
  listitem *around_top = surfaces_of_vertex(top);

  listitem *materials = nullptr;
  qb_object_collect_materials(o, &materials);
  int col = materials ? (int)(long)materials->data : -1;

  SVertex *apex_corner = surface_get_svertex(first, top);
  listitem *triangles = qb_object_get_triangle_surfaces(o);
  QBMesh_t *mesh = qb_object_to_mesh(o);

  command_result_appendf("name %s vertices %d surfaces %d children %d edges %d closed %d", qb_object_get_name(o), nv,
                         ns, nc, nedges, qb_object_is_closed(o));
  command_result_appendf(" top %g around_top %d shared %d array %d", top->y, list_count(around_top),
                         list_count(shared), array_ok);
  command_result_appendf(" materials %d colour %s apex_uv {%g %g} triangles %d mesh_edges %d",
                         list_count(materials), col >= 0 ? index_to_string(col) : "none",
                         apex_corner ? apex_corner->u : -1.0f, apex_corner ? apex_corner->v : -1.0f,
                         list_count(triangles), mesh ? mesh->num_edges : 0);

  if (mesh) qb_mesh_free(mesh);
  qb_surfacelist_free(&triangles);
  list_free(&materials);
  list_free(&around_top);
  list_free(&shared);
  list_free(&first_corners);
  list_free(&copy);
}

static int selection_calls = 0;
static std::string selection_reason;

static void on_selection_changed(const char *reason, void *userdata) {
  selection_calls++;
  selection_reason = reason ? reason : "";
  (void)userdata;
}

// The selection as a plug-in sees it: a snapshot's mode and items, the
// selected objects and the outline edges, and what the callback heard.
static void command_selection(void) {
  QBSelection *snap = qb_selection_get_snapshot();
  listitem *objects = qb_selection_get_objects();
  listitem *outline = qb_selection_get_edges_external();
  QBObject *first = objects ? static_cast<QBObject *>(objects->data) : nullptr;
  command_result_appendf("mode %d items %d objects %d first {%s} outline %d calls %d", snap->select_mode,
                         list_count(snap->items), list_count(objects),
                         first && qb_object_get_name(first) ? qb_object_get_name(first) : "", list_count(outline),
                         selection_calls);
  qb_edgelist_free(&outline);
  list_free(&objects);
  qb_selection_free(snap);
}

static void command_version(void) { command_result_append_string(qb_get_version_string()); }

// A plug-in writer on the program's save path: "1" when written, else the
// reason.
static void command_save(char *name, char *text) {
  qb_save_t *save = qb_save_open(name);
  if (save) std::fputs(text, qb_save_stream(save));
  if (save && qb_save_commit(save)) command_result_append_string("1");
  else command_result_append_string(qb_save_error());
}

// ---------------------------------------------------------------- file formats

// Adds what a reader gave to the world as one undo step (a world's
// children, else the object); the result is the number of objects added,
// or "none" when the reader gave nothing.
static void adopt(const char *step, QBObject *top) {
  if (!top) {
    command_result_append_string("none");
    return;
  }
  if (qb_object_get_type(top) != 999) {
    add_undoable_world_add_object(step, top);
    command_result_append_int(1);
    return;
  }
  listitem *kids = list_clone(top->children);
  for (listitem *k = kids; k; k = k->next) object_remove_child_nocleanup(top, (QBObject *)k->data);
  object_delete(top);
  int n = list_count(kids);
  if (n) add_undoable_world_add_objectlist(step, kids);
  list_free(&kids);
  command_result_append_int(n);
}

static void command_import_lightwave(char *file) { adopt("testplug import", qb_import_lightwave(file)); }
static void command_load_lightwave_object(char *file) { adopt("testplug import", load_lightwave_object(file)); }
static void command_import_dxf(char *file) { adopt("testplug import", qb_import_dxf(file)); }
static void command_load_dxf_file(char *file) { adopt("testplug import", load_dxf_file(file)); }
static void command_import_3ds(char *file) { adopt("testplug import", qb_import_3ds(file)); }
static void command_load_3ds_file(char *file) { command_result_append_int(load_3ds_file(file)); }
static void command_write_3ds(char *file) { command_result_append_int(write_3ds(file, (QBObject *)qb_get_world())); }

// ---------------------------------------------------------------- entry points

static void log_line(const std::string &line) {
  const char *log = std::getenv("QUIB_TEST_PLUGIN_LOG");
  if (!log || !*log) return;
  if (FILE *f = std::fopen(log, "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

int QUIBPluginInit(plugin_init_info_t *info) {
  if (qb_get_version_number() < 8.5) return -1;
  init_calls++;
  log_line("init testplug");
  if (init_calls > 1) return 0;  // registered already
  init_texts = std::string(info->filename) + "\n" + info->folder + "\n" + info->fullpath;

  qb_add_command_full("testplug_bump", QB_COMMAND_FUNC(command_bump), 1, "d", "<int amount>",
                      "add to the test counter (undoable)");
  qb_add_command_full("testplug_counter", QB_COMMAND_FUNC(command_counter), 0, nullptr, nullptr,
                      "the test counter");
  qb_add_command_full("testplug_init_info", QB_COMMAND_FUNC(command_init_info), 0, nullptr,
                      nullptr, "the texts Init received, one a line");
  qb_add_command_full("testplug_init_calls", QB_COMMAND_FUNC(command_init_calls), 0, nullptr,
                      nullptr, "how often Init ran");
  qb_add_command_full("testplug_reverse", QB_COMMAND_FUNC(command_reverse), 0, "argv",
                      "<word> ...", "the words reversed, after their count");
  qb_add_command_full("testplug_prefs", QB_COMMAND_FUNC(command_prefs), 0, nullptr, nullptr,
                      "undo depth twice, and the plug-in's own preference");
  int step = 1;
  qb_create_and_link_pref("testplug_step", PREF_INT, &step);
  qb_add_command_full("testplug_say", QB_COMMAND_FUNC(command_say), 1, "s", "<text>",
                      "status line and message box");
  qb_add_command("testplug_plain", QB_COMMAND_FUNC(command_plain));
  qb_add_command_full("testplug_pyramid", QB_COMMAND_FUNC(command_pyramid), 1, "s", "<name>",
                      "add a pyramid to the world (undoable); returns its handle");
  qb_add_command_full("testplug_grid", QB_COMMAND_FUNC(command_grid), 1, "d", "<int quads a side>",
                      "build, edit and add a grid of quads (undoable); returns handles and counts");
  qb_add_command_full("testplug_live", QB_COMMAND_FUNC(command_live), 1, "p", "<handle>",
                      "live when the program accepts the handle");
  qb_add_command_full("testplug_describe", QB_COMMAND_FUNC(command_describe), 1, "p", "<object>",
                      "what the interface tells of a polygon object");
  qb_add_command_full("testplug_selection", QB_COMMAND_FUNC(command_selection), 0, nullptr, nullptr,
                      "the selection seen through a snapshot, queries and the callback");
  qb_add_command_full("testplug_version", QB_COMMAND_FUNC(command_version), 0, nullptr, nullptr,
                      "the host's version text");
  qb_add_command_full("testplug_save", QB_COMMAND_FUNC(command_save), 2, "ss", "<file> <text>",
                      "write a file through the program's save path");
  struct {
    const char *name;
    void (*handler)(char *);
    const char *description;
  } formats[] = {
      {"testplug_import_lightwave", command_import_lightwave, "qb_import_lightwave, added to the world"},
      {"testplug_load_lightwave_object", command_load_lightwave_object, "load_lightwave_object, added to the world"},
      {"testplug_import_dxf", command_import_dxf, "qb_import_dxf, added to the world"},
      {"testplug_load_dxf_file", command_load_dxf_file, "load_dxf_file, added to the world"},
      {"testplug_import_3ds", command_import_3ds, "qb_import_3ds, added to the world"},
      {"testplug_load_3ds_file", command_load_3ds_file, "load_3ds_file (1 in every case)"},
      {"testplug_write_3ds", command_write_3ds, "write_3ds of the world (1 when written)"},
  };
  for (const auto &f : formats)
    qb_add_command_full(f.name, QB_COMMAND_FUNC(f.handler), 1, "s", "<file>", f.description);
  qb_add_selection_changed_callback(on_selection_changed, nullptr);

  std::string script = std::string(info->folder) + "/testplug.tcl";
  tcl_eval_file(script.c_str());

  qb_add_tools_menu_item("Bump \"counter\" [$one]", "quib testplug_bump 1",
                         "Adds one to the test counter");
  qb_add_object_menu_item("Testplug object", "quib testplug_bump 10", "object help");
  qb_add_surface_menu_item("Testplug surface", "quib testplug_bump 100", "");
  qb_add_vertex_menu_item("Testplug vertex", "quib testplug_bump 1000", "vertex help");
  qb_add_uvtools_menu_item("Testplug uv", "quib testplug_bump 10000", "uv help");
  qb_add_export_menu_item("Testplug export ( .tp )...", "testplug_dialog export");
  qb_add_menu_item(".mbar.plugins.menu", "Testplug dialog...", "testplug_dialog plugins");
  return 0;
}

int QUIBPluginExit(void) {
  // Tcl is still there when the program ends.
  log_line(std::string("exit testplug tcl ") + tcl_command("info patchlevel"));
  return 0;
}

const char *QUIBPluginAbout(void) { return "testplug 1.0 - plug-in host test"; }

const char *QUIBPluginInfo(void) {
  return "Keeps a counter that the command testplug_bump changes as one undo step.\n"
         "Menu entries in Tools, Object, Surface, Vertex, UV and Export bump it.";
}
