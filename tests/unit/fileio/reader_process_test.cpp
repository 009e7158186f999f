// Third-party decoding in the reader process: the supervision (crash, hang,
// memory, refusal, damaged answers) with stand-in programs, the real reader
// on corrupted copies of real files, and the streams that carry its answers
// back (same scene whether read directly or through the stream; every cut
// stream refused).
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <lib3ds/file.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <time.h>

#include <assimp/Importer.hpp>
#include <cstring>
#include <fstream>
#include <memory>

#include "exchange_fixtures.h"
#include "fileio/assimp/assimp_import.h"
#include "fileio/images/image_stream.h"
#include "fileio/isolation/import_failure.h"
#include "fileio/studio3ds/lib3ds_io.h"
#include "fileio/isolation/reader_process.h"
#include "fileio/isolation/reader_protocol.h"
#include "fileio/assimp/scene_stream.h"
#include "fileio/io/byte_stream.h"
#include "fileio/studio3ds/studio_stream.h"
#include "quib/prefs.h"
#include "quib/texture_loader.h"

namespace {

class ReaderTest : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    register_reader_prefs();
    set_limits(kReaderDefaultSeconds, kReaderDefaultMegabytes);
  }
  void TearDown() override {
    set_reader_program("");
    set_limits(kReaderDefaultSeconds, kReaderDefaultMegabytes);
    take_import_failure();
    ExchangeTest::TearDown();
  }
  static void set_limits(int seconds, int megabytes) {
    *static_cast<int *>(qb_prefs_get_spec("reader_time_limit")->value) = seconds;
    *static_cast<int *>(qb_prefs_get_spec("reader_memory_limit")->value) = megabytes;
  }
  // A stand-in reader: a shell script with the given body.
  std::string stand_in(const std::string &body) {
    std::string p = path("reader.sh");
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    chmod(p.c_str(), 0755);
    return p;
  }
  void empty_world() {
    while (world->children) object_delete((QBObject *)world->children->data);
  }
  static void trim_palette(int count) {
    while (qb_get_num_palette() > count) qb_palette_remove_material(qb_palette_get_material(qb_get_num_palette() - 1));
  }
  std::string corrupt(const std::string &name) const { return std::string(QUIB_FIXTURES) + "/corrupt/" + name; }
};

double now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// A frame saying that the result was left in the shared file (its length
// in the payload), as printf text for the shell.
std::string shared_frame(unsigned long long length) {
  std::string s = "printf 'S\\010\\000\\000\\000\\000\\000\\000\\000";
  char oct[8];
  for (int i = 0; i < 8; i++, length >>= 8) {
    std::snprintf(oct, sizeof oct, "\\%03o", (unsigned)(length & 0xFF));
    s += oct;
  }
  return s + "' >&3";
}

// A frame as the reader writes it, as printf text for the shell.
std::string frame(char type, const std::string &payload) {
  std::string s = "printf '";
  s += type;
  size_t n = payload.size();
  char oct[8];
  for (int i = 0; i < 8; i++, n >>= 8) {
    std::snprintf(oct, sizeof oct, "\\%03o", (unsigned)(n & 0xFF));
    s += oct;
  }
  return s + payload + "' >&3";
}

struct SupervisionCase {
  const char *what;
  std::string body;
  int seconds, megabytes;
  ReaderStatus status;
  const char *reason;  // how the reason begins
};

TEST_F(ReaderTest, SupervisionTellsWhatHappened) {
  const SupervisionCase cases[] = {
      {"result", frame('P', "\062") + "\n" + frame('R', "hello"), 60, 4096, ReaderStatus::Done, ""},
      {"arguments",
       "exec python3 -c 'import os, struct, sys; a = \"|\".join(sys.argv[1:]).encode(); "
       "os.write(3, b\"R\" + struct.pack(\"<Q\", len(a)) + a)' \"$@\"",
       60, 300, ReaderStatus::Done, ""},
      {"shared result", "printf 'hello' >&4\n" + frame('P', "\062") + "\n" + shared_frame(5), 60, 4096,
       ReaderStatus::Done, ""},
      {"shared result longer than its file", "printf 'hi' >&4\n" + shared_frame(5), 60, 4096,
       ReaderStatus::Crashed, "the reader's answer was damaged"},
      {"shared result over the memory limit", shared_frame(1ull << 40), 60, 4096, ReaderStatus::Crashed,
       "the reader's answer was damaged"},
      {"refused", frame('E', "File is too small") + "\nexit 2", 60, 4096, ReaderStatus::Refused, "File is too small"},
      {"crash", "kill -SEGV $$", 60, 4096, ReaderStatus::Crashed, "the reader crashed (Segmentation fault)"},
      {"exit code", "exit 7", 60, 4096, ReaderStatus::Crashed, "the reader crashed (exit code 7)"},
      {"no result", "exit 0", 60, 4096, ReaderStatus::Crashed, "the reader crashed (exit code 0)"},
      {"damaged", frame('Z', "x"), 60, 4096, ReaderStatus::Crashed, "the reader's answer was damaged"},
      {"claims too much", "printf 'R\\000\\000\\000\\000\\000\\001\\000\\000' >&3; exec sleep 30", 60, 4096,
       ReaderStatus::Crashed, "the reader's answer was damaged"},
      {"hang", "exec sleep 30", 1, 4096, ReaderStatus::TimedOut, "the reader stopped after 1 s"},
      {"memory", "exec python3 -c 'import time; x = bytearray(400 << 20); time.sleep(30)'", 20, 100,
       ReaderStatus::OutOfMemory, "the reader needed more than 100 MB of memory"},
      {"out of memory exit", "exit 3", 60, 4096, ReaderStatus::OutOfMemory, "the reader needed more than 4096 MB of memory"},
  };
  for (const SupervisionCase &c : cases) {
    SCOPED_TRACE(c.what);
    set_reader_program(stand_in(c.body));
    set_limits(c.seconds, c.megabytes);
    double start = now();
    ReaderResult r = run_reader("scene", "/some/file.ply");
    EXPECT_LT(now() - start, c.seconds + 5.0);
    EXPECT_EQ((int)r.status, (int)c.status) << r.reason;
    EXPECT_EQ(r.reason.rfind(c.reason, 0), 0u) << r.reason;
    const std::string got((const char *)r.bytes(), r.size());
    if (std::string(c.what) == "result" || std::string(c.what) == "shared result") EXPECT_EQ(got, "hello");
    if (std::string(c.what) == "arguments") EXPECT_EQ(got, "scene|/some/file.ply|300|60");
  }
  set_reader_program(path("no-such-reader"));
  ReaderResult missing = run_reader("scene", "x.ply");
  EXPECT_EQ(missing.status, ReaderStatus::NotStarted);
  EXPECT_NE(missing.reason.find("could not be started"), std::string::npos) << missing.reason;
}

// The answer left in the shared file is the program's from the moment it is
// announced: a reader that shrinks the file or writes into it afterwards
// changes nothing the program reads (sealed and mapped, or copied when the
// reader still has it mapped writable).
TEST_F(ReaderTest, SharedAnswerCannotChangeUnderTheProgram) {
  struct Case {
    const char *what;
    std::string body;
    bool mapped;
  } cases[] = {
      {"shrinks the file", "printf 'hello' >&4\n" + shared_frame(5) +
                               "\npython3 -c 'import os\ntry: os.ftruncate(4, 0)\nexcept OSError: pass'",
       true},
      {"writes through a mapping it keeps",
       "exec python3 -c 'import mmap, os, struct, time\nos.ftruncate(4, 5)\nm = mmap.mmap(4, 5)\n"
       "m[:] = b\"hello\"\nos.write(3, b\"S\" + struct.pack(\"<QQ\", 8, 5))\ntime.sleep(0.5)\n"
       "m[:] = b\"HELLO\"\ntime.sleep(5)'",
       false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    set_reader_program(stand_in(c.body));
    ReaderResult r = run_reader("scene", "/some/file.ply");
    ASSERT_EQ(r.status, ReaderStatus::Done) << r.reason;
    EXPECT_EQ(r.mapped != nullptr, c.mapped);
    timespec pause{1, 0};
    nanosleep(&pause, nullptr);
    EXPECT_EQ(std::string((const char *)r.bytes(), r.size()), "hello");
  }
}

// A reader started ahead waits for its job: it reads a file named relative
// to the folder the program is in when the job comes, a new one then waits
// for the next job, and one that died while waiting is replaced by a reader
// started for the job.
TEST_F(ReaderTest, WaitingReaderTakesTheNextJob) {
  auto waiting = [](int other) {
    for (int i = 0; i < 1000; i++) {
      int pid = waiting_reader_pid();
      if (pid && pid != other) return pid;
      timespec pause{0, 10 * 1000 * 1000};
      nanosleep(&pause, nullptr);
    }
    return 0;
  };
  prepare_reader();
  const int first = waiting(0);
  ASSERT_NE(first, 0);
  const std::string model = ASSIMP_MODELS "PLY/cube_uv.ply";
  const std::string folder = model.substr(0, model.rfind('/'));
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(chdir(folder.c_str()), 0);
  ReaderResult relative = run_reader("scene", "cube_uv.ply");
  ASSERT_EQ(chdir(here), 0);
  ASSERT_EQ((int)relative.status, (int)ReaderStatus::Done) << relative.reason;
  const std::string answer((const char *)relative.bytes(), relative.size());

  const int second = waiting(first);
  ASSERT_NE(second, 0);
  ASSERT_EQ(kill(second, SIGKILL), 0);
  ReaderResult again = run_reader("scene", model.c_str());
  ASSERT_EQ((int)again.status, (int)ReaderStatus::Done) << again.reason;
  EXPECT_EQ(std::string((const char *)again.bytes(), again.size()), answer);
  EXPECT_NE(waiting(second), 0);
}

// Corrupted copies of real files that crash, hang or exhaust memory inside
// the libraries: each import gives null and its reason, and nothing of the
// scene, the palette or the texture table changes.
struct CorruptCase {
  const char *file;
  QBObject *(*importer)(const char *);
  int seconds, megabytes;
  const char *reason;  // how the reason begins
};

TEST_F(ReaderTest, CorruptedFilesEndOnlyTheReader) {
  const CorruptCase cases[] = {
      {"truncated.ply", assimp_import_file, 2, 4096, "the reader stopped after 2 s"},
      {"flipped.ply", assimp_import_file, 60, 4096, "the reader crashed"},
      {"flipped.ase", assimp_import_file, 60, 4096, "the reader crashed"},
      {"truncated.ase", assimp_import_file, 60, 4096, ""},
      {"flipped.glb", assimp_import_file, 60, 128, "the reader needed more than 128 MB of memory"},
      {"malformed.off", assimp_import_file, 60, 128, "the reader needed more than 128 MB of memory"},
      {"flipped.3ds", do_lib3ds_load, 60, 4096, "the reader crashed"},
      {"truncated.3ds", do_lib3ds_load, 60, 4096, "the file is cut short: it should hold 10654 bytes and holds 692"},
      {"index_out_of_range.ply", assimp_import_file, 60, 4096, "Validation failed: aiMesh::mFaces[0]::mIndices[2] is out of range"},
  };
  add_cube();
  SharedState before = SharedState::now();
  for (const CorruptCase &c : cases) {
    SCOPED_TRACE(c.file);
    set_limits(c.seconds, c.megabytes);
    take_import_failure();
    QBObject *top = c.importer(corrupt(c.file).c_str());
    EXPECT_EQ(top, nullptr);
    if (top) object_free(top);
    ImportFailure f = take_import_failure();
    EXPECT_FALSE(f.reason.empty());
    EXPECT_EQ(f.reason.rfind(c.reason, 0), 0u) << f.reason;
    EXPECT_EQ(before.difference(SharedState::now()), "");
  }
}

// ---------------------------------------------------------------- streams

// The glue's world from the library's scene read here, and from the same
// scene after a trip through the stream: the same scene.
TEST_F(ReaderTest, SceneStreamCarriesWhatTheGlueReads) {
  const char *models[] = {ASSIMP_MODELS "FBX/cubes_with_names.fbx", ASSIMP_MODELS "3DS/cube_with_diffuse_texture.3DS",
                          ASSIMP_MODELS "PLY/cube_uv.ply", ASSIMP_MODELS "OBJ/spider.obj"};
  testing::internal::CaptureStdout();
  for (const char *model : models) {
    SCOPED_TRACE(model);
    Assimp::Importer importer;
    const aiScene *scene = importer.ReadFile(model, aiProcess_JoinIdenticalVertices | aiProcess_ValidateDataStructure);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    std::string stream = encode_import_scene(scene);
    std::string error;
    DecodedScene *copy = decode_import_scene((const unsigned char *)stream.data(), stream.size(), &error);
    ASSERT_NE(copy, nullptr) << error;

    // The glue's world from a scene, taken down again (its materials too).
    const int palette = qb_get_num_palette();
    auto world_from = [&](const auto *read) {
      trim_palette(palette);
      adopt(assimp_scene_to_world(read, model));
      SceneSnapshot shot = take_scene_snapshot();
      empty_world();
      return shot;
    };
    SceneSnapshot a = world_from(scene);
    EXPECT_EQ(scene_difference(a, world_from(copy)), "");
    delete copy;

    // Read in place, from an aligned block and from one a byte off (where
    // the arrays are copied): the same scene. The block goes away with the
    // scene.
    for (size_t offset : {0, 1}) {
      SCOPED_TRACE(offset);
      std::shared_ptr<uint32_t> block(new uint32_t[stream.size() / 4 + 2], std::default_delete<uint32_t[]>());
      unsigned char *at = reinterpret_cast<unsigned char *>(block.get()) + offset;
      std::memcpy(at, stream.data(), stream.size());
      EXPECT_EQ(import_scene_stream_size(scene), stream.size());
      std::vector<unsigned char> written(stream.size() + 1, 0xEE);
      EXPECT_TRUE(encode_import_scene_into(scene, written.data(), stream.size()));
      EXPECT_EQ(std::memcmp(written.data(), stream.data(), stream.size()), 0);
      EXPECT_EQ(written.back(), 0xEE);
      EXPECT_FALSE(encode_import_scene_into(scene, written.data(), stream.size() - 1));
      DecodedScene *in_place = decode_import_scene_in_place(at, stream.size(), block, &error);
      ASSERT_NE(in_place, nullptr) << error;
      EXPECT_EQ(in_place->borrowed_vertices.empty(), offset != 0);
      EXPECT_EQ(in_place->borrowed_faces.empty(), offset != 0);
      block.reset();
      EXPECT_EQ(scene_difference(a, world_from(in_place)), "");
      delete in_place;
    }

    // Every cut is refused, never misread, in place or not.
    for (size_t n = 0; n < stream.size(); n += 1 + stream.size() / 300) {
      DecodedScene *cut = decode_import_scene((const unsigned char *)stream.data(), n, &error);
      EXPECT_EQ(cut, nullptr) << n;
      delete cut;
      std::vector<uint32_t> aligned(stream.size() / 4 + 1);
      std::memcpy(aligned.data(), stream.data(), n);
      cut = decode_import_scene_in_place((const unsigned char *)aligned.data(), n, nullptr, &error);
      EXPECT_EQ(cut, nullptr) << n;
      delete cut;
    }
  }
  testing::internal::GetCapturedStdout();
}

// A mesh with no vertices but the texture-coordinate flag reads its empty
// arrays, which have no storage, without touching memory (found by fuzzing).
TEST_F(ReaderTest, EmptyArraysReadFromAStreamNeedNoStorage) {
  const unsigned char data[4] = {1, 2, 3, 4};
  ByteReader r(data, sizeof data);
  std::vector<float> none;
  EXPECT_TRUE(r.floats(none.data(), 0));
  EXPECT_TRUE(r.bytes(nullptr, 0));
  EXPECT_EQ(r.left(), 4u);
  std::ifstream f(QUIB_FIXTURES "/../fuzz/corpus/import_scene/mesh_without_vertices_with_uv.bin", std::ios::binary);
  std::string stream((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(stream.empty());
  std::string error;
  delete decode_import_scene((const unsigned char *)stream.data(), stream.size(), &error);
}

TEST_F(ReaderTest, StudioStreamCarriesWhatThe3dsImporterReads) {
  testing::internal::CaptureStdout();
  for (const char *model : {ASSIMP_MODELS "3DS/fels.3ds", ASSIMP_MODELS "3DS/cubes_with_alpha.3DS",
                            ASSIMP_MODELS "3DS/RotatingCube.3DS"}) {
    SCOPED_TRACE(model);
    Lib3dsFile *file = lib3ds_file_load(model);
    ASSERT_NE(file, nullptr);
    prepare_3ds_file(file);
    std::string stream = encode_3ds_file(file);
    std::string error;
    Lib3dsFile *copy = decode_3ds_file((const unsigned char *)stream.data(), stream.size(), &error);
    ASSERT_NE(copy, nullptr) << error;
    int palette = qb_get_num_palette();
    adopt(lib3ds_file_to_world(file, model));
    SceneSnapshot a = take_scene_snapshot();
    empty_world();
    trim_palette(palette);
    adopt(lib3ds_file_to_world(copy, model));
    SceneSnapshot b = take_scene_snapshot();
    empty_world();
    EXPECT_EQ(scene_difference(a, b), "");
    lib3ds_file_free(file);
    lib3ds_file_free(copy);
    for (size_t n = 0; n < stream.size(); n += 1 + stream.size() / 300) {
      Lib3dsFile *cut = decode_3ds_file((const unsigned char *)stream.data(), n, &error);
      EXPECT_EQ(cut, nullptr) << n;
      if (cut) lib3ds_file_free(cut);
    }
  }
  testing::internal::GetCapturedStdout();
}

TEST_F(ReaderTest, ImageStreamChecksTheSize) {
  const unsigned char pixels[2 * 3 * 4] = {1, 2, 3, 4, 5, 6};
  std::string s = encode_image(2, 3, 4, pixels);
  int w, h, d;
  std::string error;
  const unsigned char *p = decode_image((const unsigned char *)s.data(), s.size(), &w, &h, &d, &error);
  ASSERT_NE(p, nullptr) << error;
  EXPECT_EQ(w * 100 + h * 10 + d, 234);
  EXPECT_EQ(p[5], 6);
  EXPECT_EQ(decode_image((const unsigned char *)s.data(), s.size() - 1, &w, &h, &d, &error), nullptr);
  std::string longer = s + "x";
  EXPECT_EQ(decode_image((const unsigned char *)longer.data(), longer.size(), &w, &h, &d, &error), nullptr);
  std::string zero = encode_image(0, 3, 4, pixels);
  EXPECT_EQ(decode_image((const unsigned char *)zero.data(), zero.size(), &w, &h, &d, &error), nullptr);
  std::string deep = s;
  deep[8 + 8] = 5;  // bytes per pixel
  EXPECT_EQ(decode_image((const unsigned char *)deep.data(), deep.size(), &w, &h, &d, &error), nullptr);
}

// The import library's helper nodes for FBX pivots stay out of the tree.
TEST_F(ReaderTest, FbxTreeHasNoPivotHelperNodes) {
  testing::internal::CaptureStdout();
  QBObject *top = assimp_import_file(ASSIMP_MODELS "FBX/cubes_with_mirroring_and_pivot.fbx");
  testing::internal::GetCapturedStdout();
  ASSERT_NE(top, nullptr);
  std::vector<QBObject *> stack{top};
  int objects = 0;
  while (!stack.empty()) {
    QBObject *o = stack.back();
    stack.pop_back();
    objects++;
    std::string name = qb_object_get_name(o) ? qb_object_get_name(o) : "";
    EXPECT_EQ(name.find("$AssimpFbx$"), std::string::npos) << name;
    for (listitem *k = o->children; k; k = k->next) stack.push_back((QBObject *)k->data);
  }
  EXPECT_GT(objects, 1);
  object_free(top);
}

}  // namespace
