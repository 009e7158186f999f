// Shared pieces of the COLLADA reader tests: small documents made from
// library texts, a read from memory with the lines of the read kept, and
// descriptions of the objects built.
#ifndef QUIB_TESTS_DAE_FIXTURES_H
#define QUIB_TESTS_DAE_FIXTURES_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "exchange_fixtures.h"
#include "fileio/collada/dae_reader.h"
#include "quib/object.h"
#include "quib/vertex.h"

// A document: the asset text (e.g. "<up_axis>Z_UP</up_axis>") and the
// libraries, in a COLLADA root.
inline std::string dae_document(const std::string &libraries, const std::string &asset = "") {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
         "<asset>" + asset + "</asset>\n" + libraries + "\n</COLLADA>\n";
}

// A mesh geometry: a position source of the given numbers (stride 3), an
// optional texture-coordinate source "uv" (stride 2), and the primitives.
inline std::string dae_geometry(const std::string &id, const std::string &positions, const std::string &primitives,
                                const std::string &uvs = "") {
  std::string g = "<geometry id=\"" + id + "\"><mesh>"
                   "<source id=\"" + id + "-pos\"><float_array>" + positions + "</float_array>"
                   "<technique_common><accessor stride=\"3\"/></technique_common></source>";
  if (!uvs.empty())
    g += "<source id=\"uv\"><float_array>" + uvs + "</float_array>"
         "<technique_common><accessor stride=\"2\"/></technique_common></source>";
  g += "<vertices id=\"" + id + "-vtx\"><input semantic=\"POSITION\" source=\"#" + id + "-pos\"/></vertices>";
  return g + primitives + "</mesh></geometry>";
}

// A visual scene of one node instancing the geometry (node text may add
// transforms and a bind_material before the closing tag).
inline std::string dae_scene(const std::string &nodes) {
  return "<library_visual_scenes><visual_scene id=\"s\">" + nodes + "</visual_scene></library_visual_scenes>";
}
inline std::string dae_node(const std::string &name, const std::string &inside) {
  return "<node id=\"" + name + "\" name=\"" + name + "\">" + inside + "</node>";
}

// An instance of the geometry with its material symbols bound to targets
// (pairs "symbol", "#material").
inline std::string dae_instance(const std::string &geometry,
                                const std::vector<std::pair<std::string, std::string>> &bindings = {}) {
  std::string t = "<instance_geometry url=\"#" + geometry + "\">";
  if (!bindings.empty()) {
    t += "<bind_material><technique_common>";
    for (const auto &b : bindings)
      t += "<instance_material symbol=\"" + b.first + "\" target=\"" + b.second + "\"/>";
    t += "</technique_common></bind_material>";
  }
  return t + "</instance_geometry>";
}

// An effect of one shader ("blinn", "phong", "lambert") with a diffuse colour.
inline std::string dae_effect(const std::string &id, const std::string &shader, const std::string &diffuse) {
  return "<effect id=\"" + id + "\"><profile_COMMON><technique sid=\"t\"><" + shader + "><diffuse><color>" +
         diffuse + "</color></diffuse></" + shader + "></technique></profile_COMMON></effect>";
}
// A blinn effect whose diffuse texture is the image, through a sampler and
// a surface parameter.
inline std::string dae_textured_effect(const std::string &id, const std::string &image) {
  return "<effect id=\"" + id + "\"><profile_COMMON>"
         "<newparam sid=\"" + id + "-surface\"><surface type=\"2D\"><init_from>" + image + "</init_from></surface></newparam>"
         "<newparam sid=\"" + id + "-sampler\"><sampler2D><source>" + id + "-surface</source></sampler2D></newparam>"
         "<technique sid=\"t\"><blinn><diffuse><texture texture=\"" + id + "-sampler\" texcoord=\"UV\"/></diffuse>"
         "</blinn></technique></profile_COMMON></effect>";
}
inline std::string dae_material(const std::string &id, const std::string &effect) {
  return "<material id=\"" + id + "\"><instance_effect url=\"#" + effect + "\"/></material>";
}

// The objects directly below the world, in order.
inline std::vector<QBObject *> dae_objects(QBObject *world) {
  std::vector<QBObject *> objects;
  for (listitem *l = world ? world->children : nullptr; l; l = l->next) objects.push_back((QBObject *)l->data);
  return objects;
}

// Six significant digits; rounding noise of turned points (below 1e-6)
// reads as 0.
inline std::string dae_number(float f) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", (f > -1e-6f && f < 1e-6f) ? 0.0f : f);
  return b;
}

// The surfaces of an object in the order they were made (the list holds
// them newest first): each its corners' positions "x y z" joined by ",",
// lines marked "L:", surfaces separated by " | ".
inline std::string dae_surfaces(QBObject *o, bool with_uv = false) {
  std::vector<std::string> parts;
  for (listitem *l = o->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    std::string t = s->type == SURFACE_LINE ? "L:" : "";
    for (listitem *c = s->svlist; c; c = c->next) {
      SVertex *sv = (SVertex *)c->data;
      if (c != s->svlist) t += ",";
      t += dae_number(sv->vertex->x) + " " + dae_number(sv->vertex->y) + " " + dae_number(sv->vertex->z);
      if (with_uv) t += "/" + dae_number(sv->u) + " " + dae_number(sv->v);
    }
    parts.push_back(t);
  }
  std::reverse(parts.begin(), parts.end());
  std::string all;
  for (const std::string &p : parts) all += (all.empty() ? "" : " | ") + p;
  return all;
}

class DaeTest : public QbFileTest {
 protected:
  dae_read_context ctx;
  QBWorld *world = nullptr;

  void TearDown() override {
    if (world) object_free(world);
    world = nullptr;
    QbFileTest::TearDown();
  }

 public:
  // Reads the text as a document named m.dae in the scratch folder; the
  // world read stays for the test (freed at its end).
  QBWorld *read(const std::string &text) {
    if (world) object_free(world);
    ctx = dae_read_context();
    ctx.quiet = true;
    ctx.model_file = path("m.dae");
    world = dae_read_text(ctx, text.data(), text.size());
    return world;
  }
  std::vector<QBObject *> objects() const { return dae_objects(world); }
  // The lines of the last read that contain the text.
  int lines_with(const std::string &text) const {
    return (int)std::count_if(ctx.lines.begin(), ctx.lines.end(),
                              [&](const std::string &l) { return l.find(text) != std::string::npos; });
  }
  std::string all_lines() const {
    std::string s;
    for (const std::string &l : ctx.lines) s += l + (l.empty() || l.back() != '\n' ? "\n" : "");
    return s;
  }
  // The last read said the line once, or (for "") said nothing beyond its
  // status line.
  void expect_line(const char *line) const {
    if (*line) {
      EXPECT_EQ(lines_with(line), 1) << all_lines();
    } else {
      EXPECT_EQ(all_lines(), "parsing scene\n");
    }
  }
};

#endif
