// Shared set-up of the model-file tests: a fresh world and palette per test,
// a scratch folder, file helpers, a capture of the message boxes, and a
// record of the shared state a failed read must leave alone.
#ifndef QUIB_TESTS_QB_FILE_FIXTURES_H
#define QUIB_TESTS_QB_FILE_FIXTURES_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "fileio/qb/qb_sections.h"
#include "model/parallel.h"
#include "object_fixtures.h"
#include "quib/model_file.h"
#include "quib/palette.h"
#include "quib/pref_values.h"
#include "quib/texture.h"
#include "quib/texture_loader.h"
#include "scene_snapshot.h"

inline std::string read_bytes(const std::string &name) {
  std::ifstream f(name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

inline void write_bytes(const std::string &name, const std::string &bytes) {
  std::ofstream f(name, std::ios::binary);
  f << bytes;
}

class QbFileTest : public SceneTest {
 protected:
  std::filesystem::path dir;
  int saved_version_c = 0, saved_hier = 0, saved_discard = 0;

  void SetUp() override {
    SceneTest::SetUp();
    // The image tests register the built-in loaders too: once for all.
    if (!qb_get_texture_loaders()) qb_register_builtin_texture_loaders();
    create_palette();
    static int serial = 0;
    dir = std::filesystem::path(testing::TempDir()) /
          ("quib_qb_" + std::to_string(getpid()) + "_" + std::to_string(serial++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    saved_version_c = prefs_export_quib_version_c;
    saved_hier = prefs_qb_file_output_hier_status;
    saved_discard = prefs_qb_import_discard_empty_groups;
  }
  void TearDown() override {
    prefs_export_quib_version_c = saved_version_c;
    prefs_qb_file_output_hier_status = saved_hier;
    prefs_qb_import_discard_empty_groups = saved_discard;
    std::filesystem::remove_all(dir);
    SceneTest::TearDown();
  }

 public:
  std::string path(const std::string &name) const { return (dir / name).string(); }
  std::string fixture(const std::string &name) const { return std::string(QUIB_FIXTURES) + "/qb/" + name; }
};

// What a failed read must leave as it was: the palette, the texture table,
// the remembered model file and the live scene.
struct SharedState {
  int palette;
  int textures;
  std::string model_file;
  SceneSnapshot scene;
  static SharedState now() {
    return {qb_get_num_palette(), qb_get_num_textures(), qb_model_file_name(), take_scene_snapshot()};
  }
  std::string difference(const SharedState &o) const {
    if (palette != o.palette) return "palette " + std::to_string(palette) + " -> " + std::to_string(o.palette);
    if (textures != o.textures) return "textures " + std::to_string(textures) + " -> " + std::to_string(o.textures);
    if (model_file != o.model_file) return "model file " + model_file + " -> " + o.model_file;
    return scene_difference(scene, o.scene);
  }
};

// Reads a file with the message boxes captured (they go to stderr when
// there is no display).
inline QBObject *read_capturing(QBObject *(*reader)(const char *), const std::string &name,
                                std::string *messages) {
  testing::internal::CaptureStderr();
  QBObject *top = reader(name.c_str());
  *messages = testing::internal::GetCapturedStderr();
  return top;
}

// Every value the reader sets, in list order and exactly (floats as bits):
// two reads of one file must give the same text.
inline std::string tree_dump(QBObject *o) {
  std::ostringstream out;
  auto bits = [&out](float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    out << std::hex << u << std::dec << ' ';
  };
  out << qb_entity_get_class_name(o) << " '" << (o->name ? o->name : "") << "' " << o->type << ' ' << o->flags << ' '
      << (o->data ? o->data : "-") << ' ' << (o->url ? o->url : "-") << ' ' << (int)o->texture_index << ' '
      << o->has_texture << ' ';
  bits(o->loc.x), bits(o->loc.y), bits(o->loc.z), bits(o->crease_angle);
  for (float r : o->rotation) bits(r);
  out << o->geom.numvert << ' ' << o->geom.numsurface << ' ' << o->numchildren << '\n';
  std::map<const Vertex *, int> index;
  for (listitem *l = o->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    index[v] = (int)index.size();
    out << "  v ";
    bits(v->x), bits(v->y), bits(v->z);
    out << v->flags << ' ' << (v->owner == o) << '\n';
  }
  for (listitem *l = o->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    out << "  s " << s->col << ' ' << (int)s->type << ' ' << s->flags << ' ' << s->numvert << ' ' << (s->owner == o)
        << ' ';
    bits(s->normal.x), bits(s->normal.y), bits(s->normal.z), bits(s->centre.x), bits(s->centre.y), bits(s->centre.z);
    out << '\n';
    for (listitem *c = s->svlist; c; c = c->next) {
      SVertex *k = (SVertex *)c->data;
      auto at = index.find(k->vertex);
      out << "    c " << (at == index.end() ? -1 : at->second) << ' ';
      bits(k->u), bits(k->v), bits(k->normal.x), bits(k->normal.y), bits(k->normal.z);
      out << k->flags << '\n';
    }
  }
  for (listitem *k = o->children; k; k = k->next) out << tree_dump((QBObject *)k->data);
  return out.str();
}

// One read with what it printed and showed (console and message boxes).
struct ReadOutcome {
  QBObject *top = nullptr;
  std::string messages;
  std::string tree;
};

// Reads line by line (`parallel` false) or with every run of vertex lines
// and surface blocks cut into pieces for the threads, however small.
inline ReadOutcome read_in_mode(QBObject *(*reader)(const char *), const std::string &name, bool parallel) {
  SectionOptions saved = qb_section_options();
  if (parallel) {
    qb_set_worker_count(8);
    qb_section_options().min_items = 1;
    qb_section_options().min_piece_bytes = 1;
  } else {
    qb_set_worker_count(1);
  }
  ReadOutcome r;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  r.top = reader(name.c_str());
  r.messages = testing::internal::GetCapturedStdout() + "\n--- stderr ---\n" + testing::internal::GetCapturedStderr();
  qb_section_options().min_items = saved.min_items;
  qb_section_options().min_piece_bytes = saved.min_piece_bytes;
  qb_set_worker_count(0);
  if (r.top) r.tree = tree_dump(r.top);
  return r;
}

// Reads the file both ways, expects the same tree and the same messages,
// and returns the line-by-line outcome (its tree is the caller's).
inline ReadOutcome read_both_ways(QBObject *(*reader)(const char *), const std::string &name) {
  ReadOutcome serial = read_in_mode(reader, name, false);
  ReadOutcome parallel = read_in_mode(reader, name, true);
  EXPECT_EQ(serial.messages, parallel.messages) << name;
  EXPECT_EQ(serial.top != nullptr, parallel.top != nullptr) << name;
  EXPECT_TRUE(serial.tree == parallel.tree) << name << "\nline by line:\n"
                                            << serial.tree.substr(0, 4000) << "\nover the cores:\n"
                                            << parallel.tree.substr(0, 4000);
  if (parallel.top) object_free(parallel.top);
  return serial;
}

#endif
