// Shared set-up of the model-file tests: a fresh world and palette per test,
// a scratch folder, file helpers, a capture of the message boxes, and a
// record of the shared state a failed read must leave alone.
#ifndef QUIB_TESTS_QB_FILE_FIXTURES_H
#define QUIB_TESTS_QB_FILE_FIXTURES_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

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

// What a failed read must leave as it was: the palette, the texture table
// and the live scene.
struct SharedState {
  int palette;
  int textures;
  SceneSnapshot scene;
  static SharedState now() { return {qb_get_num_palette(), qb_get_num_textures(), take_scene_snapshot()}; }
  std::string difference(const SharedState &o) const {
    if (palette != o.palette) return "palette " + std::to_string(palette) + " -> " + std::to_string(o.palette);
    if (textures != o.textures) return "textures " + std::to_string(textures) + " -> " + std::to_string(o.textures);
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

#endif
