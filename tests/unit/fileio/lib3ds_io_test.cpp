// 3D Studio files: round trips through our writer and reader, files written
// here with lib3ds itself (several materials in one mesh, no keyframer
// nodes, damaged meshes), the test models, and the library's command-line
// tool reading what we write.
#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/matrix.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>

#include "exchange_fixtures.h"
#include "fileio/studio3ds/lib3ds_io.h"
#include "shell/message_boxes.h"
#include "quib/file_registry.h"
#include "quib/material.h"
#include "quib/palette.h"
#include "quib/pref_values.h"
#include "quib/texture.h"
#include "random_seeds.h"

namespace {

const std::vector<float> kTetra = {0, 0, 0, 1, 0, 0, 0, 1, 0,  // base
                                   0, 0, 0, 0, 1, 0, 0, 0, 1,  //
                                   0, 0, 0, 0, 0, 1, 1, 0, 0,  //
                                   1, 0, 0, 0, 0, 1, 0, 1, 0};

class Lib3dsTest : public ExchangeTest {
 protected:
  int saved_swap = 1;
  void SetUp() override {
    ExchangeTest::SetUp();
    saved_swap = prefs_swap_3ds_yz;
  }
  void TearDown() override {
    prefs_swap_3ds_yz = saved_swap;
    ExchangeTest::TearDown();
  }
  // Mesh names of a file as lib3ds reads it, in file order.
  std::vector<std::string> mesh_names(const std::string &file) {
    std::vector<std::string> names;
    Lib3dsFile *f = lib3ds_file_load(file.c_str());
    if (!f) return names;
    for (Lib3dsMesh *m = f->meshes; m; m = m->next) names.push_back(m->name);
    lib3ds_file_free(f);
    return names;
  }
  // The palette index that a round trip's new material stands for: the first
  // palette entry equal to it.
  static void map_materials_to_first_equal(QBObject *o) {
    for (listitem *l = o->geom.surfacelist; l; l = l->next) {
      Surface *s = (Surface *)l->data;
      material_template_t t;
      qb_material_get_template(qb_palette_get_material(s->col), &t);
      s->col = (unsigned short)qb_palette_find_material(&t);
    }
    for (listitem *k = o->children; k; k = k->next) map_materials_to_first_equal((QBObject *)k->data);
  }
  // What the reader gives every surface: smooth, one-sided.
  static void settle_as_read(QBObject *o) {
    for (listitem *l = o->geom.surfacelist; l; l = l->next) {
      surface_set_shading((Surface *)l->data, 1);
      surface_set_twosided((Surface *)l->data, 0);
    }
    for (listitem *k = o->children; k; k = k->next) settle_as_read((QBObject *)k->data);
  }
  // What a file read back as `loaded` (freed here) holds, moved into a
  // world of its own, equals `before`.
  static void expect_loaded_scene(const SceneSnapshot &before, QBObject *loaded) {
    map_materials_to_first_equal(loaded);
    QBWorld *other = qb_new_world();
    while (loaded->children) {
      QBObject *kid = (QBObject *)loaded->children->data;
      object_remove_child_nocleanup(loaded, kid);
      object_add_child(other, kid);
    }
    object_delete(loaded);
    object_calc_normals_force(other);
    EXPECT_EQ(scene_difference(before, without_selection(take_scene_snapshot(other))), "");
    object_delete(other);
  }
};

// A scene of triangle objects, one material each, in a group and at the
// top, written and read back: the same tree, vertices and triangles.
TEST_F(Lib3dsTest, RoundTripGivesTheSameScene) {
  for (int swap : {1, 0}) {
    SCOPED_TRACE(swap);
    prefs_swap_3ds_yz = swap;
    QBObject *group = qb_new_group();
    qb_object_set_name(group, "grp");
    object_add_child(world, group);
    std::vector<float> moved = kTetra;
    for (size_t i = 0; i < moved.size(); i++) moved[i] += (float)(i % 3) * 2.5f - 1;
    add_triangles(group, "inner", kTetra, 3);
    add_triangles(world, "outer", moved, 5);
    settle_as_read(world);
    object_calc_normals_force(world);
    SceneSnapshot before = without_selection(take_scene_snapshot(world));

    ASSERT_EQ(lib3ds_export(path("scene.3ds").c_str(), world), 1);
    QBObject *loaded = do_lib3ds_load(path("scene.3ds").c_str());
    ASSERT_NE(loaded, nullptr);
    expect_loaded_scene(before, loaded);
    while (world->children) object_delete((QBObject *)world->children->data);
  }
}

// Random scenes of triangle objects (shared and repeated places, values of
// every magnitude, any material, objects at the top and in groups) written
// and read back: the same tree, vertices and triangles, with either axis
// order. More scenes with QUIB_3DS_SEEDS.
TEST_F(Lib3dsTest, RandomScenesRoundTrip) {
  const char *more = std::getenv("QUIB_3DS_SEEDS");
  const unsigned seeds = more ? (unsigned)std::atoi(more) : 12u;
  for (unsigned seed = first_seed(); seed < first_seed() + seeds; seed++) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    prefs_swap_3ds_yz = (int)(rng() % 2);
    auto value = [&] {
      switch (rng() % 5) {
        case 0: return (float)(int)(rng() % 9) - 4;
        case 1: return std::ldexp((float)(rng() % 1000) / 1000 - 0.5f, (int)(rng() % 60) - 30);
        default: return std::uniform_real_distribution<float>(-100, 100)(rng);
      }
    };
    QBObject *group = qb_new_group();
    qb_object_set_name(group, "grp");
    object_add_child(world, group);
    const int objects = 1 + (int)(rng() % 4);
    for (int k = 0; k < objects; k++) {
      std::vector<float> xyz;
      std::vector<float> places;
      for (int t = 1 + (int)(rng() % 20); t > 0; t--)
        for (int c = 0; c < 3; c++) {
          // Now and then a corner at a place used before.
          if (places.size() >= 3 && rng() % 3 == 0) {
            const size_t at = 3 * (rng() % (places.size() / 3));
            xyz.insert(xyz.end(), places.begin() + (long)at, places.begin() + (long)at + 3);
          } else {
            const float p[3] = {value(), value(), value()};
            xyz.insert(xyz.end(), p, p + 3);
            places.insert(places.end(), p, p + 3);
          }
        }
      // Triangles with a repeated place are not triangles: dropped here.
      std::vector<float> kept;
      for (size_t t = 0; t + 9 <= xyz.size(); t += 9) {
        auto same = [&](int a, int b) {
          return std::equal(xyz.begin() + (long)(t + 3 * a), xyz.begin() + (long)(t + 3 * a + 3),
                            xyz.begin() + (long)(t + 3 * b));
        };
        if (!same(0, 1) && !same(1, 2) && !same(0, 2)) kept.insert(kept.end(), xyz.begin() + (long)t, xyz.begin() + (long)t + 9);
      }
      if (kept.empty()) continue;
      const std::string name = "m" + std::to_string(k);
      add_triangles(rng() % 2 ? group : world, name.c_str(), kept, 1 + (int)(rng() % 6));
    }
    settle_as_read(world);
    if (!group->children) object_delete(group);
    object_calc_normals_force(world);
    SceneSnapshot before = without_selection(take_scene_snapshot(world));
    ASSERT_EQ(lib3ds_export(path("random.3ds").c_str(), world), 1);
    QBObject *loaded = do_lib3ds_load(path("random.3ds").c_str());
    if (!world->children) {
      // Every triangle was dropped: a file of no objects, which is refused.
      EXPECT_EQ(loaded, nullptr);
      continue;
    }
    ASSERT_NE(loaded, nullptr);
    expect_loaded_scene(before, loaded);
    while (world->children) object_delete((QBObject *)world->children->data);
  }
}

// Our files are read by the library's own tool, with the same counts.
TEST_F(Lib3dsTest, OutsideReaderAgrees) {
  add_cube("box");
  add_triangles(world, "tetra", kTetra, 4);
  ASSERT_EQ(lib3ds_export(path("out.3ds").c_str(), world), 1);
  CommandResult info = run_command("assimp info " + shell_quote(path("out.3ds")) + " -r");
  ASSERT_EQ(info.status, 0) << info.output;
  EXPECT_EQ(report_number(info.output, "Faces"), 12 + 4);
  EXPECT_EQ(report_number(info.output, "Meshes"), 2);
}

TEST_F(Lib3dsTest, MeshAndMaterialNamesAreMadeUnique) {
  for (int i = 0; i < 3; i++) add_triangles(world, "box", kTetra, 2);
  add_triangles(world, "averyveryverylongname", kTetra, 2);
  QBMaterial *a = qb_new_material_rgb(0xFF0000), *b = qb_new_material_rgb(0x00FF00);
  qb_material_set_name(a, "paint");
  qb_material_set_name(b, "paint");
  int ia = qb_palette_append_material(a), ib = qb_palette_append_material(b);
  add_triangles(world, "red", kTetra, ia);
  add_triangles(world, "green", kTetra, ib);
  ASSERT_EQ(lib3ds_export(path("names.3ds").c_str(), world), 1);
  std::vector<std::string> names = mesh_names(path("names.3ds"));
  std::vector<std::string> want = {"box", "box0000000", "box0000001", "averyveryv", "red", "green"};
  EXPECT_EQ(std::multiset<std::string>(names.begin(), names.end()),
            std::multiset<std::string>(want.begin(), want.end()));
  Lib3dsFile *f = lib3ds_file_load(path("names.3ds").c_str());
  ASSERT_NE(f, nullptr);
  EXPECT_NE(lib3ds_file_material_by_name(f, "paint"), nullptr);
  EXPECT_NE(lib3ds_file_material_by_name(f, "paint0"), nullptr);
  lib3ds_file_free(f);
}

TEST_F(Lib3dsTest, NodeIdsGoOnCountingOverExports) {
  add_triangles(world, "a", kTetra);
  ASSERT_EQ(lib3ds_export(path("one.3ds").c_str(), world), 1);
  ASSERT_EQ(lib3ds_export(path("two.3ds").c_str(), world), 1);
  Lib3dsFile *one = lib3ds_file_load(path("one.3ds").c_str());
  Lib3dsFile *two = lib3ds_file_load(path("two.3ds").c_str());
  ASSERT_TRUE(one && two && one->nodes && two->nodes);
  EXPECT_GT(two->nodes->node_id, one->nodes->node_id);
  lib3ds_file_free(one);
  lib3ds_file_free(two);
}

// A long texture name is cut to its last 12 characters, and the user is
// told once.
TEST_F(Lib3dsTest, LongTextureNamesAreShortenedWithOneWarning) {
  std::filesystem::copy_file(std::string(QUIB_FIXTURES) + "/images/rgb.png", path("mylongtexturename.png"));
  int id = add_new_texture_opt(path("mylongtexturename.png").c_str(), "mylongtexturename.png");
  ASSERT_GE(id, 0);
  object_texture_set(add_triangles(world, "a", kTetra), id);
  object_texture_set(add_triangles(world, "b", kTetra), id);
  std::string messages;
  testing::internal::CaptureStderr();
  ASSERT_EQ(lib3ds_export(path("tex.3ds").c_str(), world), 1);
  messages = testing::internal::GetCapturedStderr();
  size_t first = messages.find("texture names needed to be shortened");
  EXPECT_NE(first, std::string::npos) << messages;
  EXPECT_EQ(messages.find("texture names needed to be shortened", first + 1), std::string::npos);
  Lib3dsFile *f = lib3ds_file_load(path("tex.3ds").c_str());
  ASSERT_NE(f, nullptr);
  ASSERT_NE(f->materials, nullptr);
  EXPECT_STREQ(f->materials->texture1_map.name, "turename.png");
  EXPECT_EQ(f->meshes->texels, f->meshes->points);
  lib3ds_file_free(f);
}

// More points or faces than a 3DS mesh holds: written as several meshes,
// every triangle kept, and read back whole.
TEST_F(Lib3dsTest, LargeObjectsAreSplitIntoMeshes) {
  std::vector<float> xyz;
  const int triangles = 70000;
  for (int t = 0; t < triangles; t++) {
    float x = (float)(t % 500), y = (float)(t / 500);
    float corners[9] = {x, y, 0, x + 0.5f, y, 0, x, y + 0.5f, 0};
    xyz.insert(xyz.end(), corners, corners + 9);
  }
  QBObject *o = qb_new_object();
  qb_object_set_name(o, "big");
  listitem *vtail = nullptr, *stail = nullptr;
  for (size_t t = 0; t < xyz.size(); t += 9) {
    Surface *s = new_surface();
    for (int k = 0; k < 3; k++) {
      Vertex *v = new_vertex_set(xyz[t + 3 * k], xyz[t + 3 * k + 1], xyz[t + 3 * k + 2]);
      vtail = qb_object_add_vertex_fast(o, v, vtail);
      surface_add_vertex(s, v, 0, 0);
    }
    stail = object_add_surface_fast(o, s, stail);
  }
  object_add_child(world, o);
  ASSERT_EQ(lib3ds_export(path("big.3ds").c_str(), world), 1);
  Lib3dsFile *f = lib3ds_file_load(path("big.3ds").c_str());
  ASSERT_NE(f, nullptr);
  int meshes = 0;
  long faces = 0;
  for (Lib3dsMesh *m = f->meshes; m; m = m->next) {
    meshes++;
    faces += m->faces;
    EXPECT_LE(m->points, 65535u);
    EXPECT_LE(m->faces, 65535u);
    for (Lib3dsDword i = 0; i < m->faces; i++)
      for (int k = 0; k < 3; k++) ASSERT_LT(m->faceL[i].points[k], m->points);
  }
  lib3ds_file_free(f);
  EXPECT_GE(meshes, 4);  // 210000 points
  EXPECT_EQ(faces, triangles);
  QBObject *loaded = do_lib3ds_load(path("big.3ds").c_str());
  ASSERT_NE(loaded, nullptr);
  TreeCounts c = counts_of(loaded);
  EXPECT_EQ(c.surfaces, triangles);
  EXPECT_EQ(c.vertices, 3 * triangles);
  object_delete(loaded);
}

// Files made here with lib3ds: one mesh of two materials, with or without
// keyframer nodes, and meshes whose faces name points they do not have.
class Lib3dsFileTest : public Lib3dsTest {
 protected:
  std::string write_file(const char *name, bool nodes, int bad_point, int texels) {
    Lib3dsFile *f = lib3ds_file_new();
    for (const char *mat : {"red", "blue"}) {
      Lib3dsMaterial *m = lib3ds_material_new();
      std::strcpy(m->name, mat);
      m->diffuse[0] = mat[0] == 'r';
      m->diffuse[2] = mat[0] == 'b';
      m->two_sided = mat[0] == 'b';
      lib3ds_file_insert_material(f, m);
    }
    Lib3dsMesh *mesh = lib3ds_mesh_new("two");
    lib3ds_matrix_identity(mesh->matrix);
    lib3ds_mesh_new_point_list(mesh, 4);
    const float p[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 4; i++) std::memcpy(mesh->pointL[i].pos, p[i], sizeof p[i]);
    if (texels) {
      lib3ds_mesh_new_texel_list(mesh, texels);
      for (int i = 0; i < texels; i++) mesh->texelL[i][0] = 0.25f * i, mesh->texelL[i][1] = 0.5f;
    }
    lib3ds_mesh_new_face_list(mesh, 2);
    const int faces[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int t = 0; t < 2; t++) {
      for (int k = 0; k < 3; k++) mesh->faceL[t].points[k] = (Lib3dsWord)faces[t][k];
      std::strcpy(mesh->faceL[t].material, t ? "blue" : "red");
    }
    if (bad_point) mesh->faceL[1].points[2] = (Lib3dsWord)bad_point;
    lib3ds_file_insert_mesh(f, mesh);
    if (nodes) {
      Lib3dsNode *n = lib3ds_node_new_object();
      std::strcpy(n->name, "two");
      n->parent_id = LIB3DS_NO_PARENT;
      lib3ds_file_insert_node(f, n);
    }
    std::string file = path(name);
    EXPECT_TRUE(lib3ds_file_save(f, file.c_str()));
    lib3ds_file_free(f);
    return file;
  }
};

TEST_F(Lib3dsFileTest, MeshOfTwoMaterialsBecomesGroupOfTwoObjects) {
  for (bool nodes : {true, false}) {
    SCOPED_TRACE(nodes ? "with nodes" : "without nodes");
    QBObject *loaded = do_lib3ds_load(write_file("two.3ds", nodes, 0, 4).c_str());
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->numchildren, 1);
    QBObject *group = (QBObject *)loaded->children->data;
    EXPECT_EQ(group->type, OBJECT_TYPE_GROUP);
    EXPECT_STREQ(group->name, "two");
    ASSERT_EQ(group->numchildren, 2);
    QBObject *red = (QBObject *)group->children->data, *blue = (QBObject *)group->children->next->data;
    EXPECT_STREQ(red->name, "red");
    EXPECT_STREQ(blue->name, "blue");
    ASSERT_EQ(red->geom.numsurface, 1);
    Surface *s = (Surface *)blue->geom.surfacelist->data;
    EXPECT_EQ(qb_palette_get_material(s->col)->diffuse[2], 1.0f);
    EXPECT_TRUE(surface_get_twosided(s));
    // Swapped into the model's axes: the file's (0, 0, 1) is the model's (0, 1, 0).
    std::set<std::tuple<float, float, float>> got;
    for (listitem *l = blue->geom.vertexlist; l; l = l->next) {
      Vertex *v = (Vertex *)l->data;
      got.insert({v->x, v->y, v->z});
    }
    std::set<std::tuple<float, float, float>> want = {{0, 0, 0}, {0, 0, -1}, {0, 1, 0}};
    EXPECT_EQ(got, want);
    EXPECT_FLOAT_EQ(surface_get_svertex_at(s, 2)->u, 0.75f);
    object_delete(loaded);
  }
}

TEST_F(Lib3dsFileTest, DamagedMeshesAreRefusedWhole) {
  SharedState before = SharedState::now();
  std::string messages;
  QBObject *loaded = read_capturing(do_lib3ds_load, write_file("bad.3ds", true, 9, 4), &messages);
  EXPECT_EQ(loaded, nullptr);
  EXPECT_NE(messages.find("bad.3ds"), std::string::npos) << messages;
  EXPECT_NE(messages.find("names point 9 of 4"), std::string::npos) << messages;
  EXPECT_EQ(before.difference(SharedState::now()), "");
}

TEST_F(Lib3dsFileTest, ShortTexelListIsIgnored) {
  QBObject *loaded = do_lib3ds_load(write_file("texels.3ds", true, 0, 2).c_str());
  ASSERT_NE(loaded, nullptr);
  TreeCounts c = counts_of(loaded);
  EXPECT_EQ(c.surfaces, 2);
  object_delete(loaded);
}

// The 3DS test models: as many faces as the library's tool reports.
TEST_F(Lib3dsTest, TestModelsMatchTheLibrarysReport) {
  for (const char *model : {"3DS/test1.3ds", "3DS/fels.3ds", "3DS/cubes_with_alpha.3DS", "3DS/RotatingCube.3DS"}) {
    SCOPED_TRACE(model);
    std::string file = std::string(ASSIMP_MODELS) + model;
    CommandResult info = run_command("assimp info " + shell_quote(file) + " -r");
    ASSERT_EQ(info.status, 0) << info.output;
    QBObject *loaded = do_lib3ds_load(file.c_str());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(tree_inconsistency(loaded), "");
    EXPECT_EQ(counts_of(loaded).surfaces, report_number(info.output, "Faces"));
    object_delete(loaded);
  }
}

TEST_F(Lib3dsTest, UnreadableFileGivesNull) {
  write_bytes(path("junk.3ds"), "not a 3ds file at all");
  SharedState before = SharedState::now();
  EXPECT_EQ(do_lib3ds_load(path("junk.3ds").c_str()), nullptr);
  EXPECT_EQ(do_lib3ds_load(path("missing.3ds").c_str()), nullptr);
  EXPECT_EQ(before.difference(SharedState::now()), "");
}

// A file that holds nothing is refused as every other import that makes
// nothing is: the user is told why and the scene stays as it was, where the
// load used to report success with nothing added.
TEST_F(Lib3dsTest, FileWithoutObjectsIsRefused) {
  const std::string name = path("empty.3ds");
  Lib3dsFile *f = lib3ds_file_new();
  ASSERT_TRUE(lib3ds_file_save(f, name.c_str()));
  lib3ds_file_free(f);
  // The registries are program-wide; another test may have filled them.
  if (!qb_get_file_importer_by_suffix(".qb")) qb_register_internal_file_importers();
  SharedState before = SharedState::now();
  testing::internal::CaptureStderr();
  EXPECT_EQ(qb_world_import_file(name.c_str()), 0);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("the file holds no objects"), std::string::npos) << said;
  EXPECT_EQ(std::string(last_status_message()), "could not import " + name);
  EXPECT_EQ(before.difference(SharedState::now()), "");
  EXPECT_EQ(qb_get_world()->children, nullptr);
}

}  // namespace
