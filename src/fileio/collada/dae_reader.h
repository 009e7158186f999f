// The program's own reader of COLLADA documents (XML, ".dae"; the element
// set of COLLADA 1.4 whatever version the document names). It turns one
// document into a new world of polygon objects, palette materials made from
// the document's effects and textures loaded from its images.
//
// Stages, each in its own file:
//   dae_read.cpp       the read sequence and its entries, the context's life;
//   dae_xml.cpp        element access and the number lists of element texts;
//   dae_materials.cpp  images and textures, effects, palette materials, the
//                      material library and the binding of material symbols;
//   dae_geometry.cpp   geometries, their sources, inputs and primitives, and
//                      the polygon objects built from them;
//   dae_nodes.cpp      nodes and their transforms, visual scenes, and the
//                      instantiation of nodes into the world;
//   dae_matrix.cpp     the node transforms as 4x4 matrices (the products the
//                      fixed-function GL matrix calls would form).
//
// The document is parsed into a DOM first and read into the plain records
// below; scene content is built only at the end, when the visual scenes are
// instantiated. Palette materials and textures are made as the effects and
// images are read and stay when the read fails later; the world and every
// object of a failed read are freed. No registration binds the reader: it is
// reached through dae_import (the shape of an importer function).
#ifndef QUIB_FILEIO_DAE_READER_H
#define QUIB_FILEIO_DAE_READER_H

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "quib/vector.h"

namespace tinyxml2 {
class XMLElement;
}
class QBMaterial;
class QBObject;
class QBWorld;

using dae_element = tinyxml2::XMLElement;

// ---- Records of images, effects and materials ----

struct dae_image_t {
  std::string id;
  std::vector<std::string> init_from;
};

struct dae_material_t {
  std::string id;
  std::vector<std::string> effect_urls;  // "url" of each instance_effect
};

struct dae_colour_t {
  std::vector<float> numbers;  // of its first "color"; empty without one
};

struct dae_shader_t {
  std::vector<dae_colour_t> diffuse, ambient, specular;
};

struct dae_technique_t {
  std::vector<dae_shader_t> blinn, phong, lambert;
};

struct dae_newparam_t {
  std::string sid;
  std::vector<std::vector<std::string>> surfaces;  // init_from texts of each "surface"
  std::vector<std::vector<std::string>> samplers;  // source texts of each "sampler2D"
};

struct dae_profile_t {
  std::vector<dae_technique_t> techniques;
  std::vector<dae_newparam_t> newparams;
  std::map<std::string, std::string> samplers;  // sampler sid -> image id
};

struct dae_effect_t {
  std::string id;
  std::vector<dae_profile_t> profiles;
  int texture_id = -1;
};

// ---- Records of geometry ----

struct dae_source_t {
  std::string id;
  std::vector<float> values;
  int stride = 0;  // "stride" of the accessor, else its param count
};

struct dae_input_t {
  std::string semantic;
  std::string source;
  int offset = 0;
};

struct dae_vertices_t {
  std::vector<dae_input_t> inputs;
};

// Values of an index list that fall outside 0 .. INT32_MAX (negative ones,
// huge ones, NaN) are kept as this, which names nothing.
enum : int32_t { DAE_BAD_INDEX = -1 };

struct dae_primitive_t {
  bool has_count = false;
  int count = 0;
  std::string material;  // the material symbol
  std::vector<dae_input_t> inputs;
  std::vector<std::vector<int32_t>> index_lists;  // one per "p"
  std::vector<int32_t> vcount;                    // polylists only
};

struct dae_mesh_t {
  std::vector<dae_source_t> sources;
  std::vector<dae_vertices_t> vertices;
  std::vector<dae_primitive_t> triangles, polylists, linestrips, lines, tristrips, trifans, polygons;
};

struct dae_geometry_t {
  std::string id;
  std::vector<dae_mesh_t> meshes;  // only the first is built
};

// The decoding of one primitive's inputs. Sources are pointed at, not
// copied; a null source has no values.
struct dae_input_map_t {
  bool has_vertex = false, has_texcoord = false;
  int vertex_offset = 0, texcoord_offset = 0;
  int largest_offset = 0;
  int64_t corner_stride = 1;  // largest offset + 1
  std::string texcoord_source_id;
  const dae_source_t *positions = nullptr;
  const dae_source_t *texcoords = nullptr;
};

struct dae_corner_t {
  float x, y, z;
  float u, v;
};

// ---- Records of nodes ----

struct dae_instance_material_t {
  std::string symbol;
  std::string target;
};

struct dae_instance_geometry_t {
  std::string url;
  // For each bind_material, for each of its technique_common, the list of
  // its instance_material.
  std::vector<std::vector<std::vector<dae_instance_material_t>>> bind_materials;
};

struct dae_node_t {
  std::string id, name;
  std::vector<dae_node_t> children;
  std::vector<dae_instance_geometry_t> geometries;
  std::vector<std::string> node_urls;
  float local[16];
  float world[16];
  bool instancing = false;  // set while the node's own instantiation runs
};

// Source id -> source, of one mesh.
using dae_source_table = std::unordered_map<std::string, const dae_source_t *>;

// How deep node instances may nest (node children nest no deeper than the
// XML reader's element depth, far less).
enum { DAE_MAX_INSTANCE_DEPTH = 1000 };

// Material symbol -> target ("#material id").
using dae_binding_table = std::map<std::string, std::string>;

// A fault that ends the whole read (an index list shorter than its
// primitive needs, an empty url where an id must follow, ...). The read
// catches it, frees what it built and returns no world.
struct dae_fault : std::out_of_range {
  explicit dae_fault(const std::string &what) : std::out_of_range(what) {}
};

// ---- The read context ----

// Everything one read knows; made empty for a read and emptied at its end.
struct dae_read_context {
  std::string model_file;  // the file read; the texture search starts there
  std::string up_axis;     // the last asset up_axis text
  std::map<std::string, int> images;            // image id -> texture id
  std::map<std::string, std::string> materials;  // material id -> effect id
  std::map<std::string, int> effects;            // effect id -> palette index
  std::vector<std::vector<dae_geometry_t>> geometry_libraries;
  std::vector<std::vector<dae_node_t>> node_libraries;
  // Per library_visual_scenes, its visual scenes, each its top nodes.
  std::vector<std::vector<std::vector<dae_node_t>>> visual_scene_libraries;

  // Lookups over the libraries, made once they are read: the first
  // geometry of the first library by id, the first library node by id (in
  // the search order of dae_find_library_node).
  std::unordered_map<std::string, const dae_geometry_t *> geometry_index;
  std::unordered_map<std::string, dae_node_t *> library_node_index;

  // How many node instantiations are running (instance_node cycles are cut
  // by the nodes' own marks), and what the read may still build: a document
  // whose node instances multiply beyond these is cut short.
  size_t depth = 0;
  int64_t nodes_left = 0, corners_left = 0;
  bool cut_short = false;
  // The budget is four node instances and 256 corners a byte of the
  // document, and at least these.
  int64_t min_node_budget = 100000, min_corner_budget = 4000000;
  // The last child node of the world objects are appended to.
  QBWorld *world_tail_of = nullptr;
  struct listitem *world_tail = nullptr;

  // The console and debug lines and the status-line texts of the read, in
  // order (kept so that callers and tests can read them); quiet keeps them
  // from the console and the status line.
  std::vector<std::string> lines;
  std::vector<int> progress;
  std::string fault;  // why a read returned no world
  bool quiet = false;

  // Turns an image's first init_from text into a texture id (-1 for none);
  // null for the real way (file:/// names loaded, others searched for).
  int (*image_texture)(dae_read_context &ctx, const std::string &init_from) = nullptr;

  // A console line; a debug line (printed in debug mode only); a status line.
  void say(const char *format, ...) __attribute__((format(printf, 2, 3)));
  void debug(const char *format, ...) __attribute__((format(printf, 2, 3)));
  void status(const char *format, ...) __attribute__((format(printf, 2, 3)));
  void set_progress(int percent);
  // Empties every table and library and clears the up axis.
  void clear();
};

// ---- Entries (dae_read.cpp) ----

// The importer-shaped entry: the new world, or null when the document
// cannot be read (one status-line message names the file and the fault).
QBObject *dae_import(const char *file_name);
QBWorld *dae_read_file(const char *file_name);
// The same read with a caller's context (its options and the lines of the
// read are the caller's to see).
QBWorld *dae_read_file(dae_read_context &ctx, const char *file_name);
// A document already in memory; ctx.model_file names it for the texture
// search. Null with ctx.fault set when it cannot be read.
QBWorld *dae_read_text(dae_read_context &ctx, const char *text, size_t size);

// ---- Element access and number lists (dae_xml.cpp) ----

// Sets `out` to the attribute's value, or "" when the element has none; a
// null element leaves `out` unchanged.
void dae_attribute(const dae_element *element, const char *name, std::string *out);
// The attribute's value, "" when absent or without an element.
std::string dae_attribute(const dae_element *element, const char *name);
// The element's text, "" when it has none (or for no element).
std::string dae_text(const dae_element *element);
// The first element of that name below the element: its first child of the
// name, else the same search in each child in document order; null.
dae_element *dae_find_element(dae_element *element, const char *name);
// The element's first child of that name when its "sid" is `sid`;
// otherwise the first dae_find_element result (by name alone) of each child
// in turn; null. The read itself does not use it.
dae_element *dae_find_element_sid(dae_element *element, const char *name, const char *sid);
// The id a "#id" reference names (its text after the first character); an
// empty reference throws dae_fault naming `what`.
std::string dae_url_id(const std::string &url, const char *what);
// The attribute as an integer (decimal, or hexadecimal after "0x"), clamped
// to the int range; false, `out` unchanged, when absent or not a number.
bool dae_int_attribute(const dae_element *element, const char *name, int *out);
// The texts of every child of that name, in document order.
std::vector<std::string> dae_child_texts(const dae_element *element, const char *name);
// Numbers of an element text: pieces between runs of white space, each read
// as the C library reads a double (0 for a piece that is no number).
void dae_split_floats(const char *text, std::vector<float> *out);
// The same, each value truncated toward zero to an integer; values outside
// 0 .. INT32_MAX become DAE_BAD_INDEX.
void dae_split_indices(const char *text, std::vector<int32_t> *out);

// ---- Images, effects and materials (dae_materials.cpp) ----

void dae_read_asset(dae_read_context &ctx, const dae_element *asset);
void dae_read_image(dae_read_context &ctx, const dae_element *image);
dae_effect_t dae_read_effect(dae_read_context &ctx, dae_element *effect);
dae_profile_t dae_read_profile(const dae_element *profile);
dae_newparam_t dae_read_newparam(const dae_element *newparam);
dae_technique_t dae_read_technique(const dae_element *technique);
dae_shader_t dae_read_shader(const dae_element *shader);
dae_colour_t dae_read_colour(const dae_element *colour);
dae_material_t dae_read_material(dae_read_context &ctx, const dae_element *material);
// Reads the library's effects, then makes their palette materials.
void dae_build_effect_materials(dae_read_context &ctx, dae_element *library_effects);
// The palette material and index a material symbol is bound to: 1 with the
// outputs written, 0 (outputs untouched) when the symbol is not bound.
int dae_bind_material(dae_read_context &ctx, const std::string &symbol, const dae_binding_table &binding,
                      QBMaterial **material, int *palette_index);
// The palette index of a material id through the material and effect
// tables; 1 when either has no entry.
int dae_material_index(dae_read_context &ctx, const std::string &material_id);

// ---- Geometry (dae_geometry.cpp) ----

dae_geometry_t dae_read_geometry(const dae_element *geometry);
dae_mesh_t dae_read_mesh(const dae_element *mesh);
void dae_read_inputs(const dae_element *element, std::vector<dae_input_t> *out);
void dae_read_primitives(const dae_element *mesh, const char *kind, std::vector<dae_primitive_t> *out);
void dae_read_polylist(const dae_element *mesh, std::vector<dae_primitive_t> *out);
// The decoding of a primitive's inputs; positions come from the mesh's
// POSITION source `position_id`, texture coordinates from the last TEXCOORD
// input's source (none when the mesh has no such source).
dae_input_map_t dae_map_inputs(const std::vector<dae_input_t> &inputs, const dae_source_table &sources,
                               const std::string &position_id);
// The corners of one index list. The list must be a whole number of corners
// and every index inside its source (dae_build_mesh checks both first).
std::vector<dae_corner_t> dae_corners(const std::vector<int32_t> &list, const dae_input_map_t &map);
// The geometry of that id in the first geometry library, or null.
const dae_geometry_t *dae_find_geometry(dae_read_context &ctx, const std::string &id);
// New objects from the mesh under the binding: textured objects first, the
// untextured object last (only when it has surfaces). The caller owns them.
std::vector<QBObject *> dae_build_mesh(dae_read_context &ctx, const dae_mesh_t &mesh,
                                       const dae_binding_table &binding);
// An upper bound of the corners a build of the mesh makes (for the read's
// budget): three per index value.
int64_t dae_mesh_corner_bound(const dae_mesh_t &mesh);
// dae_build_mesh of the first mesh of the geometry of that id; empty (with
// a console line when the id is unknown) when there is nothing to build.
std::vector<QBObject *> dae_build_geometry(dae_read_context &ctx, const std::string &id,
                                           const dae_binding_table &binding);

// ---- Nodes (dae_nodes.cpp) ----

void dae_read_nodes(dae_read_context &ctx, const dae_element *element, std::vector<dae_node_t> *out);
dae_node_t dae_read_node(dae_read_context &ctx, const dae_element *node);
dae_instance_geometry_t dae_read_instance_geometry(const dae_element *instance);
std::vector<std::vector<dae_instance_material_t>> dae_read_bind_material(const dae_element *bind_material);
std::vector<std::vector<dae_node_t>> dae_read_visual_scenes(dae_read_context &ctx,
                                                            const dae_element *library);
// The first library node of that id (libraries in order, each node before
// its children, depth first), or null.
dae_node_t *dae_find_library_node(dae_read_context &ctx, const std::string &id);
// Builds the objects of the node and its descendants and appends them to
// the world's children: the node's own, then those of its instanced library
// nodes, then its children's, depth first.
void dae_instantiate_node(dae_read_context &ctx, dae_node_t *node, const dae_node_t *parent,
                          QBWorld *world);

// ---- Node transforms (dae_matrix.cpp) ----
// Each multiplies m (column order) on the right, as the fixed-function GL
// call of the same name would multiply the current matrix.

void dae_matrix_rotate(float *m, float angle_degrees, float x, float y, float z);
void dae_matrix_translate(float *m, float x, float y, float z);
void dae_matrix_scale(float *m, float x, float y, float z);
// The viewing matrix of eye, centre and up (nine numbers).
void dae_matrix_lookat(float *m, const float *eye_centre_up);
// Sixteen numbers given row by row.
void dae_matrix_multiply_rows(float *m, const float *rows);
// The point moved by the matrix's affine part (offset at 12..14).
void dae_transform_point(const float *matrix, Point3 *point);
// The turn that puts a document's up axis on +y: "Z_UP" and "X_UP"; the
// identity for every other text.
void dae_up_axis_matrix(const std::string &up_axis, float *m);

#endif
