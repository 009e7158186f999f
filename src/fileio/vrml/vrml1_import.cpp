// The "VRML1" importer. Stages: the parser makes the node tree (nothing
// shared is touched); the tree is rearranged so that a transform after a
// shape acts only on the shapes after it; then it is turned into a new
// world: each Separator a group owning the vertices and surfaces of the
// shapes directly inside it, its transforms applied last to first. A file
// that cannot be parsed, or whose top node is of another kind, adds nothing.
#include "fileio/vrml/vrml1_import.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <unordered_map>

#include "fileio/io/file_bytes.h"
#include "fileio/io/position_merge.h"
#include "fileio/vrml/vrml1_parser.h"
#include "shapes/shape_builder.h"
#include "quib/entity.h"
#include "quib/hierarchy.h"
#include "quib/list.h"
#include "quib/material.h"
#include "quib/messages.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/palette.h"
#include "quib/primitives.h"
#include "quib/texture.h"
#include "quib/vector.h"
#include "quib/vertex.h"

namespace {

int current_material = 1;

const char *const kShapeNodes[] = {"AsciiText",          "Cone",   "Cube",     "Cylinder",   "DirectionalLight",
                                   "IndexedFaceSet",     "IndexedLineSet",    "OrthographicCamera",
                                   "PerspectiveCamera",  "PointLight", "PointSet", "Sphere", "SpotLight", nullptr};
const char *const kGroupNodes[] = {"Group", "Separator", "Switch", "TransformSeparator", "WWWAnchor", "LOD", nullptr};
const char *const kTransformNodes[] = {"MatrixTransform", "Rotation", "Scale", "Transform", "Translation", nullptr};
const char *const kTopNodes[] = {"Separator", "WWWAnchor", "Group", nullptr};

// The most corners a surface can count.
constexpr size_t kMaxCorners = 65535;

// An affine map p' = m·p + t (m row-major here), composed in double.
struct Affine {
  double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  double t[3] = {0, 0, 0};
  // this := this ∘ b (b acts first).
  void then_inner(const Affine &b) {
    Affine r;
    for (int i = 0; i < 3; i++) {
      for (int j = 0; j < 3; j++) r.m[i][j] = m[i][0] * b.m[0][j] + m[i][1] * b.m[1][j] + m[i][2] * b.m[2][j];
      r.t[i] = m[i][0] * b.t[0] + m[i][1] * b.t[1] + m[i][2] * b.t[2] + t[i];
    }
    *this = r;
  }
  bool identity() const {
    for (int i = 0; i < 3; i++) {
      if (t[i] != 0) return false;
      for (int j = 0; j < 3; j++)
        if (m[i][j] != (i == j ? 1 : 0)) return false;
    }
    return true;
  }
  void apply(Point3 *p) const {
    double x = p->x, y = p->y, z = p->z;
    p->x = (float)(m[0][0] * x + m[0][1] * y + m[0][2] * z + t[0]);
    p->y = (float)(m[1][0] * x + m[1][1] * y + m[1][2] * z + t[1]);
    p->z = (float)(m[2][0] * x + m[2][1] * y + m[2][2] * z + t[2]);
  }
};

Affine translation(const float *v) {
  Affine a;
  for (int i = 0; i < 3; i++) a.t[i] = v[i];
  return a;
}

Affine scaling(const float *v) {
  Affine a;
  for (int i = 0; i < 3; i++) a.m[i][i] = v[i];
  return a;
}

// A turn by the angle about the axis, right-handed (as VRML means it).
Affine rotation(const float *r) {
  float g[9];
  matrix_set_rotate_angle_axis(g, r[0], r[1], r[2], -r[3]);
  Affine a;
  for (int row = 0; row < 3; row++)
    for (int col = 0; col < 3; col++) a.m[row][col] = g[3 * col + row];
  return a;
}

// A VRML matrix transforms row vectors: p' = p·M, the translation in the
// fourth row.
Affine matrix_affine(const float *f) {
  Affine a;
  for (int row = 0; row < 3; row++) {
    for (int col = 0; col < 3; col++) a.m[row][col] = f[4 * col + row];
    a.t[row] = f[12 + row];
  }
  return a;
}

void transform_tree(QBObject *o, const Affine &a) {
  a.apply(&o->loc);
  for (listitem *l = o->geom.vertexlist; l; l = l->next) a.apply((Vertex *)l->data);
  qb_object_touch(o);
  for (listitem *k = o->children; k; k = k->next) transform_tree((QBObject *)k->data, a);
}

struct Assembly {
  const char *file_name;
  bool echo;
  VrmlImportLog *log;
  std::vector<int> materials;  // palette indices the file's Material nodes gave
  struct Reuse {
    ExactPositionIndex index;
    bool stale = true;
  };
  std::unordered_map<QBObject *, Reuse> reuse;
  bool restructure_bound_said = false;

  void say(const char *format, ...) __attribute__((format(printf, 2, 3))) {
    va_list ap;
    va_start(ap, format);
    wrl_vsay(&log->messages, echo, format, ap);
    va_end(ap);
  }

  static float sf(const WrlNode *n, const char *name, float fallback) {
    const WrlField *f = n->field(name);
    return f && !f->f.empty() ? f->f[0] : fallback;
  }

  // ---------------------------------------------------------- rearranging

  void restructure(WrlNode *node, int depth) {
    auto &kids = node->children;
    size_t shape = 0;
    while (shape < kids.size() && !wrl_node_is_a(kids[shape].get(), kShapeNodes)) shape++;
    size_t transform = shape + 1;
    while (transform < kids.size() && !wrl_node_is_a(kids[transform].get(), kTransformNodes)) transform++;
    if (shape < kids.size() && transform < kids.size()) {
      if (depth + 1 > kWrlMaxDepth) {
        if (!restructure_bound_said)
          say("Transforms after shapes nest deeper than %d levels: the later transforms also move the shapes "
              "before them",
              kWrlMaxDepth);
        restructure_bound_said = true;
      } else {
        std::unique_ptr<WrlNode> sep = wrl_new_standard_node("Separator");
        sep->parent = node;
        for (size_t i = transform; i < kids.size(); i++) {
          kids[i]->parent = sep.get();
          sep->children.push_back(std::move(kids[i]));
        }
        kids.resize(transform);
        kids.push_back(std::move(sep));
      }
    }
    for (auto &k : kids) restructure(k.get(), depth + 1);
  }

  static void number(WrlNode *node) {
    for (size_t i = 0; i < node->children.size(); i++) {
      WrlNode *k = node->children[i].get();
      k->parent = node;
      k->position = (int)i;
      number(k);
    }
  }

  // The nearest node of the type before this one: the preceding siblings,
  // nearest first, then those of the parent, and so on to the top.
  static const WrlNode *find_preceding(const WrlNode *node, const char *type) {
    for (const WrlNode *n = node; n->parent; n = n->parent) {
      const auto &siblings = n->parent->children;
      for (int i = n->position - 1; i >= 0; i--)
        if (wrl_node_is(siblings[(size_t)i].get(), type)) return siblings[(size_t)i].get();
    }
    return nullptr;
  }

  // ---------------------------------------------------------- objects

  void objectify(const WrlNode *node, QBObject *object) {
    debugf("NODE %s\n", node->type.c_str());
    if (wrl_node_is(node, "Material")) {
      add_materials(node);
    } else if (wrl_node_is(node, "Separator")) {
      objectify_separator(node, object);
    } else if (wrl_node_is(node, "IndexedFaceSet")) {
      build_faceset(node, object, SURFACE_POLYGON);
    } else if (wrl_node_is(node, "IndexedLineSet")) {
      build_faceset(node, object, SURFACE_LINE);
    } else if (wrl_node_is_a(node, kGroupNodes)) {
      QBObject *group = qb_new_group();
      object_add_child(object, group);
      for (const auto &k : node->children) objectify(k.get(), group);
    } else if (wrl_node_is(node, "Sphere")) {
      // Shapes without their normals: the pass at the end works out every
      // normal of the scene once (a pass per shape went over the whole
      // group below it again each time).
      object_add_sphere_geometry(object, sf(node, "radius", 1));
      primitive_added(object, "Sphere");
    } else if (wrl_node_is(node, "Cylinder")) {
      object_add_cylinder_geometry(object, 2, sf(node, "radius", 1), sf(node, "height", 2), 1, 1);
      primitive_added(object, "Cylinder");
    } else if (wrl_node_is(node, "Cube")) {
      object_add_cube_geometry(object, sf(node, "width", 2), sf(node, "height", 2), sf(node, "depth", 2));
      primitive_added(object, "Cube");
    } else if (wrl_node_is(node, "Texture2")) {
      const WrlField *f = node->field("filename");
      const char *name = f && !f->s.empty() ? f->s[0].c_str() : "";
      if (search_and_set_texture(object, file_name, name))
        say("got texture %s", name);
      else
        say("failed to find texture %s", name);
    }
  }

  void primitive_added(QBObject *object, const char *name) {
    object_set_name(object, name);
    object_set_col_index(object, current_material);
    reuse[object].stale = true;
  }

  void objectify_separator(const WrlNode *node, QBObject *object) {
    QBObject *group = qb_new_group();
    if (!node->def_name.empty()) object_set_name(group, node->def_name.c_str());
    object_add_child(object, group);
    for (const auto &k : node->children) objectify(k.get(), group);
    // Walking the transforms from the last to the first, each applied to
    // the group and all in it: the one written first acts last.
    Affine total;
    for (const auto &k : node->children) {
      const WrlNode *t = k.get();
      if (wrl_node_is(t, "Translation")) {
        if (const WrlField *f = t->field("translation")) total.then_inner(translation(f->f.data()));
      } else if (wrl_node_is(t, "Rotation")) {
        if (const WrlField *f = t->field("rotation")) total.then_inner(rotation(f->f.data()));
      } else if (wrl_node_is(t, "Scale")) {
        if (const WrlField *f = t->field("scaleFactor")) total.then_inner(scaling(f->f.data()));
      } else if (wrl_node_is(t, "MatrixTransform") || wrl_node_is(t, "Transform")) {
        apply_transform_node(t, &total);
      }
    }
    if (!total.identity()) transform_tree(group, total);
  }

  // A Transform or MatrixTransform: scale, then rotate, then move, then
  // the matrix, each only when the node has that field.
  static void apply_transform_node(const WrlNode *t, Affine *total) {
    Affine a;
    const WrlField *f;
    if ((f = t->field("matrix")) && f->f.size() == 16) a.then_inner(matrix_affine(f->f.data()));
    if ((f = t->field("translation")) && f->f.size() == 3) a.then_inner(translation(f->f.data()));
    if ((f = t->field("rotation")) && f->f.size() == 4) a.then_inner(rotation(f->f.data()));
    if ((f = t->field("scaleFactor")) && f->f.size() == 3) a.then_inner(scaling(f->f.data()));
    total->then_inner(a);
  }

  // Entry k of a list, or its last entry when shorter; the field's default
  // when the file gave an empty list.
  static void entry(const WrlField &f, size_t k, size_t width, const float *fallback, float *out) {
    size_t n = f.f.size() / width;
    if (!n) {
      for (size_t i = 0; i < width; i++) out[i] = fallback[i];
      return;
    }
    size_t at = k < n ? k : n - 1;
    for (size_t i = 0; i < width; i++) out[i] = f.f[at * width + i];
  }

  void add_materials(const WrlNode *node) {
    const char *names[6] = {"ambientColor", "diffuseColor", "specularColor", "emissiveColor", "shininess",
                            "transparency"};
    const WrlField *f[6];
    size_t count = 0;
    for (int i = 0; i < 6; i++) {
      f[i] = node->field(names[i]);
      if (!f[i]) return;
      if (f[i]->count() > count) count = f[i]->count();
    }
    const float ambient[3] = {0.2f, 0.2f, 0.2f}, diffuse[3] = {0.8f, 0.8f, 0.8f}, zero[3] = {0, 0, 0};
    const float shininess = 0.2f;
    for (size_t k = 0; k < count; k++) {
      material_template_t t;
      qb_material_template_init(&t);
      entry(*f[0], k, 3, ambient, t.ambient);
      entry(*f[1], k, 3, diffuse, t.rgb);
      entry(*f[2], k, 3, zero, t.specular);
      entry(*f[3], k, 3, zero, t.emissive);
      entry(*f[4], k, 1, &shininess, &t.shininess);
      t.shininess *= 128;
      entry(*f[5], k, 1, zero, &t.transparency);
      current_material = qb_palette_get_new_material_index(&t);
      materials.push_back(current_material);
    }
  }

  ExactPositionIndex &reuse_index(QBObject *object) {
    Reuse &r = reuse[object];
    if (r.stale) {
      // The first vertex of the list at a position is the one found.
      r.index = ExactPositionIndex();
      r.index.reserve((size_t)object->geom.numvert);
      for (listitem *l = object->geom.vertexlist; l; l = l->next) r.index.add((Vertex *)l->data);
      r.stale = false;
    }
    return r.index;
  }

  void build_faceset(const WrlNode *node, QBObject *object, int type) {
    const WrlNode *coords = find_preceding(node, "Coordinate3");
    if (!coords) {
      say("no coor3 preceeding faceset");
      return;
    }
    const WrlNode *uvs = find_preceding(node, "TextureCoordinate2");
    const WrlField *uv_points = uvs ? uvs->field("point") : nullptr;
    if (uvs && (!uv_points || uv_points->f.size() < 2)) {
      say("no uv points in TextureCoordinate2");
      uv_points = nullptr;
    }
    if (!node->def_name.empty()) object_set_name(object, node->def_name.c_str());
    const WrlField *points = coords->field("point");
    const WrlField *index = node->field("coordIndex");
    if (!points || points->f.size() < 3) {
      say("no points in coor3");
      return;
    }
    if (!index || index->l.empty()) {
      say("wrl_build_faceset - no coor list");
      return;
    }
    const WrlField *uv_index = node->field("textureCoordIndex");
    if (uv_points && (!uv_index || uv_index->l.empty())) {
      say("wrl_build_faceset texture coords without texture coordinate index");
      uv_points = nullptr;
    }
    const size_t npoints = points->f.size() / 3;
    const size_t nuv = uv_points ? uv_points->f.size() / 2 : 0;

    // Materials by face.
    const WrlField *mat_index = node->field("materialIndex");
    bool have_mat_index = false;
    if (mat_index)
      for (int32_t m : mat_index->l)
        if (m != -1) have_mat_index = true;
    const WrlNode *binding_node = find_preceding(node, "MaterialBinding");
    const WrlField *binding_field = binding_node ? binding_node->field("value") : nullptr;
    std::string binding = binding_field && !binding_field->s.empty() ? binding_field->s[0] : "DEFAULT";
    if (binding == "PER_VERTEX_INDEXED") say("can't handle PER_VERTEX_INDEXED material binding");
    bool per_face = binding == "PER_FACE_INDEXED" && have_mat_index;

    ExactPositionIndex &found = reuse_index(object);
    found.reserve((size_t)object->geom.numvert + npoints);
    // The vertex each point became, so repeated indices skip the search.
    std::vector<Vertex *> vertex_of(npoints, nullptr);
    struct Corner {
      size_t point;
      float u, v;
    };
    std::vector<Corner> face;
    bool bad_point_said = false, bad_uv_said = false, long_face_said = false;
    size_t built = 0;
    auto close_face = [&]() {
      if (face.empty()) return;
      if (face.size() > kMaxCorners) {
        if (!long_face_said)
          say("a face of %zu corners is more than a surface can hold (%zu): face skipped", face.size(), kMaxCorners);
        long_face_said = true;
        face.clear();
        return;
      }
      Surface *s = new_surface();
      for (const Corner &c : face) {
        Vertex *&v = vertex_of[c.point];
        if (!v) {
          const float *p = &points->f[c.point * 3];
          v = found.find(p[0], p[1], p[2]);
          if (!v) {
            Point3 at{p[0], p[1], p[2]};
            v = object_add_new_vertex_head(object, &at);
            found.add(v);
          }
        }
        surface_add_vertex(s, v, c.u, c.v);
      }
      object_add_surface_head(object, s);
      surface_set_type(s, type);
      if (per_face) {
        int col = 0;
        if (built < mat_index->l.size()) {
          int32_t at = mat_index->l[built];
          if (at >= 0 && (size_t)at < materials.size()) col = materials[(size_t)at];
        }
        surface_set_col(s, col);
      } else if (!materials.empty()) {
        surface_set_col(s, current_material);
      }
      built++;
      face.clear();
    };
    const std::vector<int32_t> &ci = index->l;
    for (size_t i = 0; i < ci.size(); i++) {
      int32_t k = ci[i];
      if (k == -1) {
        close_face();
        continue;
      }
      if (k < 0 || (size_t)k >= npoints) {
        if (!bad_point_said)
          say("coordIndex %d is outside the %zu points of the Coordinate3: corner skipped", (int)k, npoints);
        bad_point_said = true;
        continue;
      }
      Corner c{(size_t)k, 0, 0};
      if (uv_points) {
        int32_t t = i < uv_index->l.size() ? uv_index->l[i] : -1;
        if (t >= 0 && (size_t)t < nuv) {
          c.u = uv_points->f[(size_t)t * 2];
          c.v = uv_points->f[(size_t)t * 2 + 1];
        } else if (!bad_uv_said) {
          say("textureCoordIndex entry %zu is missing or outside the %zu texture points: 0, 0 used", i, nuv);
          bad_uv_said = true;
        }
      }
      face.push_back(c);
    }
    close_face();
  }
};

}  // namespace

int vrml1_current_material() { return current_material; }
void vrml1_set_current_material(int index) { current_material = index; }

void wrl_restructure(WrlNode *node) {
  VrmlImportLog log;
  Assembly a{nullptr, false, &log, {}, {}, false};
  a.restructure(node, 1);
}

static QBObject *assemble(WrlParseResult &parsed, const char *file_name, bool echo, VrmlImportLog *log) {
  log->messages = parsed.messages;
  log->depth_bound_met = parsed.depth_bound_met;
  if (!parsed.top) {
    log->failure = parsed.failure.empty() ? "no node could be read" : parsed.failure;
    return nullptr;
  }
  if (!wrl_node_is_a(parsed.top.get(), kTopNodes)) {
    std::string type = parsed.top->type;
    log->failure = "the top node is a " + type + ", not a Separator, WWWAnchor or Group";
    log->messages.push_back("wrl_parse: Top node is not of an allowed type!");
    if (echo) std::printf("wrl_parse: Top node is not of an allowed type!\n");
    return nullptr;
  }
  Assembly a{file_name, echo, log, {}, {}, false};
  if (echo) std::printf("VRML Objectification in %s\n", file_name);
  a.restructure(parsed.top.get(), 1);
  Assembly::number(parsed.top.get());
  display_message("Assembling Quib structure...");
  QBObject *world = (QBObject *)qb_new_entity("world");
  if (!world) {
    log->failure = "no world could be made";
    return nullptr;
  }
  a.objectify(parsed.top.get(), world);
  parsed.top.reset();
  display_message("Calculating normals...");
  object_calc_normals_force(world);
  display_message("Done");
  return world;
}

QBObject *vrml1_import_text(const char *data, size_t size, const char *file_name, bool echo, VrmlImportLog *log) {
  WrlParseResult parsed = wrl_parse_text(data, size, echo);
  return assemble(parsed, file_name, echo, log);
}

// Whether the object or anything below it has a vertex.
static bool tree_has_vertices(const QBObject *object) {
  if (object->geom.vertexlist) return true;
  for (const listitem *l = object->children; l; l = l->next)
    if (tree_has_vertices((const QBObject *)l->data)) return true;
  return false;
}

QBObject *qb_import_vrml(const char *file_name) {
  std::printf("VRML Parsing %s\n", file_name);
  display_message("Importing VRML1 file...");
  WrlParseResult parsed = wrl_parse(file_name, true);
  VrmlImportLog log;
  QBObject *world = assemble(parsed, file_name, true, &log);
  if (world && parsed.other_heading && !tree_has_vertices(world)) {
    // A file of another heading (a VRML 2.0 file) read as VRML 1.0 gives
    // its groups and none of its shapes: refused, so the user is told why
    // instead of seeing a load that added nothing. A VRML 1.0 file of
    // empty groups still loads as those groups.
    object_free(world);
    world = nullptr;
    log.failure = "it is not a VRML 1.0 file, and it holds no shape a VRML 1.0 reader knows";
  }
  if (!world) {
    display_message("Importing VRML1 file FAILED");
    message_dialog("Could not import the VRML file %s:\n%s", file_name, log.failure.c_str());
    return nullptr;
  }
  // What could not be understood is on the console; the status line says so.
  if (!log.messages.empty())
    display_message("Done - %zu notes on the console (parts of the file may not have been read)",
                    log.messages.size());
  if (log.depth_bound_met)
    message_dialog("VRML file %s: nodes nested deeper than %d levels were left out.", file_name, kWrlMaxDepth);
  return world;
}
