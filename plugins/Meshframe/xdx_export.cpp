/*
 * Turns an object tree into ".x" text in one pass over buffered output. A first walk counts
 * corners and gathers the pairs of texture slot and palette index in use; the header and the
 * materials are written from those totals, so it has to come first. The second walk writes nested
 * frames, and for each mesh it copies the surfaces, builds a corner table, merges it and derives
 * all the vertex, face, normal and texture lists from the same output order. Cancelling and
 * non-finite numbers leave the walk as an exception, while write errors only set a flag reported
 * at the end.
 */
#include "xdx_export.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "quib.h"
#include "xdx_corner_table.h"
#include "xdx_format.h"

// Position n holds option n. Here options 4 to 7, 12, 14, 17, 19, 22 to 26, 28 and 29 are on, and
// the last character limits numbers to six places. Option 3 is off, which makes the exporter
// negate z.
const char XDX_DEFAULT_OPTIONS[XDX_OPTION_COUNT + 1] = "00001111000010100101001111101100000000000000000006";

// A null text changes nothing, and a short one such as "0001" replaces only options 0 to 3. The
// end mark goes at the fixed last position rather than after the copied part, so the untouched
// options behind it stay in the string.
void XdxOptions::set(const char *text) {
  if (!text) return;
  size_t n = std::min<size_t>(std::strlen(text), XDX_OPTION_COUNT);
  std::memcpy(chars, text, n);
  chars[XDX_OPTION_COUNT] = 0;
}

// A null name gives an empty string. "my box#1" becomes "my_box_1", and "2nd" becomes "_2nd" with
// the prefix on. The unsigned copy matters: as a signed char, a byte above 127 would be negative
// and fall under the blank test, turning accented letters into '_'.
std::string xdx_clean_name(const char *name, bool digit_prefix) {
  std::string s = name ? name : "";
  for (char &c : s) {
    unsigned char u = (unsigned char)c;
    if (u <= ' ' || u == 127 || std::strchr("{}()[]<>,;\"#/", c)) c = '_';
  }
  if (digit_prefix && !s.empty() && s[0] >= '0' && s[0] <= '9') s.insert(s.begin(), '_');
  return s;
}

namespace {

// Thrown to unwind the walk: the user cancelled, or a number cannot be
// written.
struct XdxStop {
  // What run() returns once it has caught the stop.
  XdxResult result;
};

const char kVersion[] = "1.9";

bool is_polygon(const Surface *s) { return s->type == SURFACE_POLYGON; }
bool is_line(const Surface *s) { return s->type == SURFACE_CLOSED_LINE || s->type == SURFACE_LINE; }

// The geometry that stands for the object: its subdivided copy when asked
// for and built.
QBObject *geometry_of(QBObject *o, bool use_subdivision) {
  // Levels count from 1 and the array from 0, so level 2 takes subdivisions[1]; the range test
  // must stay ahead of that lookup. Callers use the result for surfaces and vertices only and keep
  // reading name, location, texture and children from the original object.
  int level = o->subdivision_level;
  if (use_subdivision && level > 0 && level <= QB_MAX_SUBDIV_LEVELS && o->subdivisions[level - 1])
    return o->subdivisions[level - 1];
  return o;
}

// Slot 0 means no texture, so texture index 0 becomes slot 1. The slot is part of the material
// name, and write_materials and write_material_list must both take it from here for the names to
// match.
int texture_slot(const QBObject *o) { return o->has_texture ? o->texture_index + 1 : 0; }

std::vector<SVertex *> corners_of(const Surface *s) {
  std::vector<SVertex *> c;
  c.reserve(s->numvert);
  for (listitem *l = s->svlist; l; l = l->next) c.push_back((SVertex *)l->data);
  return c;
}

class Exporter {
 public:
  // Options, header texts and hooks are kept by reference and must outlive the exporter.
  Exporter(FILE *f, const XdxOptions &o, const XdxHeaderTexts &h, const XdxHooks &k)
      : file(f), opt(o), header(h), hooks(k), zsign(o.on(3) ? 1.0f : -1.0f) {}

  // collect() has to run first: the header prints its corner total and the materials come from its
  // set. The count is patched after the frames, when the number of written vertices is known, and
  // needs the position that the option 1 header recorded. After a stop for a non-finite number the
  // buffered rest is dropped instead of flushed.
  XdxResult run(QBObject *world, std::string *problem) {
    try {
      collect(world);
      write_header();
      if (opt.on(6)) write_materials();
      write_frame(world, Point3{0, 0, 0}, 0, 0);
      if (opt.on(1) && opt.on(23)) patch_vertex_count();
      flush();
    } catch (const XdxStop &stop) {
      if (problem) *problem = message;
      if (stop.result == XDX_CANCELLED) {
        text("\n\n##### Abort by User !!! #####\n\n");
        flush();
      }
      return stop.result;
    }
    return failed ? XDX_WRITE_ERROR : XDX_WRITTEN;
  }

 private:
  // ---------------------------------------------------------------- output

  void text(const char *s) { text(s, std::strlen(s)); }
  void text(const std::string &s) { text(s.data(), s.size()); }
  // Flushes once a mebibyte has gathered. ch() does not test the size, so text added through it
  // waits for the next text() call.
  void text(const char *s, size_t n) {
    buffer.append(s, n);
    if (buffer.size() >= (1u << 20)) flush();
  }
  void ch(char c) { buffer.push_back(c); }
  void integer(long value) { text(std::to_string(value)); }
  // A number in the chosen notation; one that is infinite or not a number
  // stops the export (the notation has no form for it).
  void num(float value) {
    // Only raises a flag, since the owner of the number is not known here. check_finite() throws
    // once the current material or object is done and can be named.
    if (!std::isfinite(value)) not_finite = true;
    char b[XDX_NUMBER_MAX];
    text(b, xdx_format_float_to(b, value, opt.on(17), opt.places()));
  }
  // Bytes count as written even when fwrite fails, so position() stays the logical offset in the
  // output; the failure itself is remembered and decides the result at the end of run().
  void flush() {
    if (!buffer.empty() && std::fwrite(buffer.data(), 1, buffer.size(), file) != buffer.size()) failed = true;
    written += (long)buffer.size();
    buffer.clear();
  }
  // An offset from the exporter's first byte. patch_vertex_count() seeks to it from the start of
  // the file, so the stream must be at its beginning when the export starts.
  long position() const { return written + (long)buffer.size(); }

  void check_finite(const char *what, const char *name) {
    if (!not_finite) return;
    message = std::string("Meshframe : ") + what + " \"" + (name ? name : "") +
              "\" holds a number that is infinite or not a number; the .x export stopped and wrote no file.";
    throw XdxStop{XDX_NOT_FINITE};
  }

  // ---------------------------------------------------------------- interface

  void status(const char *s) {
    if (hooks.status) hooks.status(s);
  }
  // Polls run at most every 50 ms: they process the interface's events,
  // which costs far more than a corner. False when not yet due.
  bool poll_due() {
    // Without hooks the clock is not even read. The first call is due at once, and poll() and
    // progress_poll() share the one timer, so a poll by either delays the other.
    if (!hooks.cancelled && !hooks.status && !hooks.progress) return false;
    auto now = std::chrono::steady_clock::now();
    if (polled && now - last_poll < std::chrono::milliseconds(50)) return false;
    polled = true;
    last_poll = now;
    return true;
  }
  void poll(const char *status_text) {
    if (!poll_due()) return;
    if (status_text) status(status_text);
    if (hooks.cancelled && hooks.cancelled()) throw XdxStop{XDX_CANCELLED};
  }
  void progress_poll() {
    if (!poll_due()) return;
    // Both numbers count corners, duplicates included: 1500 of 6000 gives 25. The test for zero
    // guards the division, and the cap holds the bar at 100 should more corners be processed than
    // collect() predicted.
    if (hooks.progress && expected > 0) hooks.progress((int)std::min(100LL, (long long)processed * 100 / expected));
    if (hooks.cancelled && hooks.cancelled()) throw XdxStop{XDX_CANCELLED};
  }

  // ---------------------------------------------------------------- collect

  void collect(QBObject *o) {
    // Must pick the same geometry as write_frame(), or the corner total and the material set would
    // describe other surfaces than those written.
    QBObject *g = geometry_of(o, opt.on(28));
    if (o->type == OBJECT_TYPE_POLY) {
      for (listitem *l = g->geom.surfacelist; l; l = l->next) {
        Surface *s = (Surface *)l->data;
        int n = s->numvert;
        if (!is_polygon(s) || n < 3) continue;
        // Cutting n corners into triangles gives n - 2 of them, so 3n - 6 corners: a quad counts
        // 6, and 12 when two-sided surfaces are doubled. A triangle stays at 3.
        long corners = opt.on(9) ? 3 * n - 6 : n;
        if ((s->flags & SURFACE_TWOSIDED) && opt.on(22)) corners *= 2;
        expected += corners;
        used.insert({texture_slot(o), s->col});
      }
    }
    for (listitem *l = o->children; l; l = l->next) collect((QBObject *)l->data);
  }

  // ---------------------------------------------------------------- header

  void write_header() {
    text("xof 0302txt 0064\n\n");
    text("// Created by " + header.version + "\n");
    text(std::string("// Exported with the plug-in Meshframe.p, Version ") + kVersion + "\n\n\n\n");
    if (!opt.on(1)) return;
    text("\n//\n// ***** Model Information ( Quib model ) *****\n//\n// ");
    const std::string &info = header.model_info;
    for (size_t i = 0; i < info.size(); i++) {
      // Each line of the report gets its own comment mark so that none of it is read as data. A
      // line end in last place is written bare, because the text that follows brings its own mark.
      if (info[i] == '\n' && i + 1 < info.size())
        text("\n// ");
      else
        ch(info[i]);
    }
    text("//\n//\n//\n// ***** Model Information ( X file ) *****\n//\n");
    text("// Total number of vertices : ");
    placeholder = position();
    // The width covers the digits plus the six blanks written after them. With 1200 expected
    // corners it is 10, so a later count of 800 is padded to 10 characters and replaces exactly
    // that stretch, leaving the line end alone.
    placeholder_width = (int)std::to_string(expected).size() + 6;
    integer(expected);
    text("      \n");
    text("// Number of vertices used by surfaces : " + std::to_string(expected) + "\n");
    text("//\n\n\n\n");
  }

  void patch_vertex_count() {
    // The placeholder may still sit in the buffer, so it has to reach the file before the seek.
    // The final seek returns to the end, where run() goes on writing.
    flush();
    std::string count = std::to_string(vertices_written);
    if ((int)count.size() > placeholder_width) return;  // never overwrite what follows
    count.resize(placeholder_width, ' ');
    if (std::fseek(file, placeholder, SEEK_SET) != 0 || std::fwrite(count.data(), 1, count.size(), file) != count.size() ||
        std::fseek(file, 0, SEEK_END) != 0)
      failed = true;
  }

  // ---------------------------------------------------------------- materials

  void write_materials() {
    int palette = qb_get_num_palette();
    // One material per pair of slot and palette index, in sorted order; the same colour on objects
    // with two different textures is written twice under two names.
    for (const auto &key : used) {
      int slot = key.first, m = key.second;
      float diffuse[3], specular[3], emissive[3], shininess, transparency;
      QBMaterial *pm = m >= 0 && m < palette ? qb_palette_get_material(m) : nullptr;
      if (pm) {
        qb_entity_get_rgb_value(pm, "diffuse", diffuse);
        qb_entity_get_rgb_value(pm, "specular", specular);
        qb_entity_get_rgb_value(pm, "emissive", emissive);
        qb_entity_get_float_value(pm, "shininess", &shininess);
        qb_entity_get_float_value(pm, "transparency", &transparency);
      } else {
        // A material number beyond the palette shows as a new material.
        material_template_t t;
        qb_material_template_init(&t);
        std::memcpy(diffuse, t.rgb, sizeof diffuse);
        std::memcpy(specular, t.specular, sizeof specular);
        std::memcpy(emissive, t.emissive, sizeof emissive);
        shininess = t.shininess;
        transparency = t.transparency;
      }
      // A textured material is plain white with no highlight or glow unless option 19 keeps its
      // own colours. Option 18 drops power and specular but leaves the emissive colour.
      bool plain = slot == 0 || opt.on(19);
      float face[4] = {1, 1, 1, 1}, power = 0, spec[3] = {0, 0, 0}, emis[3] = {0, 0, 0};
      if (plain) {
        // The fourth value is opacity, so a transparency of 0.25 is written as 0.75.
        face[0] = diffuse[0], face[1] = diffuse[1], face[2] = diffuse[2], face[3] = 1 - transparency;
        if (!opt.on(18)) {
          power = shininess;
          std::memcpy(spec, specular, sizeof spec);
        }
        std::memcpy(emis, emissive, sizeof emis);
      }
      text("Material MatTex_" + std::to_string(m) + "_" + std::to_string(slot) + " {\n  ");
      for (int i = 0; i < 4; i++) {
        num(face[i]);
        text(i < 3 ? "; " : ";;\n  ");
      }
      num(power);
      text(";\n  ");
      for (int i = 0; i < 3; i++) {
        num(spec[i]);
        text(i < 2 ? "; " : ";;\n  ");
      }
      for (int i = 0; i < 3; i++) {
        num(emis[i]);
        text(i < 2 ? "; " : ";;\n");
      }
      if (slot > 0 && opt.on(5)) {
        // Back from slot to texture index, tested against the number of textures before the
        // lookup; an index beyond them gives an empty file name.
        const char *name = slot - 1 < qb_get_num_textures() ? texture_id_to_name(slot - 1) : nullptr;
        std::string file = name ? name : "";
        if (opt.on(4)) {
          // Keeps what follows the last separator: "maps/wood.bmp" becomes "wood.bmp". A name
          // without one stays whole.
          size_t cut = file.find_last_of("/\\:");
          if (cut != std::string::npos) file = file.substr(cut + 1);
        }
        text("  TextureFileName { \"" + file + "\"; }\n");
      }
      text("}\n\n");
      check_finite("the material", pm ? pm->name : "");
    }
  }

  // ---------------------------------------------------------------- frames

  // The name of a frame, mesh or comment: the object's name and/or its tree
  // number with the prefix.
  std::string name_of(QBObject *o, const std::string &tree, const char *prefix) const {
    // With options 14 and 15 both on, an object Cube gives a mesh name such as
    // "Cube__MSH_1_0_0_1". With only 14 the prefix is left out, so the frame and the mesh of one
    // object carry the same name; with neither the result is empty.
    std::string s;
    if (opt.on(14)) s += xdx_clean_name(o->type == OBJECT_TYPE_WORLD ? "WORLD" : o->name, opt.on(29));
    if (opt.on(14) && opt.on(15)) s += "__";
    if (opt.on(15)) s += prefix + tree;
    return s;
  }

  // The data must end up on one line, since a line end would close the comment and leave the rest
  // as file content. "a\nb" becomes "a # b"; other control characters are dropped, and trailing
  // blanks and '#' are trimmed.
  void write_data_comment(QBObject *o, const std::string &tree) {
    const char *d = o->data;
    if (!d || !*d) return;
    while (*d && (unsigned char)*d < 32) d++;
    std::string s;
    for (; *d; d++) {
      if (*d == '\n')
        s += " # ";
      else if ((unsigned char)*d >= 32)
        s += *d;
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '#')) s.pop_back();
    text("\n\n// DATA *" + name_of(o, tree, "") + "  ## " + s + " ##\n");
  }

  void write_frame(QBObject *o, Point3 reference, int sibling, int parent_index) {
    depth++;
    if (o->type != OBJECT_TYPE_LIGHT) counter++;
    // Depth, the parent's number among its siblings, the object's own such number, and a running
    // counter: the world is 0_0_0_0 and its first child 1_0_0_1. Lights advance neither the
    // counter nor the sibling number, so they leave no gaps.
    std::string tree = std::to_string(depth) + "_" + std::to_string(parent_index) + "_" + std::to_string(sibling) +
                       "_" + std::to_string(counter);
    if (opt.on(2)) write_data_comment(o, tree);

    QBObject *g = geometry_of(o, opt.on(28));
    int polygons = 0, lines = 0;
    for (listitem *l = g->geom.surfacelist; l; l = l->next) {
      Surface *s = (Surface *)l->data;
      if (is_polygon(s) && s->numvert >= 3) polygons++;
      // Lines are counted even when option 21 is off, because an object made of lines alone gets
      // no frame below. Their coordinates go out as they are, apart from the z sign, and not
      // relative to a frame.
      if (is_line(s)) {
        if (opt.on(21)) {
          if (lines == 0) ch('\n');
          text("// LINE *" + name_of(o, tree, "") + "  # " + std::to_string(s->numvert));
          for (listitem *c = s->svlist; c; c = c->next) {
            Vertex *v = ((SVertex *)c->data)->vertex;
            text("  :  ");
            num(v->x);
            ch(' ');
            num(v->y);
            ch(' ');
            num(zsign * v->z);
          }
          ch('\n');
        }
        lines++;
      }
    }

    // Without a frame the mesh is still written, placed against the enclosing frame through the
    // origin chosen below.
    bool frame = !opt.on(10) && o->type != OBJECT_TYPE_LIGHT && !(lines > 0 && polygons == 0);
    if (opt.on(20) && o->type == OBJECT_TYPE_POLY && !o->children) frame = false;
    Point3 L = o->loc;
    if (frame) {
      text("\nFrame " + name_of(o, tree, "FRM_") + " {\n");
      text("\nFrameTransformMatrix {\n");
      // The last row holds the move from the enclosing frame. With the frame around it at x = 2
      // and this object at x = 5 it says 3, and a vertex at x = 6 is written as 1, so the sum 2 +
      // 3 + 1 restores 6.
      float row[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0},
                         {L.x - reference.x, L.y - reference.y, zsign * (L.z - reference.z), 1}};
      for (int r = 0; r < 4; r++) {
        text("  ");
        for (int c = 0; c < 4; c++) {
          num(row[r][c]);
          text(c < 3 ? ", " : (r < 3 ? ",\n" : ";;\n"));
        }
      }
      text("}\n");
    }
    if (o->type == OBJECT_TYPE_POLY && g->geom.vertexlist && polygons > 0) {
      Point3 origin = opt.on(10) ? Point3{0, 0, 0} : (frame ? L : reference);
      text("\nMesh " + name_of(o, tree, "MSH_") + " {\n");
      write_mesh(o, g, origin);
      text("\n}\n");
    }
    // Covers the lines, the matrix and the mesh of this object together, before its children can
    // raise the flag under another name.
    check_finite("the object", o->name);

    // Children are placed relative to this object only when it wrote a frame
    // they sit in; otherwise relative to the frame this object sits in.
    Point3 child_reference = frame && (o->type == OBJECT_TYPE_GROUP || o->type == OBJECT_TYPE_WORLD || o->children)
                                 ? L
                                 : reference;
    int written_children = 0;
    for (listitem *l = o->children; l; l = l->next) {
      QBObject *child = (QBObject *)l->data;
      write_frame(child, child_reference, written_children, sibling);
      if (child->type != OBJECT_TYPE_LIGHT) written_children++;
    }
    // Closed after the children, which is what nests their frames inside this one.
    if (frame) text("\n}\n");
    depth--;
  }

  // ---------------------------------------------------------------- meshes

  // The surfaces a mesh writes: copies of its polygons (or their triangles),
  // each two-sided one preceded by a reversed copy with negated normals.
  std::vector<Surface *> prepare_surfaces(QBObject *g) {
    // The caller owns the returned surfaces and must free them. Because they are copies,
    // write_mesh() may overwrite their normals and texture coordinates without touching the scene.
    std::vector<Surface *> list;
    for (listitem *l = g->geom.surfacelist; l; l = l->next) {
      Surface *s = (Surface *)l->data;
      if (!is_polygon(s) || s->numvert < 3) continue;
      std::vector<Surface *> pieces;
      if (opt.on(9) && s->numvert > 3) {
        listitem *t = surface_get_triangulations(s);
        for (listitem *p = t; p; p = p->next) pieces.push_back((Surface *)p->data);
        // The triangles were taken over into pieces; just the list that carried them goes.
        list_free(&t);
      } else {
        pieces.push_back(surface_clone(s, g));
      }
      if (opt.on(22)) {
        std::vector<Surface *> fronted;
        for (Surface *piece : pieces) {
          if (!(piece->flags & SURFACE_TWOSIDED)) continue;
          Surface *back = surface_clone(piece, g);
          back->normal = Point3{-back->normal.x, -back->normal.y, -back->normal.z};
          for (listitem *c = back->svlist; c; c = c->next) {
            SVertex *corner = (SVertex *)c->data;
            corner->normal = Point3{-corner->normal.x, -corner->normal.y, -corner->normal.z};
          }
          list_reverse(&back->svlist);
          // Inserting at the front reverses the order of the backs: two-sided pieces A and B end
          // up as back of B, back of A, A, B.
          fronted.insert(fronted.begin(), back);
        }
        pieces.insert(pieces.begin(), fronted.begin(), fronted.end());
      }
      list.insert(list.end(), pieces.begin(), pieces.end());
    }
    return list;
  }

  // Merging compares exactly, so normals that differ by calculation noise would keep corners
  // apart. Six decimals bring 0.70710678 and 0.70710681 to the same value.
  static float round_micro(float x) { return (float)(std::round((double)x * 1000000.0) / 1000000.0); }

  // A triangle reads "3;0,1,2;", with a comma between faces and a semicolon after the last.
  // write_mesh() uses it for the mesh and again for the normals, which share the indices because
  // there is one normal per output vertex.
  void write_face_lists(const std::vector<std::vector<int>> &faces) {
    ch('\n');
    integer((long)faces.size());
    text(";\n");
    for (size_t f = 0; f < faces.size(); f++) {
      const std::vector<int> &idx = faces[f];
      integer((long)idx.size());
      ch(';');
      for (size_t i = 0; i < idx.size(); i++) {
        if (i) ch(',');
        integer(idx[i]);
      }
      ch(';');
      text(f + 1 < faces.size() ? ",\n" : ";\n");
    }
  }

  void write_mesh(QBObject *o, QBObject *g, Point3 origin) {
    // Has to come before prepare_surfaces(), which copies the surfaces together with their
    // normals.
    object_calc_normals_force(g);
    std::vector<Surface *> surfaces = prepare_surfaces(g);
    // A destructor does the freeing because a poll further down can throw and skip the end of the
    // method. The corner table points into these surfaces, so they have to live as long as it is
    // used.
    struct Free {
      std::vector<Surface *> &list;
      ~Free() {
        for (Surface *s : list) surface_free(s);
      }
    } free_surfaces{surfaces};

    bool textured = opt.on(5) && opt.on(6) && o->has_texture;
    for (Surface *s : surfaces) {
      bool flat = !(s->flags & SURFACE_SMOOTH);
      for (listitem *c = s->svlist; c; c = c->next) {
        SVertex *corner = (SVertex *)c->data;
        // Coordinates that will not be written are made equal, since they would otherwise stop
        // corners from merging. Option 12 does the same for normals when option 7 leaves them out.
        if (!textured) corner->u = corner->v = 0;
        if (opt.on(12)) {
          if (!opt.on(7)) {
            corner->normal = Point3{0, 0, 0};
          } else {
            // All corners of a flat surface take the surface's normal, so neighbouring flat
            // surfaces in one plane can share vertices. This must precede the rounding, so that
            // the value compared is the rounded one.
            if (flat) corner->normal = s->normal;
            corner->normal = Point3{round_micro(corner->normal.x), round_micro(corner->normal.y),
                                    round_micro(corner->normal.z)};
          }
        }
      }
    }

    // Corner table, merged.
    XdxCornerTable table;
    // Corner c of surface si is entry first_entry[si] + c. The values ascend, which surface_of()
    // relies on.
    std::vector<int> first_entry;  // of each surface
    for (Surface *s : surfaces) {
      size_t before = table.entries.size();
      first_entry.push_back((int)before);
      table.add_surface_corners(corners_of(s));
      // True when the table size passes a multiple of 100: going from 98 to 102 entries compares 0
      // with 1.
      if (before / 100 != table.entries.size() / 100) poll("Export X File - Create Vertex List ...");
    }
    if (opt.on(23)) {
      auto tick = [](int done, int total, int, void *self) {
        Exporter *e = (Exporter *)self;
        char status_text[96];
        std::snprintf(status_text, sizeof status_text, "Export X File - Optimize Vertices ( %d %% ) ...",
                      total ? (int)((long long)done * 100 / total) : 100);
        e->poll(status_text);
        // Cancelling does not use the return value: poll() throws, and the exception passes out
        // through merge().
        return false;
      };
      table.merge(tick, this);
    }

    // Vertices, each surface's corners from the last.
    status("Export X File - Mesh Vertices ...");
    // The position in this list is the output index. Texture coordinates, normals and duplication
    // indices all walk it, which keeps their lists in step with the vertices.
    std::vector<int> written_entries;  // entry of each output vertex
    written_entries.reserve(table.unique);
    std::unordered_map<Vertex *, int> first_output;  // option 13
    // The count goes out ahead of the vertices, so it must equal the number of entries the loop
    // below does not skip.
    integer(table.unique);
    ch(';');
    for (size_t si = 0; si < surfaces.size(); si++) {
      int n = surfaces[si]->numvert;
      for (int c = n - 1; c >= 0; c--) {
        XdxCornerEntry &e = table.entries[first_entry[si] + c];
        if (++processed % 1000 == 0) progress_poll();
        if (e.duplicate_of >= 0) continue;
        if (!written_entries.empty()) ch(',');
        Vertex *v = e.corner->vertex;
        ch('\n');
        num(v->x - origin.x);
        ch(';');
        num(v->y - origin.y);
        ch(';');
        num(zsign * (v->z - origin.z));
        ch(';');
        e.output = (int)written_entries.size();
        if (opt.on(13)) first_output.emplace(v, e.output);
        written_entries.push_back(first_entry[si] + c);
      }
    }
    text(";\n");
    vertices_written += (long)written_entries.size();
    // Needs its own pass: corners are written from the last, so a duplicate can come up before the
    // earlier entry of the same surface it refers to, whose output is then still -1.
    for (XdxCornerEntry &e : table.entries)
      if (e.duplicate_of >= 0) e.output = table.entries[e.duplicate_of].output;

    // Faces.
    status("Export X File - Mesh Surfaces ...");
    std::vector<std::vector<int>> faces(surfaces.size());
    for (size_t si = 0; si < surfaces.size(); si++) {
      int n = surfaces[si]->numvert;
      for (int c = 0; c < n; c++) {
        // Option 11 keeps the corner order; otherwise a quad 0,1,2,3 is listed as 3,2,1,0, which
        // turns the face over.
        int k = opt.on(11) ? c : n - 1 - c;
        faces[si].push_back(table.entries[first_entry[si] + k].output);
      }
    }
    write_face_lists(faces);

    if (opt.on(6)) write_material_list(o, surfaces);

    if (textured) {
      status("Export X File - Texture Coordinates ...");
      text("\nMeshTextureCoords {\n");
      integer((long)written_entries.size());
      ch(';');
      for (size_t i = 0; i < written_entries.size(); i++) {
        const SVertex *corner = table.entries[written_entries[i]].corner;
        if (i) ch(',');
        ch('\n');
        num(o->texture_offset[0] + corner->u * o->texture_repeat[0]);
        ch(';');
        // v is flipped before repeat and offset apply: v = 0.25 with repeat 2 and offset 0.5 gives
        // 0.5 + 0.75 * 2 = 2.
        num(o->texture_offset[1] + (1 - corner->v) * o->texture_repeat[1]);
        ch(';');
      }
      text(";\n}\n");
    }

    if (opt.on(7)) {
      status("Export X File - Mesh Normals ...");
      // Options 8 and 11 each reverse the normals, so both together cancel out. Option 11 is
      // included because it also reverses the winding of the faces. z takes the mirror sign on
      // top.
      float k = (opt.on(8) ? -1.0f : 1.0f) * (opt.on(11) ? -1.0f : 1.0f);
      text("\nMeshNormals{\n");
      integer((long)written_entries.size());
      ch(';');
      for (size_t i = 0; i < written_entries.size(); i++) {
        int entry = written_entries[i];
        const SVertex *corner = table.entries[entry].corner;
        const Surface *s = surfaces[surface_of(first_entry, entry)];
        // For a flat surface under option 12 this is the unrounded surface normal; the corner
        // holds the rounded one used for merging. A vertex shared by several surfaces takes it
        // from the surface of its first entry.
        Point3 n = (opt.on(12) && !(s->flags & SURFACE_SMOOTH)) ? s->normal : corner->normal;
        if (i) ch(',');
        ch('\n');
        num(n.x * k);
        ch(';');
        num(n.y * k);
        ch(';');
        num(n.z * k * zsign);
        ch(';');
      }
      text(";\n");
      write_face_lists(faces);
      text("}\n\n");
    }

    if (opt.on(13)) {
      status("Export X File - Mesh Vert. Duplication Indices ...");
      // Vertices count as the same by pointer, not by position. If outputs 0 and 2 come from one
      // Vertex and 1 from another, the counts are 3 and 2 and the list is 0, 1, 0.
      std::set<Vertex *> distinct;
      for (int entry : written_entries) distinct.insert(table.entries[entry].corner->vertex);
      text("VertexDuplicationIndices {\n");
      integer((long)written_entries.size());
      text(";\n");
      integer((long)distinct.size());
      ch(';');
      for (size_t i = 0; i < written_entries.size(); i++) {
        if (i) ch(',');
        ch('\n');
        integer(first_output[table.entries[written_entries[i]].corner->vertex]);
      }
      text(";\n}\n");
    }
  }

  // The surface an entry belongs to (entries are grouped by surface).
  static size_t surface_of(const std::vector<int> &first_entry, int entry) {
    // The last surface starting at or before the entry: with starts 0, 4, 7, entry 5 finds the 7
    // at place 2, and one less is surface 1.
    return (size_t)(std::upper_bound(first_entry.begin(), first_entry.end(), entry) - first_entry.begin()) - 1;
  }

  void write_material_list(QBObject *o, const std::vector<Surface *> &surfaces) {
    status("Export X File - Mesh Materials ...");
    // Numbers are local to the mesh: colours 7, 3, 7 give the indices 0, 1, 0 and the references
    // 7, 3. The names must repeat those of write_materials().
    std::map<int, int> local;  // material index -> number by first use
    std::vector<int> order;
    for (Surface *s : surfaces)
      if (local.emplace(s->col, (int)order.size()).second) order.push_back(s->col);
    text("\nMeshMaterialList {\n");
    integer((long)order.size());
    text(";\n");
    integer((long)surfaces.size());
    text(";\n");
    for (size_t i = 0; i < surfaces.size(); i++) {
      integer(local[surfaces[i]->col]);
      text(i + 1 < surfaces.size() ? ",\n" : ";;\n");
    }
    for (int col : order) text("{ MatTex_" + std::to_string(col) + "_" + std::to_string(texture_slot(o)) + " }\n");
    text("}\n");
  }

  FILE *file;
  const XdxOptions &opt;
  const XdxHeaderTexts &header;
  const XdxHooks &hooks;
  const float zsign;

  std::string buffer;
  long written = 0;
  bool failed = false;
  // Never cleared, as the next check_finite() ends the export.
  bool not_finite = false;
  std::string message;

  bool polled = false;
  std::chrono::steady_clock::time_point last_poll;

  std::set<std::pair<int, int>> used;  // (texture slot, palette index)
  // write_frame() increments before use, so starting at -1 gives the world 0 for both.
  int depth = -1, counter = -1;
  // expected and processed count corners before merging, vertices_written the vertices actually
  // put out.
  long expected = 0, processed = 0, vertices_written = 0;
  long placeholder = -1;
  int placeholder_width = 0;
};

}  // namespace

XdxResult xdx_write_scene(FILE *out, QBObject *world, const XdxOptions &options, const XdxHeaderTexts &header,
                          const XdxHooks &hooks, std::string *problem) {
  // A new exporter per call, so no counters or flags carry over. The stream stays open for the
  // caller to close.
  Exporter e(out, options, header, hooks);
  return e.run(world, problem);
}
