#include "msh_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "msh_keywords.h"
#include "quib.h"

namespace {

const float kKeyTolerance = 0.00005f;

bool close(float a, float b) { return std::fabs(a - b) <= kKeyTolerance; }

// A total order of floats for sorting (NaN after everything, equal to NaN).
int compare_exact(float a, float b) {
  bool na = std::isnan(a), nb = std::isnan(b);
  if (na || nb) return na == nb ? 0 : (na ? 1 : -1);
  return a < b ? -1 : (a > b ? 1 : 0);
}

// Keys sorted by vertex, then normal and texture coordinates.
bool key_before(const MshCornerKey &a, const MshCornerKey &b) {
  if (a.order != b.order) return a.order < b.order;
  const float fa[5] = {a.nx, a.ny, a.nz, a.u, a.v}, fb[5] = {b.nx, b.ny, b.nz, b.u, b.v};
  for (int i = 0; i < 5; i++)
    if (int c = compare_exact(fa[i], fb[i])) return c < 0;
  return false;
}

// A name on one line of reasonable length: line ends become blanks, and it is
// cut to 256 bytes (at a character boundary), so that the reader, which
// reads lines of at most 1022 characters, never splits its line.
std::string one_line(const char *text) {
  std::string s = text ? text : "";
  for (char &c : s)
    if (c == '\n' || c == '\r') c = ' ';
  if (s.size() > 256) {
    size_t cut = 256;
    while (cut > 0 && ((unsigned char)s[cut] & 0xC0) == 0x80) cut--;  // inside a UTF-8 character
    s.resize(cut);
  }
  return s;
}

// Buffered text output with "%g" numbers in the "C" notation.
class MshOut {
 public:
  explicit MshOut(FILE *f) : file(f) {}
  ~MshOut() { flush(); }
  void text(const char *s) { text(s, std::strlen(s)); }
  void text(const std::string &s) { text(s.data(), s.size()); }
  void text(const char *s, size_t n) {
    if (buffer.size() + n > kLimit) flush();
    buffer.append(s, n);
  }
  void ch(char c) { buffer.push_back(c); }
  // The keyword and a blank.
  void keyword(MshKeyword k) {
    text(msh_keyword_text(k));
    ch(' ');
  }
  void g(float value) {
    char b[32];
    auto r = std::to_chars(b, b + sizeof b, (double)value, std::chars_format::general, 6);
    text(b, r.ptr - b);
  }
  void integer(long value) {
    char b[24];
    auto r = std::to_chars(b, b + sizeof b, value);
    text(b, r.ptr - b);
  }
  // Numbers separated by blanks, then a line end.
  void floats(std::initializer_list<float> values) {
    bool first = true;
    for (float v : values) {
      if (!first) ch(' ');
      first = false;
      g(v);
    }
    ch('\n');
  }
  bool flush() {
    if (!buffer.empty() && std::fwrite(buffer.data(), 1, buffer.size(), file) != buffer.size()) failed = true;
    buffer.clear();
    return !failed;
  }

 private:
  static const size_t kLimit = 1 << 20;
  FILE *file;
  std::string buffer;
  bool failed = false;
};

void visit(QBObject *object, const std::vector<MshMaterial> &materials, const std::vector<MshTexture> &textures,
           std::vector<MshGroup> &groups) {
  MshGroup g;
  if (msh_build_group(object, materials, textures, g)) groups.push_back(std::move(g));
  for (listitem *l = object->children; l; l = l->next) visit((QBObject *)l->data, materials, textures, groups);
}

float alpha_of(float transparency) { return std::clamp(1.0f - transparency, 0.0f, 1.0f); }

}  // namespace

namespace {

// True when the polygon turns the same way at every corner, seen along its
// Newell normal: a fan from its first corner then covers it exactly.
bool is_convex(const std::vector<const SVertex *> &c) {
  size_t n = c.size();
  double nx = 0, ny = 0, nz = 0;
  for (size_t i = 0; i < n; i++) {
    const Vertex *a = c[i]->vertex, *b = c[(i + 1) % n]->vertex;
    nx += ((double)a->y - b->y) * ((double)a->z + b->z);
    ny += ((double)a->z - b->z) * ((double)a->x + b->x);
    nz += ((double)a->x - b->x) * ((double)a->y + b->y);
  }
  for (size_t i = 0; i < n; i++) {
    const Vertex *a = c[i]->vertex, *b = c[(i + 1) % n]->vertex, *d = c[(i + 2) % n]->vertex;
    double ux = (double)b->x - a->x, uy = (double)b->y - a->y, uz = (double)b->z - a->z;
    double wx = (double)d->x - b->x, wy = (double)d->y - b->y, wz = (double)d->z - b->z;
    double turn = (uy * wz - uz * wy) * nx + (uz * wx - ux * wz) * ny + (ux * wy - uy * wx) * nz;
    if (!(turn > 0)) return false;  // also for NaN
  }
  return true;
}

// Calls visit(a, b, c, material) for the triangles of the object's polygons,
// the last polygon's first (as the host's triangle list has them):
// triangles as they are, convex polygons as a fan from their first corner,
// other polygons through the tessellator. Lines are left out.
template <typename Visit>
void for_each_triangle(QBObject *object, Visit visit) {
  std::vector<Surface *> polygons;
  for (listitem *l = object->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    if (s->type == SURFACE_POLYGON && s->numvert >= 3) polygons.push_back(s);
  }
  std::vector<const SVertex *> c;
  for (auto p = polygons.rbegin(); p != polygons.rend(); ++p) {
    Surface *s = *p;
    c.clear();
    for (listitem *l = s->svlist; l; l = l->next) c.push_back((SVertex *)l->data);
    if (c.size() == 3 || is_convex(c)) {
      for (size_t i = 1; i + 1 < c.size(); i++) visit(c[0], c[i], c[i + 1], s->col);
      continue;
    }
    listitem *pieces = surface_get_triangulations(s);
    for (listitem *l = pieces; l; l = l->next) {
      Surface *t = (Surface *)l->data;
      if (t->numvert < 3) continue;
      listitem *k = t->svlist;
      visit((SVertex *)k->data, (SVertex *)k->next->data, (SVertex *)k->next->next->data, t->col);
    }
    qb_surfacelist_free(&pieces);
  }
}

}  // namespace

bool msh_keys_equal(const MshCornerKey &a, const MshCornerKey &b) {
  return a.vertex == b.vertex && close(a.nx, b.nx) && close(a.ny, b.ny) && close(a.nz, b.nz) && close(a.u, b.u) &&
         close(a.v, b.v);
}

MshKeyTable::MshKeyTable(std::vector<MshCornerKey> keys) {
  // Vertex orders are small and dense: the keys go into place by a counting
  // sort on the order, then each vertex's few keys are sorted among
  // themselves (insertion sort, stable).
  int orders = 0;
  for (const MshCornerKey &k : keys) orders = std::max(orders, k.order + 1);
  std::vector<int> start(orders + 1, 0);
  for (const MshCornerKey &k : keys) start[k.order + 1]++;
  for (int i = 0; i < orders; i++) start[i + 1] += start[i];
  std::vector<int> sorted(keys.size());  // key indices in sorted order
  {
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (int i = 0; i < (int)keys.size(); i++) sorted[fill[keys[i].order]++] = i;
  }
  auto before = [&keys](int a, int b) { return key_before(keys[a], keys[b]); };
  for (int o = 0; o < orders; o++) {
    auto begin = sorted.begin() + start[o], end = sorted.begin() + start[o + 1];
    if (end - begin > 16) {
      std::stable_sort(begin, end, before);  // a vertex many surfaces meet at
      continue;
    }
    for (auto i = begin + 1; i < end; ++i)
      for (auto j = i; j > begin && before(*j, *(j - 1)); --j) std::iter_swap(j, j - 1);
  }
  first.assign(orders, -1);
  kept.reserve(keys.size());  // address space only: pages are touched as keys are kept
  next.reserve(keys.size());
  for (int i : sorted) {
    const MshCornerKey &k = keys[i];
    if (kept.empty() || !msh_keys_equal(kept.back(), k))
      add(k, kept.empty() || kept.back().order != k.order ? -1 : (int)kept.size() - 1);
  }
}

int MshKeyTable::find(const MshCornerKey &k) {
  int last = -1;
  if (k.order >= 0 && k.order < (int)first.size())
    for (int i = first[k.order]; i >= 0; i = next[i]) {
      if (msh_keys_equal(kept[i], k)) return i;
      last = i;
    }
  add(k, last);
  return (int)kept.size() - 1;
}

void MshKeyTable::add(const MshCornerKey &k, int after) {
  int index = (int)kept.size();
  kept.push_back(k);
  next.push_back(-1);
  if (k.order < 0) return;
  if ((int)first.size() <= k.order) first.resize(k.order + 1, -1);
  // A new key goes at the end of its vertex's chain (`after` is that end
  // when the caller knows it).
  if (after < 0 && first[k.order] >= 0)
    for (after = first[k.order]; next[after] >= 0;) after = next[after];
  if (after < 0)
    first[k.order] = index;
  else
    next[after] = index;
}

void msh_collect_materials(QBObject *object, std::vector<MshMaterial> &materials,
                           std::vector<MshTexture> &textures) {
  if (object->has_texture) {
    int id = object->texture_index;
    if (id < (int)textures.size() && !textures[id].number) {
      if (const char *name = texture_id_to_name(id)) {
        textures[id].number = 1;
        std::string file = name;
        std::replace(file.begin(), file.end(), '\\', '/');
        size_t slash = file.rfind('/');
        textures[id].file = slash == std::string::npos ? file : file.substr(slash + 1);
      }
    }
  }
  for (listitem *l = object->geom.surfacelist; l; l = l->next) {
    int col = ((Surface *)l->data)->col;
    if (col >= (int)materials.size() || materials[col].number) continue;
    QBMaterial *pm = qb_palette_get_material(col);
    if (!pm) continue;
    MshMaterial &m = materials[col];
    m.number = 1;
    qb_entity_get_rgb_value(pm, "diffuse", m.diffuse);
    qb_entity_get_rgb_value(pm, "ambient", m.ambient);
    qb_entity_get_rgb_value(pm, "emissive", m.emissive);
    qb_entity_get_rgb_value(pm, "specular", m.specular);
    qb_entity_get_float_value(pm, "shininess", &m.power);
    float transparency = 0;
    qb_entity_get_float_value(pm, "transparency", &transparency);
    m.diffuse[3] = m.ambient[3] = m.specular[3] = m.emissive[3] = alpha_of(transparency);
    char *name = nullptr;
    qb_entity_get_string_value(pm, "name", &name);
    m.name = one_line(name);
    m.has_name = true;
  }
  for (listitem *l = object->children; l; l = l->next) msh_collect_materials((QBObject *)l->data, materials, textures);
}

bool msh_build_group(QBObject *object, const std::vector<MshMaterial> &materials,
                     const std::vector<MshTexture> &textures, MshGroup &group) {
  // Keys of different vertices go by list position, the last vertex first:
  // the same scene gives the same file on every run, and as the reader puts
  // each vertex line in front of the list, a file read and written again
  // keeps its vertex order. The vertices' numbering slots hold their
  // positions; a corner at a vertex outside the list comes after them all.
  std::vector<Vertex *> listed;
  listed.reserve(object->geom.numvert);
  for (listitem *l = object->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    v->index = (int)listed.size();
    listed.push_back(v);
  }
  const int n = (int)listed.size();
  std::unordered_map<Vertex *, int> outside;
  auto order_of = [&](Vertex *v) {
    if (v->index >= 0 && v->index < n && listed[v->index] == v) return n - 1 - v->index;
    return outside.emplace(v, n + (int)outside.size()).first->second;
  };
  auto key_of = [&](const SVertex *c) {
    return MshCornerKey{c->vertex, order_of(c->vertex), c->normal.x, c->normal.y, c->normal.z, c->u, c->v};
  };

  size_t corners = 0, triangles = 0;
  for (listitem *l = object->geom.surfacelist; l; l = l->next) {
    const Surface *s = (Surface *)l->data;
    corners += s->numvert;
    if (s->type == SURFACE_POLYGON && s->numvert >= 3) triangles += s->numvert - 2;
  }
  std::vector<MshCornerKey> keys;
  keys.reserve(corners);
  for (listitem *l = object->geom.surfacelist; l; l = l->next)
    for (listitem *c = ((Surface *)l->data)->svlist; c; c = c->next) keys.push_back(key_of((SVertex *)c->data));
  if (keys.empty()) return false;
  MshKeyTable table(std::move(keys));

  group = MshGroup();
  group.label = one_line(object->name);
  if (object->has_texture && object->texture_index < textures.size())
    group.texture = textures[object->texture_index].number ? textures[object->texture_index].number : -1;

  group.triangles.reserve(triangles);
  for_each_triangle(object, [&](const SVertex *a, const SVertex *b, const SVertex *c, int col) {
    group.triangles.push_back(MshTriangle{{table.find(key_of(a)), table.find(key_of(b)), table.find(key_of(c))}});
    group.material = col < (int)materials.size() ? materials[col].number : 0;
  });

  group.vertices.reserve(table.kept.size());
  for (const MshCornerKey &k : table.kept)
    group.vertices.push_back(MshVertex{k.vertex->x, k.vertex->y, k.vertex->z, k.nx, k.ny, k.nz, k.u, k.v});
  return true;
}

bool msh_write_records(FILE *file, const std::vector<MshGroup> &groups, const std::vector<MshMaterial> &materials,
                       const std::vector<MshTexture> &textures) {
  MshOut out(file);
  out.text("MSHX1\n");
  out.keyword(MSH_GROUPS);
  out.integer((long)groups.size());
  out.ch('\n');
  for (const MshGroup &g : groups) {
    if (!g.label.empty()) {
      out.keyword(MSH_LABEL);
      out.text(g.label);
      out.ch('\n');
    }
    out.keyword(MSH_MATERIAL);
    out.integer(g.material);
    out.ch('\n');
    out.keyword(MSH_TEXTURE);
    out.integer(g.texture < 1 ? 0 : g.texture);
    out.ch('\n');
    out.keyword(MSH_GEOM);
    out.integer((long)g.vertices.size());
    out.ch(' ');
    out.integer((long)g.triangles.size());
    out.text(" ; ");
    out.text(g.label);
    out.ch('\n');
    for (const MshVertex &v : g.vertices) out.floats({-v.x, v.y, v.z, -v.nx, v.ny, v.nz, v.u, -v.v});
    for (const MshTriangle &t : g.triangles) {
      out.integer(t.corner[2]);
      out.ch(' ');
      out.integer(t.corner[1]);
      out.ch(' ');
      out.integer(t.corner[0]);
      out.ch('\n');
    }
  }

  long used = std::count_if(materials.begin(), materials.end(), [](const MshMaterial &m) { return m.number; });
  out.keyword(MSH_MATERIALS);
  out.integer(used);
  out.ch('\n');
  for (const MshMaterial &m : materials)
    if (m.number) {
      out.text(m.name);
      out.ch('\n');
    }
  for (const MshMaterial &m : materials)
    if (m.number) {
      out.keyword(MSH_MATERIAL);
      out.text(m.name);
      out.ch('\n');
      out.floats({m.diffuse[0], m.diffuse[1], m.diffuse[2], m.diffuse[3]});
      out.floats({m.ambient[0], m.ambient[1], m.ambient[2], m.ambient[3]});
      out.floats({m.specular[0], m.specular[1], m.specular[2], m.specular[3], m.power});
      out.floats({m.emissive[0], m.emissive[1], m.emissive[2], m.emissive[3]});
    }

  used = std::count_if(textures.begin(), textures.end(), [](const MshTexture &t) { return t.number; });
  out.keyword(MSH_TEXTURES);
  out.integer(used);
  out.ch('\n');
  for (const MshTexture &t : textures)
    if (t.number) {
      out.text(t.file);
      out.ch('\n');
    }
  return out.flush();
}

int msh_write_file(const char *file_name, QBObject *top) {
  std::vector<MshMaterial> materials(std::max(0, qb_get_num_palette()));
  std::vector<MshTexture> textures(std::max(0, qb_get_num_textures()));
  if (!materials.empty() || !textures.empty()) msh_collect_materials(top, materials, textures);
  int number = 0;
  for (MshMaterial &m : materials)
    if (m.number) m.number = ++number;
  number = 0;
  for (MshTexture &t : textures)
    if (t.number) t.number = ++number;

  std::vector<MshGroup> groups;
  visit(top, materials, textures, groups);
  std::reverse(groups.begin(), groups.end());

  return qb_save_file(file_name, "error opening file \"%s\"", "error writing file \"%s\"",
                      [&](FILE *out) { return msh_write_records(out, groups, materials, textures); });
}
