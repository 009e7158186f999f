// The COLLADA reader's read sequence: the document is parsed whole, its
// libraries are read in a fixed order (asset, images, effects, materials,
// geometries, node libraries, visual scenes), then every visual scene of
// every library is instantiated into a new world and the normals are
// computed. The context is emptied at the end of every read, also when a
// fault of the document ends it: the world and its objects are then freed
// and no world is returned; palette materials and textures made before the
// fault stay.
#include <tinyxml2.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fileio/collada/dae_reader.h"
#include "fileio/io/file_bytes.h"
#include "quib/list.h"
#include "fileio/io/text_format.h"
#include "quib/messages.h"
#include "quib/normals.h"
#include "quib/object.h"

// ---- The context ----

// Formats the line into the read's lines; returns it.
static const std::string &add_line(std::vector<std::string> &lines, const char *format, va_list args) {
  lines.push_back(text_vformat(format, args));
  return lines.back();
}

void dae_read_context::say(const char *format, ...) {
  va_list args;
  va_start(args, format);
  const std::string &line = add_line(lines, format, args);
  va_end(args);
  if (!quiet) std::fputs(line.c_str(), stdout);
}

void dae_read_context::debug(const char *format, ...) {
  va_list args;
  va_start(args, format);
  const std::string &line = add_line(lines, format, args);
  va_end(args);
  if (!quiet) debugf("%s", line.c_str());
}

void dae_read_context::status(const char *format, ...) {
  va_list args;
  va_start(args, format);
  const std::string &line = add_line(lines, format, args);
  va_end(args);
  if (!quiet) display_message("%s", line.c_str());
}

void dae_read_context::set_progress(int percent) {
  progress.push_back(percent);
  if (!quiet) set_progress_bar(percent);
}

void dae_read_context::clear() {
  up_axis.clear();
  images.clear();
  materials.clear();
  effects.clear();
  geometry_libraries.clear();
  node_libraries.clear();
  visual_scene_libraries.clear();
  geometry_index.clear();
  library_node_index.clear();
  depth = 0;
  world_tail_of = nullptr;
  world_tail = nullptr;
}

// ---- The read ----

static void index_library_nodes(dae_read_context &ctx, dae_node_t &node) {
  ctx.library_node_index.emplace(node.id, &node);  // the first of an id stays
  for (dae_node_t &child : node.children) index_library_nodes(ctx, child);
}

static void index_libraries(dae_read_context &ctx) {
  if (!ctx.geometry_libraries.empty())
    for (const dae_geometry_t &g : ctx.geometry_libraries[0]) ctx.geometry_index.emplace(g.id, &g);
  for (std::vector<dae_node_t> &library : ctx.node_libraries)
    for (dae_node_t &top : library) index_library_nodes(ctx, top);
}

// Steps between the parsed document and the finished world; a fault of the
// document throws dae_fault (or the standard out-of-range error it is).
static void read_document(dae_read_context &ctx, tinyxml2::XMLElement *root, QBWorld **world) {
  for (const dae_element *a = root->FirstChildElement("asset"); a; a = a->NextSiblingElement("asset"))
    dae_read_asset(ctx, a);
  ctx.set_progress(10);
  for (const dae_element *l = root->FirstChildElement("library_images"); l;
       l = l->NextSiblingElement("library_images"))
    for (const dae_element *i = l->FirstChildElement("image"); i; i = i->NextSiblingElement("image"))
      dae_read_image(ctx, i);
  ctx.set_progress(15);
  for (dae_element *l = root->FirstChildElement("library_effects"); l; l = l->NextSiblingElement("library_effects"))
    dae_build_effect_materials(ctx, l);
  for (const dae_element *l = root->FirstChildElement("library_materials"); l;
       l = l->NextSiblingElement("library_materials"))
    for (const dae_element *m = l->FirstChildElement("material"); m; m = m->NextSiblingElement("material"))
      dae_read_material(ctx, m);
  ctx.set_progress(15);
  for (const dae_element *l = root->FirstChildElement("library_geometries"); l;
       l = l->NextSiblingElement("library_geometries")) {
    ctx.geometry_libraries.emplace_back();
    for (const dae_element *g = l->FirstChildElement("geometry"); g; g = g->NextSiblingElement("geometry"))
      ctx.geometry_libraries.back().push_back(dae_read_geometry(g));
  }
  ctx.set_progress(20);
  for (const dae_element *l = root->FirstChildElement("library_nodes"); l; l = l->NextSiblingElement("library_nodes")) {
    ctx.node_libraries.emplace_back();
    dae_read_nodes(ctx, l, &ctx.node_libraries.back());
  }
  ctx.set_progress(30);
  for (const dae_element *l = root->FirstChildElement("library_visual_scenes"); l;
       l = l->NextSiblingElement("library_visual_scenes"))
    ctx.visual_scene_libraries.push_back(dae_read_visual_scenes(ctx, l));
  ctx.set_progress(40);
  // The scene's instance_visual_scene selects nothing: every visual scene
  // of every library is used.
  ctx.set_progress(50);
  index_libraries(ctx);

  *world = qb_new_world();
  ctx.status("parsing scene");
  for (std::vector<std::vector<dae_node_t>> &library : ctx.visual_scene_libraries) {
    int n = (int)library.size();
    for (int j = 0; j < n; j++) {
      ctx.set_progress(50 + 40 / (n + 1 + j));
      for (dae_node_t &top : library[(size_t)j]) dae_instantiate_node(ctx, &top, nullptr, *world);
    }
  }
  ctx.set_progress(90);
}

static QBWorld *fail(dae_read_context &ctx, const std::string &why) {
  ctx.clear();
  ctx.fault = why;
  ctx.status("failed to load file %s: %s", ctx.model_file.c_str(), why.c_str());
  ctx.set_progress(0);
  return nullptr;
}

QBWorld *dae_read_text(dae_read_context &ctx, const char *text, size_t size) {
  ctx.clear();
  ctx.fault.clear();
  ctx.cut_short = false;
  // What one read may build: generous for any document that instances its
  // content a few hundred times, bounded for one that multiplies it.
  ctx.nodes_left = std::max<int64_t>(ctx.min_node_budget, 4 * (int64_t)size);
  ctx.corners_left = std::max<int64_t>(ctx.min_corner_budget, 256 * (int64_t)size);

  tinyxml2::XMLDocument doc(true, tinyxml2::COLLAPSE_WHITESPACE);
  if (size == 0 || doc.Parse(text, size) != tinyxml2::XML_SUCCESS)
    return fail(ctx, size == 0 ? std::string("the file is empty")
                               : std::string("it is not well-formed XML (") + doc.ErrorStr() + ")");
  ctx.set_progress(5);
  tinyxml2::XMLElement *root = doc.FirstChildElement("COLLADA");
  if (!root) return fail(ctx, "it has no COLLADA root element");
  ctx.set_progress(8);

  QBWorld *world = nullptr;
  try {
    read_document(ctx, root, &world);
  } catch (const std::out_of_range &fault) {
    if (world) object_free(world);
    return fail(ctx, fault.what());
  }
  ctx.clear();
  if (ctx.cut_short) ctx.status("parsing scene: instances beyond what one read builds were left out");
  object_calc_normals(world);
  ctx.set_progress(0);
  return world;
}

QBWorld *dae_read_file(dae_read_context &ctx, const char *file_name) {
  ctx.model_file = file_name ? file_name : "";
  std::vector<unsigned char> bytes;
  errno = 0;
  if (!file_name || !read_whole_file(file_name, &bytes))
    return fail(ctx, std::string("it cannot be read (") + (errno ? std::strerror(errno) : "no such file") + ")");
  return dae_read_text(ctx, (const char *)bytes.data(), bytes.size());
}

QBWorld *dae_read_file(const char *file_name) {
  dae_read_context ctx;
  return dae_read_file(ctx, file_name);
}

QBObject *dae_import(const char *file_name) { return dae_read_file(file_name); }
