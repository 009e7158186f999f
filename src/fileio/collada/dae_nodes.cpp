// The COLLADA reader's nodes: node libraries and visual scenes are read into
// node records with their local matrices; at the end of a read every visual
// scene is instantiated. The hierarchy is not kept: every object built for
// any node becomes a direct child of the world, named after its node, with
// the node's full transform (and, for top nodes, the document's up-axis
// turn) applied to its vertex positions.
//
// instance_node may name any library node, so instancing can cycle, chain
// or multiply: a node already being instantiated is not instantiated again
// inside itself, instances nest at most DAE_MAX_INSTANCE_DEPTH deep, and a
// read stops instancing once it has built more nodes or corners than its
// budget (counted from the document's size) allows.
#include <tinyxml2.h>

#include <cstring>
#include <string>

#include "fileio/collada/dae_reader.h"
#include "quib/hierarchy.h"
#include "quib/object.h"
#include "quib/vertex.h"

// ---- Reading ----

// Applies one transform element to the matrix; other elements leave it.
static void apply_transform(dae_read_context &ctx, const dae_node_t &node, const dae_element *element,
                            float *m) {
  static const struct {
    const char *name;
    size_t numbers;
  } transforms[] = {{"rotate", 4}, {"translate", 3}, {"scale", 3}, {"lookat", 9}, {"matrix", 16}};
  const char *name = element->Name();
  for (const auto &t : transforms) {
    if (std::strcmp(name, t.name) != 0) continue;
    std::vector<float> v;
    dae_split_floats(element->GetText(), &v);
    if (v.size() < t.numbers) {
      ctx.say("node '%s': a %s of %zu numbers (it takes %zu) is left out\n", node.id.c_str(), name, v.size(),
              t.numbers);
      return;
    }
    if (t.name[0] == 'r')
      dae_matrix_rotate(m, v[3], v[0], v[1], v[2]);
    else if (t.name[0] == 't')
      dae_matrix_translate(m, v[0], v[1], v[2]);
    else if (t.name[0] == 's')
      dae_matrix_scale(m, v[0], v[1], v[2]);
    else if (t.name[0] == 'l')
      dae_matrix_lookat(m, v.data());
    else
      dae_matrix_multiply_rows(m, v.data());
    return;
  }
}

std::vector<std::vector<dae_instance_material_t>> dae_read_bind_material(const dae_element *bind_material) {
  std::vector<std::vector<dae_instance_material_t>> lists;
  for (const dae_element *t = bind_material->FirstChildElement("technique_common"); t;
       t = t->NextSiblingElement("technique_common")) {
    lists.emplace_back();
    for (const dae_element *i = t->FirstChildElement("instance_material"); i;
         i = i->NextSiblingElement("instance_material"))
      lists.back().push_back({dae_attribute(i, "symbol"), dae_attribute(i, "target")});
  }
  return lists;
}

dae_instance_geometry_t dae_read_instance_geometry(const dae_element *instance) {
  dae_instance_geometry_t g;
  dae_attribute(instance, "url", &g.url);
  for (const dae_element *b = instance->FirstChildElement("bind_material"); b;
       b = b->NextSiblingElement("bind_material"))
    g.bind_materials.push_back(dae_read_bind_material(b));
  return g;
}

dae_node_t dae_read_node(dae_read_context &ctx, const dae_element *element) {
  dae_node_t node;
  dae_attribute(element, "id", &node.id);
  dae_attribute(element, "name", &node.name);
  matrix4_set_identity(node.local);
  matrix4_set_identity(node.world);
  for (const dae_element *c = element->FirstChildElement(); c; c = c->NextSiblingElement())
    apply_transform(ctx, node, c, node.local);
  for (const dae_element *i = element->FirstChildElement("instance_geometry"); i;
       i = i->NextSiblingElement("instance_geometry"))
    node.geometries.push_back(dae_read_instance_geometry(i));
  for (const dae_element *i = element->FirstChildElement("instance_node"); i;
       i = i->NextSiblingElement("instance_node"))
    node.node_urls.push_back(dae_attribute(i, "url"));
  dae_read_nodes(ctx, element, &node.children);
  return node;
}

void dae_read_nodes(dae_read_context &ctx, const dae_element *element, std::vector<dae_node_t> *out) {
  for (const dae_element *n = element->FirstChildElement("node"); n; n = n->NextSiblingElement("node"))
    out->push_back(dae_read_node(ctx, n));
}

std::vector<std::vector<dae_node_t>> dae_read_visual_scenes(dae_read_context &ctx, const dae_element *library) {
  std::vector<std::vector<dae_node_t>> scenes;
  for (const dae_element *s = library->FirstChildElement("visual_scene"); s;
       s = s->NextSiblingElement("visual_scene")) {
    scenes.emplace_back();
    dae_read_nodes(ctx, s, &scenes.back());
  }
  return scenes;
}

// ---- Finding library nodes ----

static dae_node_t *find_node(dae_node_t &node, const std::string &id) {
  if (node.id == id) return &node;
  for (dae_node_t &child : node.children)
    if (dae_node_t *found = find_node(child, id)) return found;
  return nullptr;
}

dae_node_t *dae_find_library_node(dae_read_context &ctx, const std::string &id) {
  if (!ctx.library_node_index.empty()) {
    auto n = ctx.library_node_index.find(id);
    return n == ctx.library_node_index.end() ? nullptr : n->second;
  }
  for (std::vector<dae_node_t> &library : ctx.node_libraries)
    for (dae_node_t &top : library)
      if (dae_node_t *found = find_node(top, id)) return found;
  return nullptr;
}

// ---- Instantiating ----

// Marks the node as being instantiated, and counts the depth, however the
// instantiation ends.
struct Instancing {
  dae_read_context &ctx;
  dae_node_t *node;
  Instancing(dae_read_context &c, dae_node_t *n) : ctx(c), node(n) {
    node->instancing = true;
    ctx.depth++;
  }
  ~Instancing() {
    node->instancing = false;
    ctx.depth--;
  }
};

static void cut_short(dae_read_context &ctx) {
  if (ctx.cut_short) return;
  ctx.cut_short = true;
  ctx.say("the document instances its nodes and geometry beyond what one read builds; the rest of its instances "
          "are left out\n");
}

static int64_t corners_of(QBObject *object) {
  int64_t n = 0;
  for (listitem *l = qb_object_get_surfacelist(object); l; l = l->next) n += ((Surface *)l->data)->numvert;
  return n;
}

static void instantiate_geometry(dae_read_context &ctx, const dae_node_t &node,
                                 const dae_instance_geometry_t &instance, QBWorld *world) {
  dae_binding_table binding;
  if (!instance.bind_materials.empty() && !instance.bind_materials[0].empty())
    for (const dae_instance_material_t &m : instance.bind_materials[0][0]) binding[m.symbol] = m.target;
  std::string id = dae_url_id(instance.url, "an instance_geometry");
  const dae_geometry_t *geometry = dae_find_geometry(ctx, id);
  if (geometry && !geometry->meshes.empty() && dae_mesh_corner_bound(geometry->meshes[0]) > ctx.corners_left) {
    cut_short(ctx);
    return;
  }
  std::vector<QBObject *> objects = dae_build_geometry(ctx, id, binding);
  for (QBObject *o : objects) {
    qb_object_set_name(o, node.name.c_str());
    for (listitem *l = qb_object_get_vertexlist(o); l; l = l->next) dae_transform_point(node.world, (Vertex *)l->data);
    ctx.corners_left -= corners_of(o);
    if (ctx.world_tail_of != world) ctx.world_tail = nullptr;
    ctx.world_tail = object_add_child_fast(world, o, ctx.world_tail);
    ctx.world_tail_of = world;
  }
}

void dae_instantiate_node(dae_read_context &ctx, dae_node_t *node, const dae_node_t *parent, QBWorld *world) {
  if (ctx.nodes_left <= 0) {
    cut_short(ctx);
    return;
  }
  ctx.nodes_left--;
  float start[16];
  if (parent)
    matrix4_copy(start, parent->world);
  else
    dae_up_axis_matrix(ctx.up_axis, start);
  matrix4_multiply(node->world, start, node->local);
  Instancing mark(ctx, node);

  for (const dae_instance_geometry_t &instance : node->geometries) instantiate_geometry(ctx, *node, instance, world);
  for (const std::string &url : node->node_urls) {
    std::string id = dae_url_id(url, "an instance_node");
    dae_node_t *library_node = dae_find_library_node(ctx, id);
    if (!library_node)
      ctx.debug("failed to find node in library (%s)\n", id.c_str());
    else if (library_node->instancing)
      ctx.say("node '%s' is instanced inside itself; that instance is left out\n", id.c_str());
    else if (ctx.depth >= DAE_MAX_INSTANCE_DEPTH)
      ctx.say("node '%s' is instanced %zu levels deep; that instance is left out\n", id.c_str(), ctx.depth);
    else
      dae_instantiate_node(ctx, library_node, node, world);
  }
  for (dae_node_t &child : node->children) dae_instantiate_node(ctx, &child, node, world);
}
