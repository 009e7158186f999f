// Shared pieces of the exchange-format tests: a scene fixture with a scratch
// folder (from the model-file tests), outside programs run and read back,
// the test models that Debian ships for the import library, counts over an
// object tree and small scene builders.
#ifndef QUIB_TESTS_EXCHANGE_FIXTURES_H
#define QUIB_TESTS_EXCHANGE_FIXTURES_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "qb_file_fixtures.h"
#include "quib/hierarchy.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/vertex.h"

// Where the package assimp-testmodels puts its files.
#define ASSIMP_MODELS "/usr/share/assimp/models/"

// Output and exit status of a shell command (the arguments are ours).
struct CommandResult {
  std::string output;
  int status;
};
inline CommandResult run_command(const std::string &command) {
  CommandResult r{"", -1};
  FILE *p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  r.status = pclose(p);
  return r;
}
inline std::string shell_quote(const std::string &s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}
// The number after "<label>:" in a program's report, -1 when absent.
inline long report_number(const std::string &report, const std::string &label) {
  size_t at = report.find("\n" + label + ":");
  if (at == std::string::npos) return -1;
  return std::strtol(report.c_str() + at + label.size() + 2, nullptr, 10);
}

// Everything written to a scratch stream, which is closed.
inline std::string stream_text(FILE *f) {
  std::rewind(f);
  std::string text;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  return text;
}

// Counts over an object tree (the top object included).
struct TreeCounts {
  int polygon_objects = 0, groups = 0, vertices = 0, surfaces = 0, corners = 0;
};
inline void count_tree(QBObject *o, TreeCounts *c) {
  if (o->type == OBJECT_TYPE_POLY) c->polygon_objects++;
  if (o->type == OBJECT_TYPE_GROUP) c->groups++;
  c->vertices += o->geom.numvert;
  c->surfaces += o->geom.numsurface;
  for (listitem *l = o->geom.surfacelist; l; l = l->next) c->corners += ((Surface *)l->data)->numvert;
  for (listitem *k = o->children; k; k = k->next) count_tree((QBObject *)k->data, c);
}
inline TreeCounts counts_of(QBObject *o) {
  TreeCounts c;
  count_tree(o, &c);
  return c;
}

// A polygon object of separate triangles (corner positions given nine
// floats a triangle) with the material, added to `parent`.
inline QBObject *add_triangles(QBObject *parent, const char *name, const std::vector<float> &xyz, int material = 1) {
  QBObject *o = qb_new_object();
  qb_object_set_name(o, name);
  for (size_t t = 0; t + 9 <= xyz.size(); t += 9) {
    Surface *s = new_surface();
    for (int k = 0; k < 3; k++) {
      Point3 p{xyz[t + 3 * k], xyz[t + 3 * k + 1], xyz[t + 3 * k + 2]};
      Vertex *v = object_add_new_vertex_reuse(o, &p);
      surface_add_vertex(s, v, 0, 0);
    }
    surface_set_col(s, material);
    object_add_surface(o, s);
  }
  object_add_child(parent, o);
  return o;
}

class ExchangeTest : public QbFileTest {
 protected:
  void SetUp() override { QbFileTest::SetUp(); }
  // Adds the children of a loaded world to the scene's world (the loaded
  // world is freed) and refreshes normals.
  void adopt(QBObject *loaded) {
    ASSERT_NE(loaded, nullptr);
    if (loaded->type == OBJECT_TYPE_WORLD) {
      while (loaded->children) {
        QBObject *kid = (QBObject *)loaded->children->data;
        object_remove_child_nocleanup(loaded, kid);
        object_add_child(world, kid);
      }
      object_delete(loaded);
    } else {
      object_add_child(world, loaded);
    }
    object_calc_normals_force(world);
  }
};

#endif
