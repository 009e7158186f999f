// Shared pieces of the exchange-format tests: a scene fixture with a scratch
// folder (from the model-file tests), outside programs run and read back,
// the test models that Debian ships for the import library, counts over an
// object tree and small scene builders, random scenes for the writers.
#ifndef QUIB_TESTS_EXCHANGE_FIXTURES_H
#define QUIB_TESTS_EXCHANGE_FIXTURES_H

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "qb_file_fixtures.h"
#include "quib/hierarchy.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/vertex.h"
#include "random_seeds.h"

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

// ---- Random scenes for the writers read back by our readers ----

// A random scene under `world`: polygon objects (triangles, quads and
// polygons of up to eight corners over shared places, values of many
// magnitudes, any material; some moved), in groups and in each other; names
// with markup characters.
inline void add_random_polygon_scene(std::mt19937 &rng, QBObject *world) {
  auto value = [&] {
    switch (rng() % 4) {
      case 0: return (float)(int)(rng() % 9) - 4;
      case 1: return std::ldexp((float)(rng() % 1000) / 1000 - 0.5f, (int)(rng() % 30) - 15);
      default: return std::uniform_real_distribution<float>(-100, 100)(rng);
    }
  };
  std::vector<QBObject *> parents = {world};
  for (int k = 1 + (int)(rng() % 5); k > 0; k--) {
    QBObject *parent = parents[rng() % parents.size()];
    if (rng() % 4 == 0) {
      QBObject *g = qb_new_group();
      qb_object_set_name(g, ("g<&\"" + std::to_string(k)).c_str());
      object_add_child(parent, g);
      parents.push_back(g);
      continue;
    }
    QBObject *o = qb_new_object();
    qb_object_set_name(o, ("o " + std::to_string(k) + "'>").c_str());
    std::vector<Vertex *> v;
    for (int n = 3 + (int)(rng() % 10); n > 0; n--) {
      v.push_back(new_vertex_set(value(), value(), value()));
      object_add_vertex(o, v.back());
    }
    for (int f = 1 + (int)(rng() % 6); f > 0; f--) {
      Surface *s = new_surface();
      std::vector<Vertex *> corners = v;
      std::shuffle(corners.begin(), corners.end(), rng);
      corners.resize(std::min(corners.size(), (size_t)(3 + rng() % 6)));
      for (Vertex *c : corners) surface_add_vertex(s, c, 0, 0);
      surface_set_col(s, 1 + (int)(rng() % 6));
      object_add_surface(o, s);
    }
    if (rng() % 2) {
      Point3 by{value(), value(), value()};
      o->translate(&by);
    }
    object_add_child(parent, o);
    parents.push_back(o);
  }
  object_calc_normals_force(world);
}

// Every surface of the tree as its corners' places, each cycle started at
// its least corner, the surfaces sorted.
using CornerCycle = std::vector<std::array<float, 3>>;
inline void collect_corner_cycles(QBObject *o, std::vector<CornerCycle> *out) {
  for (listitem *l = o->geom.surfacelist; l; l = l->next) {
    CornerCycle c;
    for (listitem *k = ((Surface *)l->data)->svlist; k; k = k->next) {
      const Vertex *v = ((SVertex *)k->data)->vertex;
      c.push_back({v->x, v->y, v->z});
    }
    std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
    out->push_back(c);
  }
  for (listitem *k = o->children; k; k = k->next) collect_corner_cycles((QBObject *)k->data, out);
}
inline std::vector<CornerCycle> corner_cycles(QBObject *top) {
  std::vector<CornerCycle> out;
  collect_corner_cycles(top, &out);
  std::sort(out.begin(), out.end());
  return out;
}

// The same surfaces at the same places, within six significant digits of
// the scene's largest value (what a text format of six digits keeps of
// places written relative to their node).
inline void expect_same_corner_cycles(const std::vector<CornerCycle> &before, const std::vector<CornerCycle> &after) {
  ASSERT_EQ(before.size(), after.size());
  float largest = 1;
  for (const CornerCycle &c : before)
    for (const auto &p : c) largest = std::max({largest, std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])});
  for (size_t i = 0; i < before.size(); i++) {
    ASSERT_EQ(before[i].size(), after[i].size()) << "surface " << i;
    for (size_t c = 0; c < before[i].size(); c++)
      for (size_t a = 0; a < 3; a++)
        ASSERT_NEAR(before[i][c][a], after[i][c][a], 2e-5 * largest) << "surface " << i << " corner " << c;
  }
}

// Random scenes (seeds 1 to `seeds`, or to the number in the variable
// `more`) written and read back: `read_back(&text)` writes `world`, reads
// the file with our reader and returns what it made (freed here), with the
// file's text in `text` for a failure's note. The same surfaces at the same
// places are expected.
template <class ReadBack>
void expect_random_scenes_read_back(QBObject *world, const char *more, unsigned seeds, ReadBack read_back) {
  if (const char *n = std::getenv(more)) seeds = (unsigned)std::atoi(n);
  for (unsigned seed = first_seed(); seed < first_seed() + seeds; seed++) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    while (world->children) object_delete((QBObject *)world->children->data);
    add_random_polygon_scene(rng, world);
    const std::vector<CornerCycle> before = corner_cycles(world);
    std::string text;
    testing::internal::CaptureStdout();
    QBObject *read = read_back(&text);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(read, nullptr) << text;
    const std::vector<CornerCycle> after = corner_cycles(read);
    object_free(read);
    expect_same_corner_cycles(before, after);
    if (testing::Test::HasFatalFailure()) {
      ADD_FAILURE() << text;
      return;
    }
  }
}

#endif
