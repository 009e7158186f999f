// Model files written and read back: a table of scenes that together use
// every record of the format. Each is saved, loaded, compared with the
// scene it came from and saved again, which must give the same bytes.
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "qb_file_fixtures.h"
#include "quib/material.h"
#include "quib/vector.h"
#include "random_seeds.h"

namespace {

// A polygon object of quads over the given points; surfaces take the given
// materials in turn and per-corner texture coordinates from the points.
QBObject *add_mesh(QBObject *parent, const char *name, const std::vector<Point3> &points,
                   const std::vector<std::vector<int>> &faces, const std::vector<int> &materials = {1}) {
  QBObject *o = qb_new_object();
  qb_object_set_name(o, name);
  std::vector<Vertex *> v;
  for (const Point3 &p : points) {
    v.push_back(new_vertex_set(p.x, p.y, p.z));
    object_add_vertex(o, v.back());
  }
  for (size_t i = 0; i < faces.size(); i++) {
    Surface *s = new_surface();
    for (size_t k = 0; k < faces[i].size(); k++)
      surface_add_vertex(s, v[(size_t)faces[i][k]], 0.25f * (float)k, 0.5f + 0.125f * (float)i);
    surface_set_col(s, materials[i % materials.size()]);
    object_add_surface(o, s);
  }
  object_add_child(parent, o);
  return o;
}

const std::vector<Point3> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

// The 3x3 rotation by 90 degrees about z, exact in floats.
const float quarter_turn_z[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};

// Settings the scene snapshot leaves out, compared here.
std::string extra_difference(QBObject *a, QBObject *b) {
  std::string name = a->name ? a->name : "";
  for (int i = 0; i < 9; i++)
    if (a->rotation[i] != b->rotation[i]) return name + ": rotation";
  if (a->texture_repeat[0] != b->texture_repeat[0] || a->texture_repeat[1] != b->texture_repeat[1])
    return name + ": texture repeat";
  if (a->texture_offset[0] != b->texture_offset[0] || a->texture_offset[1] != b->texture_offset[1])
    return name + ": texture offset";
  if (a->has_texture != b->has_texture) return name + ": has texture";
  if (a->showname != b->showname) return name + ": showname";
  if (a->subdivision_level != b->subdivision_level) return name + ": subdivision level";
  if (a->folded != b->folded) return name + ": folded";
  if (std::string(qb_entity_get_class_name(a)) != qb_entity_get_class_name(b)) return name + ": class";
  for (listitem *k = a->children, *l = b->children; k && l; k = k->next, l = l->next) {
    std::string d = extra_difference((QBObject *)k->data, (QBObject *)l->data);
    if (!d.empty()) return d;
  }
  return "";
}

struct RoundTripCase {
  const char *name;
  const char *reason;
  int version_c;  // export_quib_version_c
  std::function<void(QbFileTest &, QBObject *world)> build;
  const char *must_contain;  // a line the file must hold
};

class QbRoundTrip : public QbFileTest, public testing::WithParamInterface<RoundTripCase> {};

TEST_P(QbRoundTrip, SaveLoadSaveGivesTheSameSceneAndBytes) {
  const RoundTripCase &c = GetParam();
  prefs_export_quib_version_c = c.version_c;
  prefs_qb_file_output_hier_status = 1;
  // A read object without a name line is named after its class, as every
  // new object is; the live world has no name.
  qb_object_set_name(world, "world");
  c.build(*this, world);
  if (IsSkipped()) return;
  SceneSnapshot before = take_scene_snapshot(world);
  std::string first = path("first.qb"), second = path("second.qb");
  ASSERT_EQ(world, qb_get_world());
  ASSERT_EQ(write_qb(first.c_str()), 1);
  std::string bytes = read_bytes(first);
  EXPECT_NE(bytes.find(c.must_contain), std::string::npos) << c.reason << "\n" << bytes;

  QBObject *loaded = read_both_ways(readfile_qb2, first).top;
  ASSERT_NE(loaded, nullptr) << c.reason;
  EXPECT_EQ(scene_difference(before, take_scene_snapshot(loaded)), "") << c.reason << "\n" << bytes;
  EXPECT_EQ(extra_difference(world, loaded), "") << c.reason;
  EXPECT_EQ(tree_inconsistency(loaded), "");
  ASSERT_EQ(write_qb_object(second.c_str(), loaded), 1);
  EXPECT_EQ(read_bytes(second), bytes) << c.reason;
  object_free(loaded);
}

const RoundTripCase round_trip_cases[] = {
    {"EmptyWorld", "a world without children is one OBJECT line and its kids line", 0,
     [](QbFileTest &, QBObject *) {}, "OBJECT world\nname \"world\"\nkids 0\n"},
    {"MaterialLines", "version 11 writes the used materials as MATERIAL lines, in palette order", 0,
     [](QbFileTest &, QBObject *w) {
       add_mesh(w, "two", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}},
                {{0, 1, 2, 3}, {1, 4, 5, 2}}, {5, 3});
     },
     "MATERIAL \"quibmat3\""},
    {"MaterialBlocks", "version 12 writes MAT blocks with the name escaped and the data text", 1,
     [](QbFileTest &, QBObject *w) {
       material_template_t t;
       qb_material_template_init(&t);
       t.rgb[0] = 0.5f;
       t.shininess = 12;
       t.transparency = 0.25f;
       int index = qb_palette_get_new_material_index2(&t, "brass \"old\" \\ finish");
       qb_material_set_data(qb_palette_get_material(index), "grain 3\nshine 2");
       add_mesh(w, "plate", square, {{0, 1, 2, 3}}, {index});
     },
     "MAT \"brass \\\"old\\\" \\\\ finish\"\n"},
    {"EscapedTexts", "names and URLs with quotes and backslashes, and data texts with line breaks", 0,
     [](QbFileTest &, QBObject *w) {
       QBObject *o = add_mesh(w, "a \"quoted\" \\ name", square, {{0, 1, 2, 3}});
       object_set_url(o, "http://host/\"q\"\\b");
       qb_object_set_data(o, "first line\nsecond line\n");
     },
     "url \"http://host/\\\"q\\\"\\\\b\""},
    {"Hierarchy", "loc and rot are relative to the parent; a child with the identity world "
                  "rotation under a rotated parent writes a rot line",
     0,
     [](QbFileTest &, QBObject *w) {
       QBObject *g = (QBObject *)qb_new_group();
       qb_object_set_name(g, "turned");
       object_add_child(w, g);
       g->loc = {1, 2, 3};
       matrix_copy(quarter_turn_z, g->rotation);
       QBObject *a = add_mesh(g, "inner", {{1, 2, 3}, {2, 2, 3}, {2, 3, 3}, {1, 3, 3}}, {{0, 1, 2, 3}});
       a->loc = {1, 2, 3};
       matrix_copy(quarter_turn_z, a->rotation);
       QBObject *b = add_mesh(g, "straight", {{4, 0, 0}, {5, 0, 0}, {5, 1, 0}, {4, 1, 0}}, {{0, 1, 2, 3}});
       b->loc = {4, 0, 0};
     },
     "rot 0 -1 0  1 0 0  0 0 1"},
    {"SurfaceKinds", "SURF flags carry the type, smooth and two-sided bits", 0,
     [](QbFileTest &, QBObject *w) {
       QBObject *o = add_mesh(w, "kinds", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 2, 0}},
                              {{0, 1, 2, 3}, {0, 2, 4}, {3, 4}});
       Surface *closed = (Surface *)list_get_item(o->geom.surfacelist, 1);
       Surface *line = (Surface *)list_get_item(o->geom.surfacelist, 2);
       surface_set_type(closed, SURFACE_CLOSED_LINE);
       surface_set_shading(closed, 0);
       surface_set_type(line, SURFACE_LINE);
       surface_set_twosided(line, 0);
     },
     "SURF 0x21\n"},
    {"Attributes", "texrep, texoff, crease, showname, subdiv, hidden, locked and folded", 0,
     [](QbFileTest &, QBObject *w) {
       QBObject *o = add_mesh(w, "dressed", square, {{0, 1, 2, 3}});
       object_set_texture_repeat(o, 2, 0.5f);
       object_set_texture_offset(o, 0.25f, 0);
       qb_object_set_crease_angle(o, 45.5f);
       o->showname = 1;
       o->set_subdivision_level(2);
       object_set_folded(o, 1);
       QBObject *h = add_mesh(w, "hidden and locked", square, {{0, 1, 2, 3}});
       object_set_visible(h, 0);
       object_set_locked(h, 1);
     },
     "crease 45.500000\nshowname 1\nsubdiv 2\nfolded\n"},
    {"Light", "a light object inside a group keeps its class", 0,
     [](QbFileTest &, QBObject *w) {
       QBObject *g = (QBObject *)qb_new_group();
       qb_object_set_name(g, "lamps");
       object_add_child(w, g);
       QBObject *l = new_object(OBJECT_TYPE_LIGHT);
       qb_object_set_name(l, "lamp");
       l->loc = {0, 5, 0};
       object_add_child(g, l);
     },
     "OBJECT light\n"},
    {"Texture", "the texture is written relative to the model file and found again from it", 0,
     [](QbFileTest &t, QBObject *w) {
       std::filesystem::create_directories(t.path("tex"));
       std::filesystem::copy_file(std::string(QUIB_FIXTURES) + "/images/grey.png", t.path("tex/grey.png"));
       QBObject *o = add_mesh(w, "textured", square, {{0, 1, 2, 3}});
       // Objects hold ids 0..255; earlier tests of one process may have
       // filled the table (ctest runs each test in a process of its own).
       if (qb_get_num_textures() > QB_MAX_OBJECT_TEXTURE_ID) GTEST_SKIP() << "texture table full";
       ASSERT_EQ(search_and_set_texture(o, t.path("scene.qb").c_str(), "tex/grey.png"), 1);
     },
     "texture \"tex/grey.png\"\n"},
};

INSTANTIATE_TEST_SUITE_P(Records, QbRoundTrip, testing::ValuesIn(round_trip_cases),
                         [](const testing::TestParamInfo<RoundTripCase> &i) { return std::string(i.param.name); });

// Exact float values keep the fixtures above byte-stable; this one shows
// that a value with more digits than the format keeps reads back within
// the six significant digits written.
TEST_F(QbFileTest, ValuesAreWrittenWithSixSignificantDigits) {
  QBObject *o = add_mesh(world, "fine", {{0.1234567f, 1e-7f, 12345678.f}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  (void)o;
  std::string name = path("fine.qb");
  ASSERT_EQ(write_qb_object(name.c_str(), world), 1);
  EXPECT_NE(read_bytes(name).find("numvert 3\n0.123457 1e-07 1.23457e+07\n"), std::string::npos) << read_bytes(name);
}

TEST_F(QbFileTest, EmptyGroupsAreDroppedOnlyWhenThePreferenceIsOn) {
  QBObject *g = (QBObject *)qb_new_group();
  qb_object_set_name(g, "empty");
  object_add_child(world, g);
  std::string name = path("groups.qb");
  ASSERT_EQ(write_qb_object(name.c_str(), world), 1);
  for (int discard : {1, 0}) {
    prefs_qb_import_discard_empty_groups = discard;
    QBObject *top = readfile_qb2(name.c_str());
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->numchildren, discard ? 0 : 1);
    object_free(top);
  }
}

TEST_F(QbFileTest, HierarchyStatusIsWrittenOnlyWithThePreference) {
  QBObject *o = add_mesh(world, "h", square, {{0, 1, 2, 3}});
  object_set_visible(o, 0);
  std::string name = path("status.qb");
  prefs_qb_file_output_hier_status = 0;
  ASSERT_EQ(write_qb_object(name.c_str(), world), 1);
  EXPECT_EQ(read_bytes(name).find("hidden"), std::string::npos);
}

// The interface may set a locale whose decimal separator is a comma; the
// file must still hold "1.5" and read back 1.5.
TEST_F(QbFileTest, NumbersIgnoreTheLocale) {
  std::string locales = path("locales");
  std::filesystem::create_directories(locales);
  std::string cmd = "localedef -i de_DE -f UTF-8 " + locales + "/de_DE.UTF-8 >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "no locale sources to build a comma locale";
  setenv("LOCPATH", locales.c_str(), 1);
  const char *set = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  unsetenv("LOCPATH");
  if (!set) GTEST_SKIP() << "comma locale not available";
  char probe[16];
  std::snprintf(probe, sizeof probe, "%g", 1.5);
  QBObject *o = add_mesh(world, "comma", {{1.5f, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  qb_object_set_crease_angle(o, 30.25f);
  std::string name = path("locale.qb");
  int written = write_qb_object(name.c_str(), world);
  QBObject *top = readfile_qb2(name.c_str());
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_STREQ(probe, "1,5");  // the locale really uses a comma
  ASSERT_EQ(written, 1);
  std::string bytes = read_bytes(name);
  EXPECT_NE(bytes.find("\n1.5 0 0\n"), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("crease 30.250000\n"), std::string::npos) << bytes;
  ASSERT_NE(top, nullptr);
  QBObject *c = (QBObject *)top->children->data;
  EXPECT_EQ(((Vertex *)c->geom.vertexlist->data)->x, 1.5f);
  EXPECT_EQ(c->crease_angle, 30.25f);
  object_free(top);
}

}  // namespace

// Random scenes: a tree of groups and objects with names of any bytes
// (spaces, quotes, backslashes, UTF-8), empty groups kept, polygons, lines and polylines of
// any size over positions and texture coordinates of every magnitude
// (zeros, signed zeros, tiny and huge values, the float limit), any
// material. Read back line by line and over the cores alike, each value
// within the six significant digits written of what was saved, the tree
// sound; saved again, the same bytes. More scenes with QUIB_QB_SEEDS.
namespace {

// (A vertex read as -0 is kept as 0: positions take no negative zero.)
float any_float(std::mt19937 &rng, bool position = false) {
  switch (rng() % 8) {
    case 0: return 0.0f;
    case 1: return position ? 0.0f : -0.0f;
    case 2: return (float)(int)(rng() % 200) - 100;
    case 3: return std::ldexp((float)(rng() % 100000) / 100000 - 0.5f, (int)(rng() % 250) - 125);
    case 4: return rng() % 2 ? 3.4028e38f : -3.4028e38f;
    default: return std::uniform_real_distribution<float>(-1000, 1000)(rng);
  }
}

std::string any_name(std::mt19937 &rng) {
  static const char *const bits[] = {"a", "B", " ", "\"", "\\", "\xc3\xa9", "{", "}", "#", "9", "_", "$", "["};
  std::string name;  // never empty: a nameless object reads back named after its class
  for (int k = 1 + (int)(rng() % 8); k > 0; k--) name += bits[rng() % (sizeof bits / sizeof *bits)];
  return name;
}

void add_random_tree(std::mt19937 &rng, QBObject *parent, int depth) {
  for (int n = (int)(rng() % 4); n > 0; n--) {
    if (depth < 3 && rng() % 3 == 0) {
      QBObject *g = (QBObject *)qb_new_group();
      qb_object_set_name(g, any_name(rng).c_str());
      object_add_child(parent, g);
      add_random_tree(rng, g, depth + 1);
      continue;
    }
    QBObject *o = qb_new_object();
    qb_object_set_name(o, any_name(rng).c_str());
    std::vector<Vertex *> v;
    for (int k = 3 + (int)(rng() % 12); k > 0; k--) {
      v.push_back(new_vertex_set(any_float(rng, true), any_float(rng, true), any_float(rng, true)));
      object_add_vertex(o, v.back());
    }
    for (int f = (int)(rng() % 6); f > 0; f--) {
      Surface *s = new_surface();
      const int type = rng() % 5 == 0 ? (int)(1 + rng() % 2) : 0;  // now and then a line or polyline
      const int corners = type == 1 ? 2 : 3 + (int)(rng() % 5);
      surface_set_type(s, type);
      for (int k = 0; k < corners; k++) surface_add_vertex(s, v[rng() % v.size()], any_float(rng), any_float(rng));
      surface_set_col(s, 1 + (int)(rng() % 4));
      object_add_surface(o, s);
    }
    object_add_child(parent, o);
  }
}

// Every vertex and texture coordinate of b within the digits written of a's.
std::string value_difference(QBObject *a, QBObject *b) {
  auto near = [](float x, float y) {
    return x == y || std::fabs((double)x - y) <= 5e-6 * std::max(std::fabs((double)x), std::fabs((double)y));
  };
  const std::string name = a->name ? a->name : "";
  for (listitem *k = a->geom.vertexlist, *l = b->geom.vertexlist; k || l; k = k->next, l = l->next) {
    if (!k || !l) return name + ": vertex count";
    const Vertex *p = (Vertex *)k->data, *q = (Vertex *)l->data;
    if (!near(p->x, q->x) || !near(p->y, q->y) || !near(p->z, q->z))
      return name + ": vertex " + std::to_string(p->x) + " " + std::to_string(p->y) + " " + std::to_string(p->z) +
             " read as " + std::to_string(q->x) + " " + std::to_string(q->y) + " " + std::to_string(q->z);
  }
  for (listitem *k = a->geom.surfacelist, *l = b->geom.surfacelist; k || l; k = k->next, l = l->next) {
    if (!k || !l) return name + ": surface count";
    const Surface *s = (Surface *)k->data, *t = (Surface *)l->data;
    if (s->numvert != t->numvert || s->type != t->type) return name + ": surface corners or type";
    for (listitem *c = s->svlist, *d = t->svlist; c && d; c = c->next, d = d->next) {
      const SVertex *p = (SVertex *)c->data, *q = (SVertex *)d->data;
      if (!near(p->u, q->u) || !near(p->v, q->v)) return name + ": texture coordinates";
    }
  }
  if (std::string(a->name ? a->name : "") != std::string(b->name ? b->name : "")) return name + ": name";
  for (listitem *k = a->children, *l = b->children; k || l; k = k->next, l = l->next) {
    if (!k || !l) return name + ": child count";
    std::string d = value_difference((QBObject *)k->data, (QBObject *)l->data);
    if (!d.empty()) return d;
  }
  return "";
}

}  // namespace

TEST_F(QbFileTest, RandomScenesReadBackWithinTheDigitsWritten) {
  const char *more = std::getenv("QUIB_QB_SEEDS");
  const unsigned seeds = more ? (unsigned)std::atoi(more) : 20u;
  prefs_qb_file_output_hier_status = 1;
  prefs_qb_import_discard_empty_groups = 0;
  for (unsigned seed = first_seed(); seed < first_seed() + seeds; seed++) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    prefs_export_quib_version_c = (int)(rng() % 2);
    for (listitem *k; (k = world->children);) object_delete((QBObject *)k->data);
    qb_object_set_name(world, "world");
    add_random_tree(rng, world, 0);
    const std::string first = path("random1.qb"), second = path("random2.qb");
    ASSERT_EQ(write_qb_object(first.c_str(), world), 1);
    const std::string bytes = read_bytes(first);
    QBObject *loaded = read_both_ways(readfile_qb2, first).top;
    ASSERT_NE(loaded, nullptr) << bytes;
    EXPECT_EQ(value_difference(world, loaded), "") << bytes;
    EXPECT_EQ(tree_inconsistency(loaded), "");
    ASSERT_EQ(write_qb_object(second.c_str(), loaded), 1);
    EXPECT_EQ(read_bytes(second), bytes);
    object_free(loaded);
  }
}
