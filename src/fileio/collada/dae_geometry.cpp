// The COLLADA reader's geometry: meshes are read into records when the
// document is read, and built into polygon objects each time a node
// instances them, under that instance's material bindings. A build makes
// one object per textured primitive element and one untextured object for
// everything else; corners at exactly the same position share a vertex.
//
// A primitive that cannot be decoded safely (no VERTEX input or POSITION
// source, a stride of 0, a negative offset, an index list that is not a
// whole number of corners, an index outside its source) is skipped with one
// console line. A primitive whose index list is shorter than its kind needs
// is a fault of the document (dae_fault) that ends the read.
#include <tinyxml2.h>

#include <algorithm>
#include <string>

#include "fileio/collada/dae_reader.h"
#include "fileio/io/position_merge.h"
#include "quib/material.h"
#include "quib/object.h"
#include "quib/texture.h"
#include "quib/vertex.h"

// ---- Reading ----

static dae_source_t read_source(const dae_element *element) {
  dae_source_t source;
  dae_attribute(element, "id", &source.id);
  if (const dae_element *array = element->FirstChildElement("float_array"))
    dae_split_floats(array->GetText(), &source.values);
  // Only the accessor decides how values group into entries. A stride attribute wins; without one
  // the param children are counted, so X, Y and Z give 3. An accessor with neither ends at 0,
  // which undecodable later turns away.
  const dae_element *technique = element->FirstChildElement("technique_common");
  const dae_element *accessor = technique ? technique->FirstChildElement("accessor") : nullptr;
  if (accessor && !dae_int_attribute(accessor, "stride", &source.stride)) {
    source.stride = 0;
    for (const dae_element *p = accessor->FirstChildElement("param"); p; p = p->NextSiblingElement("param"))
      source.stride++;
  }
  return source;
}

void dae_read_inputs(const dae_element *element, std::vector<dae_input_t> *out) {
  for (const dae_element *i = element->FirstChildElement("input"); i; i = i->NextSiblingElement("input")) {
    dae_input_t input;
    dae_attribute(i, "semantic", &input.semantic);
    dae_attribute(i, "source", &input.source);
    // The offset is the input's column within one corner of a p list. It matters for primitives
    // only; from the inputs of a vertices element the build takes just the semantic and the
    // source.
    dae_int_attribute(i, "offset", &input.offset);
    out->push_back(std::move(input));
  }
}

static dae_primitive_t read_primitive(const dae_element *element) {
  dae_primitive_t primitive;
  // Whether a count was read is kept beside its value, because a triangles element without one
  // takes its number of triangles from the length of its p list.
  primitive.has_count = dae_int_attribute(element, "count", &primitive.count);
  dae_attribute(element, "material", &primitive.material);
  dae_read_inputs(element, &primitive.inputs);
  for (const dae_element *p = element->FirstChildElement("p"); p; p = p->NextSiblingElement("p")) {
    // The list is added before its text is split, so a p that yields no index still counts as a
    // list. Such a list reaches check_structure, where an empty tristrips or trifans list is a
    // fault.
    primitive.index_lists.emplace_back();
    dae_split_indices(p->GetText(), &primitive.index_lists.back());
  }
  return primitive;
}

void dae_read_primitives(const dae_element *mesh, const char *kind, std::vector<dae_primitive_t> *out) {
  for (const dae_element *e = mesh->FirstChildElement(kind); e; e = e->NextSiblingElement(kind))
    out->push_back(read_primitive(e));
}

void dae_read_polylist(const dae_element *mesh, std::vector<dae_primitive_t> *out) {
  for (const dae_element *e = mesh->FirstChildElement("polylist"); e; e = e->NextSiblingElement("polylist")) {
    out->push_back(read_primitive(e));
    // The counts go to the primitive pushed just above. A polylist without a vcount keeps an empty
    // one and so makes no surfaces, whatever its p lists hold.
    if (const dae_element *v = e->FirstChildElement("vcount")) dae_split_indices(v->GetText(), &out->back().vcount);
  }
}

dae_mesh_t dae_read_mesh(const dae_element *element) {
  dae_mesh_t mesh;
  for (const dae_element *s = element->FirstChildElement("source"); s; s = s->NextSiblingElement("source"))
    mesh.sources.push_back(read_source(s));
  // Every vertices element is recorded, but dae_build_mesh takes the POSITION source from the
  // first one alone.
  for (const dae_element *v = element->FirstChildElement("vertices"); v; v = v->NextSiblingElement("vertices")) {
    mesh.vertices.emplace_back();
    dae_read_inputs(v, &mesh.vertices.back().inputs);
  }
  dae_read_primitives(element, "triangles", &mesh.triangles);
  dae_read_polylist(element, &mesh.polylists);
  dae_read_primitives(element, "linestrips", &mesh.linestrips);
  dae_read_primitives(element, "lines", &mesh.lines);
  dae_read_primitives(element, "tristrips", &mesh.tristrips);
  dae_read_primitives(element, "trifans", &mesh.trifans);
  dae_read_primitives(element, "polygons", &mesh.polygons);
  return mesh;
}

dae_geometry_t dae_read_geometry(const dae_element *element) {
  dae_geometry_t geometry;
  dae_attribute(element, "id", &geometry.id);
  for (const dae_element *m = element->FirstChildElement("mesh"); m; m = m->NextSiblingElement("mesh"))
    geometry.meshes.push_back(dae_read_mesh(m));
  return geometry;
}

const dae_geometry_t *dae_find_geometry(dae_read_context &ctx, const std::string &id) {
  // Once the index holds anything its answer is final, and a miss is not followed by a search. The
  // scan below covers just the first geometry library and returns the first geometry with the id.
  if (!ctx.geometry_index.empty()) {
    auto g = ctx.geometry_index.find(id);
    return g == ctx.geometry_index.end() ? nullptr : g->second;
  }
  if (ctx.geometry_libraries.empty()) return nullptr;
  for (const dae_geometry_t &g : ctx.geometry_libraries[0])
    if (g.id == id) return &g;
  return nullptr;
}

// ---- Decoding corners ----

dae_input_map_t dae_map_inputs(const std::vector<dae_input_t> &inputs, const dae_source_table &sources,
                               const std::string &position_id) {
  // Works out where each corner's values sit in a p list and which sources they point into. When a
  // semantic occurs more than once, the last input with it wins.
  dae_input_map_t map;
  for (const dae_input_t &input : inputs) {
    if (input.semantic == "VERTEX") {
      map.has_vertex = true;
      map.vertex_offset = input.offset;
    } else if (input.semantic == "TEXCOORD") {
      map.has_texcoord = true;
      map.texcoord_offset = input.offset;
      map.texcoord_source_id = dae_url_id(input.source, "the source of a TEXCOORD input");
    }
    // Inputs of every semantic count here, even those the reader does not use, since each takes up
    // its column in the p list. With VERTEX at 0, NORMAL at 1 and TEXCOORD at 2, a corner is 3
    // values wide although only two of them are read.
    if (input.offset > map.largest_offset) map.largest_offset = input.offset;
  }
  // Widened before the addition, so that the largest offset an int can hold does not overflow.
  map.corner_stride = (int64_t)map.largest_offset + 1;
  auto find = [&sources](const std::string &id) {
    auto s = sources.find(id);
    return s == sources.end() ? nullptr : s->second;
  };
  if (map.has_texcoord) map.texcoords = find(map.texcoord_source_id);  // none: u = v = 0
  // Positions come from the id the caller found in the mesh's vertices element; the VERTEX input's
  // own source is not followed. With no such id the primitive is later left out for want of a
  // POSITION source.
  if (map.has_vertex && !position_id.empty()) map.positions = find(position_id);
  return map;
}

// Why the primitive's corners cannot be decoded, or "" when they can.
static std::string undecodable(const dae_primitive_t &primitive, const dae_input_map_t &map) {
  if (!map.has_vertex) return "it has no VERTEX input";
  if (!map.positions) return "its mesh has no POSITION source";
  if (map.positions->stride <= 0) return "the POSITION source has no stride";
  if (map.texcoords && map.texcoords->stride <= 0) return "the TEXCOORD source has no stride";
  // This has to come before the division below. With a VERTEX input present and no offset
  // negative, the largest offset is at least 0 and so the corner stride at least 1.
  for (const dae_input_t &input : primitive.inputs)
    if (input.offset < 0) return "an input has a negative offset";
  for (const std::vector<int32_t> &list : primitive.index_lists)
    if ((int64_t)list.size() % map.corner_stride != 0)
      return "an index list of " + std::to_string(list.size()) + " values is not a whole number of corners of " +
             std::to_string(map.corner_stride);
  return "";
}

// Why an index of the list names nothing in its source, or "".
static std::string index_outside(const std::vector<int32_t> &list, const dae_input_map_t &map) {
  const size_t positions = map.positions->values.size();
  const size_t texcoords = map.texcoords ? map.texcoords->values.size() : 0;
  for (size_t i = 0; i < list.size(); i += (size_t)map.corner_stride) {
    // The last value read for a position is at v * stride + 2, so that is what must lie inside.
    // With 12 values and a stride of 3, index 3 ends at 11 and passes, while index 4 would end at
    // 14. Texture coordinates read two values, hence the + 1 further down.
    int32_t v = list[i + (size_t)map.vertex_offset];
    if (v == DAE_BAD_INDEX || (uint64_t)v * (uint64_t)map.positions->stride + 2 >= positions)
      return "a vertex index is outside its source";
    if (!map.texcoords) continue;
    int32_t t = list[i + (size_t)map.texcoord_offset];
    if (t == DAE_BAD_INDEX || (uint64_t)t * (uint64_t)map.texcoords->stride + 1 >= texcoords)
      return "a texture index is outside its source";
  }
  return "";
}

// The corners of one index list, which has passed both checks above.
std::vector<dae_corner_t> dae_corners(const std::vector<int32_t> &list, const dae_input_map_t &map) {
  std::vector<dae_corner_t> corners;
  corners.reserve(list.size() / (size_t)map.corner_stride);
  const float *p = map.positions->values.data();
  const float *t = map.texcoords ? map.texcoords->values.data() : nullptr;
  for (size_t i = 0; i < list.size(); i += (size_t)map.corner_stride) {
    // The stride only spaces the entries: with a stride of 4, index 2 starts at value 8 and the
    // first three values from there are x, y and z. Nothing is checked here, so index_outside must
    // have passed the list.
    const float *at = p + (size_t)list[i + (size_t)map.vertex_offset] * (size_t)map.positions->stride;
    dae_corner_t c{at[0], at[1], at[2], 0.0f, 0.0f};
    if (t) {
      const float *uv = t + (size_t)list[i + (size_t)map.texcoord_offset] * (size_t)map.texcoords->stride;
      c.u = uv[0];
      c.v = uv[1];
    }
    corners.push_back(c);
  }
  return corners;
}

// ---- Building objects ----

namespace {

// The order is shared with kind_names and with the lists array in dae_build_mesh, both indexed by
// these values. A new kind needs its place in all three, and the loop there runs from TRIANGLES to
// LINES.
enum Kind { TRIANGLES, POLYLISTS, TRISTRIPS, TRIFANS, POLYGONS, LINESTRIPS, LINES };
const char *const kind_names[] = {"triangles", "polylist", "tristrips", "trifans", "polygons", "linestrips", "lines"};

// An object being built, with its vertices by exact position.
struct ObjectBuild {
  // Not owned here: a BuildResult holds the same pointer and frees it if the build ends early.
  QBObject *object = nullptr;
  ExactPositionIndex positions;
};

// The objects of one build; frees them unless they were handed over.
struct BuildResult {
  std::vector<QBObject *> objects;
  ~BuildResult() {
    for (QBObject *o : objects) object_free(o);
  }
  // Moving the vector out leaves this one empty, so the destructor that runs afterwards frees
  // nothing the caller now owns.
  std::vector<QBObject *> release() { return std::move(objects); }
};

// Turns the corners of one index list into surfaces of one object. It keeps references to the
// corners and the build, so both must outlive it; the position index belongs to the build, so
// vertices are shared across lists and, in the untextured object, across primitives.
class SurfaceMaker {
 public:
  SurfaceMaker(dae_read_context &ctx, ObjectBuild &build, const std::vector<dae_corner_t> &corners, int col,
               int type)
      : ctx_(ctx), build_(build), corners_(corners), col_(col), type_(type) {}

  Vertex *vertex(size_t corner) {
    const dae_corner_t &c = corners_[corner];
    // Texture coordinates play no part in the match: they are stored with the surface's corner, so
    // corners with different u and v can still share a vertex.
    if (Vertex *v = build_.positions.find(c.x, c.y, c.z)) return v;
    Vertex *v = new_vertex_set(c.x, c.y, c.z);
    object_add_vertex_head(build_.object, v);
    build_.positions.add(v);
    return v;
  }

  // One surface of the corners at the given positions of the list.
  template <typename At>
  void surface(size_t n, At at) {
    // Tested before any vertex is made, so a surface left out adds nothing to the object.
    if (n > 65535) {
      ctx_.say("a %s surface of %zu corners is more than a surface can hold; left out\n",
               type_ == SURFACE_LINE ? "line" : "polygon", n);
      return;
    }
    vertices_.clear();
    // A separate pass from the one that fills the surface, so new vertices are made in the order
    // of the corners although the surface is filled backwards.
    for (size_t k = 0; k < n; k++) vertices_.push_back(vertex(at(k)));
    Surface *s = new_surface();
    // Corners go in at the head, last first, so each costs the same.
    for (size_t k = n; k-- > 0;) {
      const dae_corner_t &c = corners_[at(k)];
      surface_add_vertex_head(s, vertices_[k], c.u, c.v);
    }
    if (type_ != SURFACE_POLYGON) surface_set_type(s, type_);
    surface_set_col(s, col_);
    object_add_surface_head(build_.object, s);
  }

  void run(size_t first, size_t n) {
    surface(n, [first](size_t k) { return first + k; });
  }
  void triangle(size_t a, size_t b, size_t c) {
    size_t at[3] = {a, b, c};
    surface(3, [&at](size_t k) { return at[k]; });
  }

 private:
  dae_read_context &ctx_;
  ObjectBuild &build_;
  const std::vector<dae_corner_t> &corners_;
  int col_, type_;
  std::vector<Vertex *> vertices_;
};

// Faults of the document: index lists too short for their kind.
void check_structure(Kind kind, const dae_primitive_t &primitive, size_t list_size, int64_t stride) {
  // Whole corners, not values: 18 values at a stride of 2 are 9 corners. undecodable has already
  // made sure that the stride is positive and divides the list evenly.
  int64_t corners = (int64_t)list_size / stride;
  switch (kind) {
    case TRIANGLES:
      // The count is held against each p list by itself. Ten corners make 3 triangles with one
      // corner left over, so a count of 4 is a fault, while a smaller count just leaves the rest
      // of the list unused.
      if (primitive.has_count && primitive.count > corners / 3)
        throw dae_fault("a triangles element counts " + std::to_string(primitive.count) + " triangles but its p list has " +
                        std::to_string(corners) + " corners");
      break;
    case POLYLISTS: {
      int64_t need = 0;
      // An unreadable count is taken as one corner more than the list has, which pushes the sum
      // over the limit and raises the fault. The sum is 64 bits wide, so many large counts cannot
      // wrap it.
      for (int32_t n : primitive.vcount) need += n == DAE_BAD_INDEX ? corners + 1 : n;
      if (need > corners)
        throw dae_fault("a polylist's vcount needs more corners than its p list has (" + std::to_string(corners) + ")");
      break;
    }
    case TRISTRIPS:
      if (corners < 3) throw dae_fault("a tristrips p list has fewer than three corners");
      break;
    case TRIFANS:
      if (corners < 1) throw dae_fault("a trifans p list has no corner");
      break;
    case LINES:
      if (corners % 2) throw dae_fault("a lines p list has an odd number of corners");
      break;
    default:
      break;
  }
}

// Relies on check_structure having accepted the list: the corner numbers used here are not checked
// again.
void make_surfaces(Kind kind, const dae_primitive_t &primitive, SurfaceMaker &make, size_t corners) {
  switch (kind) {
    case TRIANGLES: {
      int64_t count = primitive.has_count ? primitive.count : (int64_t)corners / 3;
      for (int64_t t = 0; t < count; t++) make.run(3 * (size_t)t, 3);
      break;
    }
    case POLYLISTS: {
      size_t at = 0;
      for (int32_t n : primitive.vcount) {
        make.run(at, (size_t)n);
        at += (size_t)n;
      }
      break;
    }
    case TRISTRIPS:
      make.triangle(0, 1, 2);
      // Every other triangle of a strip is turned round, so that all of them face the same way.
      // After 0, 1, 2 come 3, 2, 1 and then 4, 2, 3; taking the corners in plain order would flip
      // every second one.
      for (size_t k = 3; k < corners; k++) {
        if (k % 2)
          make.triangle(k, k - 1, k - 2);
        else
          make.triangle(k, k - 2, k - 1);
      }
      break;
    case TRIFANS:
      // Makes the hub's vertex first; otherwise the first triangle, which starts at corner 2,
      // would make that corner's vertex before it.
      make.vertex(0);
      // Each triangle is the hub, the corner before and this one, turned to start at this one: 2,
      // 0, 1 and then 3, 0, 2. A list of one or two corners gives no triangle.
      for (size_t k = 2; k < corners; k++) make.triangle(k, 0, k - 1);
      break;
    case POLYGONS:
    case LINESTRIPS:
      make.run(0, corners);
      break;
    case LINES:
      for (size_t k = 0; k + 1 < corners; k += 2) make.run(k, 2);
      break;
  }
}

}  // namespace

std::vector<QBObject *> dae_build_mesh(dae_read_context &ctx, const dae_mesh_t &mesh,
                                       const dae_binding_table &binding) {
  std::string position_id;
  if (!mesh.vertices.empty())
    for (const dae_input_t &input : mesh.vertices[0].inputs)
      if (input.semantic == "POSITION") position_id = dae_url_id(input.source, "the source of a POSITION input");
  dae_source_table sources;
  // The table points into the mesh's own records, so the mesh must stay unchanged during the
  // build. Of several sources with one id, the last is used.
  for (const dae_source_t &s : mesh.sources) sources[s.id] = &s;

  BuildResult result;
  ObjectBuild untextured;
  untextured.object = qb_new_object();
  // The shared object has a guard of its own because it joins the result only if it ends up with
  // surfaces. Until then, a dae_fault thrown in the loop frees it here and the textured objects
  // through result.
  BuildResult untextured_guard;
  untextured_guard.objects.push_back(untextured.object);

  const std::vector<dae_primitive_t> *lists[] = {&mesh.triangles, &mesh.polylists, &mesh.tristrips, &mesh.trifans,
                                                 &mesh.polygons,  &mesh.linestrips, &mesh.lines};
  for (int k = TRIANGLES; k <= LINES; k++) {
    Kind kind = (Kind)k;
    bool is_line = kind == LINESTRIPS || kind == LINES;
    for (const dae_primitive_t &primitive : *lists[k]) {
      QBMaterial *material = nullptr;
      int col = 1;  // unbound symbols keep a new surface's material
      dae_bind_material(ctx, primitive.material, binding, &material, &col);
      dae_input_map_t map = dae_map_inputs(primitive.inputs, sources, position_id);
      std::string why = undecodable(primitive, map);
      // All the lists are checked before any is built, so an element that is left out leaves no
      // surfaces behind from its earlier lists. The checks stop at the first reason found, so a
      // later list that is too short then raises no fault.
      for (const std::vector<int32_t> &list : primitive.index_lists) {
        if (!why.empty()) break;
        check_structure(kind, primitive, list.size(), map.corner_stride);
        why = index_outside(list, map);
      }
      if (!why.empty()) {
        ctx.say("%s element (material %s) left out: %s\n", kind_names[k], primitive.material.c_str(), why.c_str());
        continue;
      }
      // Line elements go to the shared object even when their material has a texture.
      bool textured = !is_line && material && material->texture_id != -1;
      ObjectBuild own;
      if (textured) {
        own.object = qb_new_object();
        result.objects.push_back(own.object);
        object_texture_set(own.object, material->texture_id);
      }
      ObjectBuild &build = textured ? own : untextured;
      for (const std::vector<int32_t> &list : primitive.index_lists) {
        std::vector<dae_corner_t> corners = dae_corners(list, map);
        SurfaceMaker make(ctx, build, corners, col, is_line ? SURFACE_LINE : SURFACE_POLYGON);
        make_surfaces(kind, primitive, make, corners.size());
      }
    }
  }
  // The guard lets go first; otherwise it would free, on return, an object that was handed to the
  // caller or already freed below.
  untextured_guard.objects.clear();
  if (qb_object_get_num_surfaces(untextured.object) > 0)
    result.objects.push_back(untextured.object);
  else
    object_free(untextured.object);
  return result.release();
}

std::vector<QBObject *> dae_build_geometry(dae_read_context &ctx, const std::string &id,
                                           const dae_binding_table &binding) {
  const dae_geometry_t *geometry = dae_find_geometry(ctx, id);
  if (!geometry) {
    if (!ctx.geometry_libraries.empty()) ctx.say("ERROR: can't find geometry %s in library\n", id.c_str());
    return {};
  }
  // Only the first mesh of a geometry is built.
  if (geometry->meshes.empty()) return {};
  return dae_build_mesh(ctx, geometry->meshes[0], binding);
}

int64_t dae_mesh_corner_bound(const dae_mesh_t &mesh) {
  int64_t values = 0;
  for (const auto *kind : {&mesh.triangles, &mesh.polylists, &mesh.tristrips, &mesh.trifans, &mesh.polygons,
                           &mesh.linestrips, &mesh.lines})
    for (const dae_primitive_t &p : *kind)
      for (const std::vector<int32_t> &list : p.index_lists) values += (int64_t)list.size();
  // Strips and fans grow the most: n corners make at most n - 2 triangles, fewer than 3n surface
  // corners, and the other kinds use each corner at most once. Counting values instead of corners
  // only raises the bound. A strip of 10 corners at a stride of 2 gives 8 triangles, or 24
  // corners, against a bound of 60.
  return 3 * values;
}
