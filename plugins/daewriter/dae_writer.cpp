/*
 * Writes an object tree as a COLLADA document to a stdio stream. A first walk collects the
 * distinct texture and material pairs, whose positions in the list then name the materials and
 * effects throughout the document. Two further walks write the meshes and the scene nodes; they
 * visit objects in the same order and count the same ones, which is how a node finds its mesh.
 * Mesh vertices are stored relative to their object's location and the nodes put that location
 * back. Stream errors are not checked during writing but once at the end.
 */
#include "dae_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "quib.h"

namespace {

// A (texture, palette material) pair in use; texture -1 for untextured
// objects. Its position in the pair list numbers its material and effect.
struct dae_pair {
  int texture;
  int material;
};

// Characters that would end an attribute or start markup.
std::string xml_escape(const char *text) {
  std::string out;
  // A null text counts as empty. Single quotes pass unchanged, which is fine only while attributes
  // are written in double quotes, as they are here.
  for (const char *p = text ? text : ""; *p; p++) {
    switch (*p) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += *p;
    }
  }
  return out;
}

// Name attributes of the document are XML names without colons: other
// characters become '_', and a name that cannot start one gets a '_' in
// front. Multi-byte characters are letters to XML and stay.
std::string ncname(const char *text) {
  std::string out;
  for (const unsigned char *p = (const unsigned char *)(text ? text : ""); *p; p++) {
    // The character tests are undefined for negative values, so bytes from 0x80 up must be handled
    // as unsigned.
    unsigned char c = *p;
    bool ok = std::isalnum(c) || c == '_' || c == '-' || c == '.' || c >= 0x80;
    out += ok ? (char)c : '_';
  }
  // A digit, '-' or '.' is allowed inside a name but not at its start: "2 cubes:a" becomes
  // "_2_cubes_a". An empty name becomes "_".
  if (out.empty() || !(std::isalpha((unsigned char)out[0]) || out[0] == '_' || (unsigned char)out[0] >= 0x80))
    out.insert(out.begin(), '_');
  return out;
}

// "file://" and the absolute path, every byte but the unreserved ones and
// '/' percent-encoded.
std::string file_uri(const char *name) {
  std::string path = name ? name : "";
  if (path.empty() || path[0] != '/') {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) path = std::string(cwd) + "/" + path;
  }
  std::string out = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      out += (char)c;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

int texture_of(QBObject *o) { return qb_object_has_texture(o) ? qb_object_get_texture_index(o) : -1; }

class DaeWriter {
 public:
  explicit DaeWriter(FILE *out) : f(out) {}

  void write(QBObject *top) {
    prologue();
    // Must run before anything that looks up pair numbers: the material libraries, the polylists
    // and the node bindings all index this list.
    collect_pairs(top);
    materials();
    // COLLADA does not allow an empty geometry library, so a tree without vertices leaves the
    // element out.
    if (has_geometry(top)) {
      std::fputs("<library_geometries>\n", f);
      geometry_number = 0;
      geometries(top);
      std::fputs("</library_geometries>\n", f);
    }
    std::fputs("<library_visual_scenes>\n<visual_scene id=\"Scene\" name=\"Scene\">\n", f);
    // Restarts the count so that the node walk hands out the same numbers the geometry walk did.
    geometry_number = 0;
    // Starting from the origin makes the outermost translations absolute.
    Point3 origin{0, 0, 0};
    nodes(top, origin);
    std::fputs("</visual_scene>\n</library_visual_scenes>", f);
    std::fputs("<scene>\n<instance_visual_scene url=\"#Scene\"/>\n</scene>\n</COLLADA>\n", f);
  }

 private:
  FILE *f;
  std::vector<dae_pair> pairs;
  int geometry_number = 0;
  int group_number = 0;

  void prologue() {
    char now[32];
    std::time_t t = std::time(nullptr);
    std::tm utc;
    // The time is taken in UTC because the format ends in a literal Z. The text is 20 characters
    // long, well within the buffer.
    gmtime_r(&t, &utc);
    std::strftime(now, sizeof now, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::fprintf(f,
                 "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                 "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.0\">\n"
                 "<asset>\n<contributor>\n<author>Quib COLLADA exporter</author>\n"
                 "<authoring_tool>Quib</authoring_tool>\n<comments></comments>\n<copyright></copyright>\n"
                 "</contributor>\n<created>%s</created>\n<modified>%s</modified>\n"
                 "<unit meter=\"1.0\" name=\"meter\"/>\n<up_axis>Y_UP</up_axis>\n</asset>\n",
                 now, now);
  }

  int find_pair(int texture, int material) const {
    for (size_t i = 0; i < pairs.size(); i++)
      if (pairs[i].texture == texture && pairs[i].material == material) return (int)i;
    return -1;
  }

  // Pairs are numbered in the order first met, parents before children. An untextured object with
  // materials 0 and 2 and a child with texture 3 and material 0 give pairs 0 to 2. Material 0
  // appears twice because an effect carries its texture as well as its colours.
  void collect_pairs(QBObject *o) {
    int texture = texture_of(o);
    for (listitem *l = o->geom.surfacelist; l; l = l->next) {
      int m = ((Surface *)l->data)->col;
      if (find_pair(texture, m) < 0) pairs.push_back({texture, m});
    }
    for (listitem *k = o->children; k; k = k->next) collect_pairs((QBObject *)k->data);
  }

  static bool has_geometry(QBObject *o) {
    if (o->geom.numvert > 0) return true;
    for (listitem *k = o->children; k; k = k->next)
      if (has_geometry((QBObject *)k->data)) return true;
    return false;
  }

  void color(const char *element, float r, float g, float b) {
    std::fprintf(f, "<%s>\n<color>%f %f %f %f</color>\n</%s>\n", element, r, g, b, 1.0, element);
  }

  void materials() {
    if (pairs.empty()) return;
    std::fputs("<library_materials>\n", f);
    for (size_t i = 0; i < pairs.size(); i++) {
      std::fprintf(f, "<material id=\"qbmat%d\" name=\"%s\">\n<instance_effect url=\"#Material%d-effect\" />\n</material>\n",
                   (int)i, xml_escape(ncname(qb_material_get_name_index(pairs[i].material)).c_str()).c_str(), (int)i);
    }
    std::fputs("</library_materials>\n", f);

    // Several pairs may share a texture, but image ids are built from the texture number alone and
    // must be unique in the document, so each is listed once.
    std::vector<int> textures;
    for (const dae_pair &p : pairs)
      if (p.texture >= 0 && std::find(textures.begin(), textures.end(), p.texture) == textures.end())
        textures.push_back(p.texture);
    std::sort(textures.begin(), textures.end());
    if (!textures.empty()) {
      std::fputs("<library_images>\n", f);
      for (int t : textures) {
        std::fprintf(f, "<image id=\"ID%d-LibImage\" name=\"ID%d-LibImage\">\n<init_from>%s</init_from>\n</image>\n", t,
                     t, xml_escape(file_uri(texture_id_to_name(t)).c_str()).c_str());
      }
      std::fputs("</library_images>\n", f);
    }

    std::fputs("<library_effects>\n", f);
    for (size_t i = 0; i < pairs.size(); i++) {
      const dae_pair &p = pairs[i];
      material_template_t m;
      // The defaults stand when the palette has no material for this number, so the effect is
      // still written in full.
      qb_material_template_init(&m);
      if (QBMaterial *mat = qb_palette_get_material(p.material)) qb_material_get_template(mat, &m);
      std::fprintf(f, "<effect id=\"Material%d-effect\" name=\"%s\">\n<profile_COMMON>\n", (int)i,
                   xml_escape(ncname(qb_material_get_name_index(p.material)).c_str()).c_str());
      if (p.texture >= 0) {
        int t = p.texture;
        // The diffuse texture refers to the sampler, the sampler to the surface and the surface to
        // the image in the image library, so the ids must agree along the whole chain.
        std::fprintf(f,
                     "<newparam sid=\"ID%d-LibImageSurface\">\n<surface type=\"2D\">\n<init_from>ID%d-LibImage</init_from>\n"
                     "</surface>\n</newparam>\n"
                     "<newparam sid=\"ID%d-LibImageSampler\">\n<sampler2D>\n<source>ID%d-LibImageSurface</source>\n"
                     "<minfilter>LINEAR_MIPMAP_LINEAR</minfilter>\n<magfilter>LINEAR</magfilter>\n</sampler2D>\n</newparam>\n",
                     t, t, t, t);
      }
      std::fputs("<technique sid=\"common\">\n<phong>\n", f);
      // A colour or texture element holds one of the two: a textured pair's
      // diffuse is its texture.
      if (p.texture >= 0)
        std::fprintf(f, "<diffuse>\n<texture texture=\"ID%d-LibImageSampler\" texcoord=\"TEX0\"></texture>\n</diffuse>\n",
                     p.texture);
      else
        color("diffuse", m.rgb[0], m.rgb[1], m.rgb[2]);
      color("specular", m.specular[0], m.specular[1], m.specular[2]);
      std::fprintf(f, "<shininess>\n<float>%f</float>\n</shininess>\n", m.shininess);
      color("reflective", 1, 1, 1);
      std::fprintf(f, "<reflectivity>\n<float>%f</float>\n</reflectivity>\n", 1.0);
      std::fprintf(f, "<transparent opaque=\"A_ONE\">\n<color>%f %f %f %f</color>\n</transparent>\n", 1.0, 1.0, 1.0, 1.0);
      // With opaque mode A_ONE a value of 1 means fully opaque, the reverse of the model's
      // transparency: 0.3 there is written as 0.7.
      std::fprintf(f, "<transparency>\n<float>%f</float>\n</transparency>\n", 1 - m.transparency);
      std::fputs("</phong>\n</technique>\n</profile_COMMON>\n</effect>\n", f);
    }
    std::fputs("</library_effects>\n", f);
  }

  // The pair numbers of the object's texture, in pair order, and whether the
  // object uses each one's material.
  std::vector<int> pairs_of(QBObject *o, bool used_only) const {
    int texture = texture_of(o);
    std::vector<int> out;
    for (size_t i = 0; i < pairs.size(); i++) {
      if (pairs[i].texture != texture) continue;
      // Without this filter the list holds every pair with the object's texture, including
      // materials only other objects use. Geometry accepts that and skips the empty groups; a node
      // should bind only what its mesh names.
      if (used_only) {
        bool used = false;
        for (listitem *l = o->geom.surfacelist; l && !used; l = l->next)
          used = ((Surface *)l->data)->col == pairs[i].material;
        if (!used) continue;
      }
      out.push_back((int)i);
    }
    return out;
  }

  // The object's surfaces grouped by material in pair order (each group as
  // the model lists surfaces of one material).
  std::vector<std::vector<Surface *>> surfaces_by_pair(QBObject *o, const std::vector<int> &list) {
    // Groups stay parallel to the pair list, so a material without surfaces still adds an empty
    // group. Dropping it here would give later polylists the wrong material.
    std::vector<std::vector<Surface *>> groups;
    for (int i : list) {
      listitem *found = nullptr;
      qb_object_get_surfaces_with_material(o, pairs[i].material, &found);
      std::vector<Surface *> g;
      for (listitem *l = found; l; l = l->next) g.push_back((Surface *)l->data);
      // Only the list is released; the groups keep plain pointers to surfaces the model owns.
      list_free(&found);
      groups.push_back(std::move(g));
    }
    return groups;
  }

  // Also closes the source element the caller opened. count is in elements, not floats: 4
  // positions with stride 3 go with a float array of 12. params gives one letter per component, so
  // its length must equal the stride.
  void accessor(int count, int n, const char *array, int stride, const char *params) {
    std::fprintf(f, "<technique_common>\n<accessor count=\"%d\" source=\"#ID%d-%s-Array\" stride=\"%d\">\n", count, n,
                 array, stride);
    for (const char *p = params; *p; p++) std::fprintf(f, "<param name=\"%c\" type=\"float\"/>\n", *p);
    std::fputs("</accessor>\n</technique_common>\n</source>\n", f);
  }

  void geometry(QBObject *o, int n) {
    // Has to come before the polylists, which write each vertex's index. Those indexes must match
    // the order in which the positions are written below.
    int count = qb_object_vertexlist_set_indexes(o);
    if (count <= 0) count = o->geom.numvert;
    Point3 loc = o->loc;
    std::fprintf(f, "<geometry id=\"ID%d\" name=\"%s\">\n<mesh>\n", n, xml_escape(ncname(o->name).c_str()).c_str());
    std::fprintf(f, "<source id=\"ID%d-Position\">\n<float_array count=\"%d\" id=\"ID%d-Position-Array\">", n, 3 * count, n);
    int k = 0;
    for (listitem *l = o->geom.vertexlist; l; l = l->next, k++) {
      Vertex *v = (Vertex *)l->data;
      // Relative to the object's location, because its node translates by that location; absolute
      // values would move the mesh twice.
      std::fprintf(f, "%g %g %g ", v->x - loc.x, v->y - loc.y, v->z - loc.z);
      if (k % 4 == 3) std::fputc('\n', f);
    }
    std::fputs("</float_array>\n", f);
    accessor(count, n, "Position", 3, "XYZ");

    std::vector<int> list = pairs_of(o, false);
    std::vector<std::vector<Surface *>> groups = surfaces_by_pair(o, list);
    // The array sizes stand in front of the data, so corners are counted beforehand. The total
    // fits what the group loops write only if each surface falls into exactly one group.
    int corners = 0;
    for (listitem *l = o->geom.surfacelist; l; l = l->next) corners += ((Surface *)l->data)->numvert;

    std::fprintf(f, "<source id=\"ID%d-Normal\">\n<float_array count=\"%d\" id=\"ID%d-Normal-Array\">\n", n, 3 * corners, n);
    k = 0;
    // Normals are written per corner, group by group. The texture coordinates and the polylist
    // indexes repeat this exact order, so changing one loop means changing all three.
    for (auto &g : groups)
      for (Surface *s : g)
        for (listitem *c = s->svlist; c; c = c->next, k++) {
          SVertex *sv = (SVertex *)c->data;
          std::fprintf(f, "%g %g %g ", sv->normal.x, sv->normal.y, sv->normal.z);
          if (k % 4 == 3) std::fputc('\n', f);
        }
    std::fputs("\n</float_array>\n", f);
    accessor(corners, n, "Normal", 3, "XYZ");

    std::fprintf(f, "<source id=\"ID%d-TexCoord\">\n<float_array count=\"%d\" id=\"ID%d-TexCoord-Array\">", n, 2 * corners, n);
    k = 0;
    for (auto &g : groups)
      for (Surface *s : g)
        for (listitem *c = s->svlist; c; c = c->next, k++) {
          SVertex *sv = (SVertex *)c->data;
          std::fprintf(f, "%g %g ", sv->u, sv->v);
          if (k % 6 == 5) std::fputc('\n', f);
        }
    std::fputs("\n</float_array>\n", f);
    accessor(corners, n, "TexCoord", 2, "ST");
    // Every source comes before the vertices element.
    std::fprintf(f, "<vertices id=\"ID%d-Vertex\">\n<input semantic=\"POSITION\" source=\"#ID%d-Position\"/>\n</vertices>\n",
                 n, n);

    // Counts corners across all groups, unlike k, which only places line breaks. With a triangle
    // in the first group and a quad in the second, the first polylist uses 0 to 2 and the second 3
    // to 6. Normal and texture coordinate share the number because both arrays hold one entry per
    // corner.
    int running = 0;
    for (size_t gi = 0; gi < groups.size(); gi++) {
      const std::vector<Surface *> &g = groups[gi];
      if (g.empty()) continue;
      std::fprintf(f, "<polylist count=\"%d\" material=\"qbmat%d\">\n", (int)g.size(), list[gi]);
      std::fprintf(f,
                   "<input offset=\"0\" semantic=\"VERTEX\" source=\"#ID%d-Vertex\"/>\n"
                   "<input offset=\"1\" semantic=\"NORMAL\" source=\"#ID%d-Normal\"/>\n"
                   "<input offset=\"2\" semantic=\"TEXCOORD\" source=\"#ID%d-TexCoord\"/>\n<vcount>",
                   n, n, n);
      for (size_t i = 0; i < g.size(); i++) {
        // A reader uses these sizes to cut the index list into polygons: a triangle and a quad
        // give "3 4", followed by 7 corners of three indexes each.
        std::fprintf(f, "%d ", g[i]->numvert);
        if (i % 12 == 11) std::fputc('\n', f);
      }
      std::fputs("\n</vcount>\n<p>", f);
      k = 0;
      for (Surface *s : g)
        for (listitem *c = s->svlist; c; c = c->next, k++, running++) {
          std::fprintf(f, "%d %d %d ", ((SVertex *)c->data)->vertex->index, running, running);
          if (k % 4 == 3) std::fputc('\n', f);
        }
      std::fputs("\n</p>\n</polylist>\n", f);
    }
    std::fputs("</mesh>\n</geometry>\n", f);
  }

  void geometries(QBObject *o) {
    // The parent takes its number before its children, and objects without vertices take none. The
    // node walk has to keep to the same rule.
    if (o->geom.numvert > 0) geometry(o, geometry_number++);
    for (listitem *k = o->children; k; k = k->next) geometries((QBObject *)k->data);
  }

  // `anchor` is the location of the nearest enclosing node that translates:
  // a child's translation adds to its parent's, so each node moves by the
  // difference.
  void nodes(QBObject *o, Point3 anchor) {
    bool geometry = o->geom.numvert > 0;
    std::string name = xml_escape(ncname(o->name).c_str());
    // Only objects with vertices use the geometry number; the others count separately under
    // another prefix, so the two kinds of node id cannot collide.
    if (geometry)
      std::fprintf(f, "<node id=\"ID%dinst\" name=\"%s\">\n", geometry_number, name.c_str());
    else
      std::fprintf(f, "<node id=\"Node%d\" name=\"%s\">\n", group_number++, name.c_str());
    if (geometry) {
      Point3 loc = o->loc;
      // A parent at x = 1 with a child at x = 3 gives the child a translation of 2, and the nested
      // nodes add up to 3 again.
      std::fprintf(f, "<translate>%g %g %g</translate>\n", loc.x - anchor.x, loc.y - anchor.y, loc.z - anchor.z);
      // The anchor is passed by value, so this reaches the children but not the siblings. An
      // object without vertices writes no translation and hands its own anchor down unchanged.
      anchor = loc;
      std::fprintf(f, "<instance_geometry url=\"#ID%d\">\n", geometry_number);
      std::vector<int> used = pairs_of(o, true);
      if (!used.empty()) {
        std::fputs("<bind_material>\n<technique_common>\n", f);
        // The symbol matches the material attribute of the mesh's polylists. TEX0 is the name the
        // effect's diffuse texture asks for, and this binding connects it to the mesh's TEXCOORD
        // input.
        for (int i : used)
          std::fprintf(f,
                       "<instance_material symbol=\"qbmat%d\" target=\"#qbmat%d\">\n"
                       "<bind_vertex_input semantic=\"TEX0\" input_semantic=\"TEXCOORD\" input_set=\"0\" />\n"
                       "</instance_material>\n",
                       i, i);
        std::fputs("</technique_common>\n</bind_material>\n", f);
      }
      std::fputs("</instance_geometry>\n", f);
      // Advances only after the id has been used for both the node and its instance, and before
      // the children are visited, as they take the following numbers.
      geometry_number++;
    }
    for (listitem *k = o->children; k; k = k->next) nodes((QBObject *)k->data, anchor);
    std::fputs("</node>\n", f);
  }
};

}  // namespace

int dae_write_document(FILE *out, QBObject *top) {
  if (!out || !top) return 0;
  DaeWriter(out).write(top);
  // Buffered output may fail only when it is flushed, so success needs both a good flush and no
  // error recorded by an earlier write.
  return std::fflush(out) == 0 && !std::ferror(out);
}

int dae_export(const char *file_name, QBObject *top) {
  // The callback turns the writer's 1 or 0 into the bool result; both messages take the file name
  // in their %s.
  return qb_save_file(file_name, "Collada Exporter: can't open file '%s' for writing",
                      "Collada Exporter: error writing file '%s'",
                      [top](FILE *out) { return dae_write_document(out, top) != 0; });
}
