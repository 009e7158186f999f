// The importer and exporter registries: choosing importers by suffix,
// falling through to the next one, importing into the world as one undo
// step, exporters by id, and the command texts.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "model/selection/selection_walk.h"
#include "qb_file_fixtures.h"
#include "quib/command.h"
#include "quib/exchange_files.h"
#include "quib/file_registry.h"
#include "shell/files/file_commands.h"
#include "quib/selection.h"
#include "quib/undo.h"
#include "quib/material.h"
#include "quib/messages.h"
#include "shell/message_boxes.h"
#include "fileio/textures/missing_textures.h"
#include "quib/palette.h"
#include "quib/texture.h"

namespace {

// Gives the command's result text and drops the dispatcher's return value, so a refused command
// shows up only through its text. No result and an empty one both come back as "".
std::string run(std::vector<std::string> words) {
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(&w[0]);
  do_command((int)argv.size(), argv.data());
  const char *r = command_result_get();
  return r ? r : "";
}

// The registries are program-wide: register the test formats once.
std::vector<std::string> calls;
// Returning null declines the file. The entry in calls is how the tests know that the search got
// past the built-in reader.
QBObject *declining_qb(const char *) {
  calls.push_back("second qb");
  return nullptr;
}
// Stands for a format with two suffixes; the tests here look it up by suffix.
QBObject *vector_reader(const char *name) {
  calls.push_back(std::string("vec ") + name);
  return nullptr;
}
// A reader that loads a texture and adds a material before it meets a
// fault in its file.
QBObject *texture_then_fault(const char *) {
  calls.push_back("texture then fault");
  // Both additions happen before the null return, so the importer is left with a texture and a
  // material that belong to no loaded scene and has to take them back.
  add_new_texture_opt((std::string(QUIB_FIXTURES) + "/images/rgb.tga").c_str(), "rgb.tga");
  material_template_t t = {};
  t.rgb[0] = 0.25f;
  qb_palette_get_new_material_index2(&t, "from the bad file");
  return nullptr;
}
int written = 0;
// Zero means failure to the export commands, which then answer "failed".
int failing_writer(const char *, QBObject *) { return 0; }
// Counts only calls that were handed the world itself, so the counter checks the argument as well
// as the call. It creates no file, yet its return value of 1 is reported as success.
int counting_writer(const char *, QBObject *top) {
  written += top == qb_get_world();
  return 1;
}

void register_once() {
  static bool done = false;
  if (done) return;
  done = true;
  // Another test may have registered the program's own already.
  if (!qb_get_file_importer_by_suffix(".qb")) qb_register_internal_file_importers();
  // Comes after the built-in .qb importer on purpose: the tests expect the built-in one to be
  // asked first and this one only when it declines.
  qb_register_file_importer("QB2", ".qb", "late", declining_qb, nullptr);
  // One entry serves several suffixes, separated by a space.
  qb_register_file_importer("VEC", ".vec .r2v", "Vector", vector_reader, nullptr);
  qb_register_file_importer("TXF", ".txf", "Textured fault", texture_then_fault, nullptr);
  // The order of these two and their texts are part of the expected listings further down, which
  // are compared as whole strings.
  qb_register_file_exporter("TESTOK", ".tok", "Test ok", counting_writer, "test info");
  // The null description and info appear as "-" in the listings.
  qb_register_file_exporter("TESTFAIL", ".tfl", nullptr, failing_writer, nullptr);
}

class FileRegistryTest : public QbFileTest {
 protected:
  // The undo and redo stacks are emptied last, so each test starts without steps from the
  // fixture's own setup or from an earlier test.
  void SetUp() override {
    QbFileTest::SetUp();
    register_once();
    calls.clear();
    clear_all_undos();
    clear_all_redos();
  }
  void TearDown() override {
    clear_all_undos();
    clear_all_redos();
    clear_selection();
    // Points the global back at the root object before the base class cleans up, in case a test
    // left it elsewhere.
    world = qb_get_world();
    QbFileTest::TearDown();
  }
};

TEST_F(FileRegistryTest, SuffixesMatchIgnoringCaseAndEachListedSuffix) {
  EXPECT_EQ(run({"file_is_recognized_geometry", "scene.QB"}), "yes");
  EXPECT_EQ(run({"file_is_recognized_geometry", "ship.r2v"}), "yes");
  EXPECT_EQ(run({"file_is_recognized_geometry", "ship.vec"}), "yes");
  EXPECT_EQ(run({"file_is_recognized_geometry", "notes.txt"}), "no");
  // A name without any suffix is a plain "no" here, not an error.
  EXPECT_EQ(run({"file_is_recognized_geometry", "noext"}), "no");
  listitem *qb = qb_get_file_importers_by_suffix(".Qb");
  ASSERT_EQ(list_count(qb), 2);
  EXPECT_STREQ(((file_importer_t *)qb->data)->id, "QB");  // built-in first
  // Only the list belongs to the caller. The importer records it points to are the registry's and
  // stay in use.
  list_free(&qb);
  EXPECT_STREQ(qb_get_file_importer_by_suffix(".r2v")->id, "VEC");
}

TEST_F(FileRegistryTest, CapitalSuffixLoadsWithTheModelReaderIntoOneUndoStep) {
  add_two_quads();
  std::string name = path("TWO.QB");
  ASSERT_EQ(write_qb(name.c_str()), 1);
  // Taken after the file is written and before it is loaded, so the comparison covers the load and
  // its undo alone.
  SceneSnapshot before = take_scene_snapshot();
  EXPECT_EQ(run({"load_file", name}), "1");
  EXPECT_TRUE(calls.empty()) << "the built-in importer loaded it; the next was not asked";
  // One object was there and one came from the file: loading adds to the scene instead of
  // replacing it.
  EXPECT_EQ(world->numchildren, 2);
  UNDO();  // one step takes the whole file back
  EXPECT_EQ(scene_difference(before, take_scene_snapshot()), "");
}

TEST_F(FileRegistryTest, NextImporterIsTriedWhenOneDeclinesAndFailureChangesNothing) {
  std::string name = path("broken.qb");
  write_bytes(name, "not a model\n");
  add_two_quads();
  // Taken with the two quads already in the scene, so a failed load that cleared the scene would
  // be noticed too.
  SharedState before = SharedState::now();
  std::string messages;
  testing::internal::CaptureStderr();
  EXPECT_EQ(run({"load_qb", name}), "0");
  messages = testing::internal::GetCapturedStderr();
  // The built-in reader makes no entry here; this line shows only that the second importer was
  // reached, once.
  EXPECT_EQ(calls, std::vector<std::string>{"second qb"});
  EXPECT_NE(messages.find("is not a valid Quib file"), std::string::npos);
  EXPECT_EQ(before.difference(SharedState::now()), "");
}

TEST_F(FileRegistryTest, AFailedReadTakesBackTheTexturesAndMaterialsItAdded) {
  std::string name = path("bad.txf");
  write_bytes(name, "textured but broken\n");
  add_two_quads();
  // A texture that was there first. Without it, a clean-up that simply dropped all textures would
  // pass as well.
  add_new_texture_opt((std::string(QUIB_FIXTURES) + "/images/rgba.png").c_str(), "rgba.png");
  // Both ways into a file have to undo a failed read, and opening must also leave the current
  // scene in place when it fails.
  for (int (*read)(const char *) : {qb_world_import_file, qb_world_open_file}) {
    const char *command = read == qb_world_import_file ? "import" : "open";
    SharedState before = SharedState::now();
    calls.clear();
    testing::internal::CaptureStderr();
    EXPECT_EQ(read(name.c_str()), 0) << command;
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(calls, std::vector<std::string>{"texture then fault"}) << command;
    EXPECT_EQ(before.difference(SharedState::now()), "") << command;
  }
  // The texture that was there before keeps its id.
  EXPECT_EQ(qb_get_num_textures(), 1);
  EXPECT_NE(std::string(texture_id_to_name(0)).find("rgba.png"), std::string::npos);
}

// A model naming textures as this test's cases give them.
std::string model_with_textures(const std::vector<std::string> &textures) {
  // The parent announces as many children as there are textures, and that number has to agree with
  // the OBJECT blocks appended below.
  std::string s = "QUIBa\nOBJECT \"g\"\ntype 1\ntexturerep 1 1\ndataitems 0\npoints 0\nsurfaces 0\nchildren " +
                  std::to_string(textures.size()) + "\ntranslation 0 0 0\nrotation 1 0 0 0 1 0 0 0 1\n";
  // Each texture gets its own small object, "t0", "t1" and so on, with three points and one
  // surface. A name listed twice is therefore really asked for twice during the import.
  for (size_t i = 0; i < textures.size(); i++)
    s += "OBJECT \"t" + std::to_string(i) + "\"\ntype 0\ntexturerep 1 1\ndataitems 1\npoints 3\nsurfaces 1\nchildren 0\ntexture \"" +
         textures[i] + "\"\ntranslation 0 0 0\nrotation 1 0 0 0 1 0 0 0 1\n"
         "0 0 0\n1 0 0\n0 1 0\nmaterial 0xFFFFFF 0x333333 0 0x333333 128 0\ntype polygon\nshaded 1\n"
         "twosided 1\n0 0 0\n1 1 0\n2 0 1\n-1\n";
  return s;
}

TEST_F(FileRegistryTest, TexturesAModelNamesButThatAreMissingAreOnTheStatusLine) {
  const std::string found = std::string(QUIB_FIXTURES) + "/images/rgb.tga";
  struct Case {
    std::vector<std::string> textures;
    std::string status;  // what the status line holds after the import
  } cases[] = {
      {{found}, ""},  // nothing said of textures
      {{path("gone.tga")}, "m.qb loaded; 1 texture not found: " + path("gone.tga")},
      {{path("a.tga"), found, path("b.tga"), path("a.tga")},
       "m.qb loaded; 2 textures not found: " + path("a.tga") + ", " + path("b.tga")},
      {{path("1.tga"), path("2.tga"), path("3.tga"), path("4.tga"), path("5.tga")},
       "m.qb loaded; 5 textures not found: " + path("1.tga") + ", " + path("2.tga") + ", " + path("3.tga") +
           " and 2 more"},
  };
  // The rows cover the counting rules. With a, found, b, a the line says 2: the found one is left
  // out and the repeated one counts once, in order of first mention. With five missing, three are
  // named and the rest become "and 2 more".
  for (const Case &c : cases) {
    std::string name = path("m.qb");
    write_bytes(name, model_with_textures(c.textures));
    // The same file is read twice in a row, so names left over from the first read would show up
    // in the second message.
    for (int (*read)(const char *) : {qb_world_import_file, qb_world_open_file}) {
      testing::internal::CaptureStderr();
      EXPECT_EQ(read(name.c_str()), 1);
      std::string said = testing::internal::GetCapturedStderr();
      const std::string status = last_status_message();
      // With nothing missing, only the absence of the texture message is required; the rest of the
      // status text is left open.
      if (c.status.empty())
        EXPECT_EQ(status.find("not found"), std::string::npos) << status;
      else
        EXPECT_EQ(status, c.status) << said;
    }
  }
}

// Outside an import nothing is kept of a failed texture search: a script or
// a reader run on its own would otherwise grow the list for ever.
TEST_F(FileRegistryTest, TextureSearchesOutsideAnImportKeepNothing) {
  testing::internal::CaptureStdout();
  // The three names differ, so they could not be merged into one entry if the search did keep
  // them.
  for (int i = 0; i < 3; i++)
    EXPECT_EQ(search_and_load_texture(path("m.qb").c_str(), ("stray" + std::to_string(i) + ".tga").c_str()), -1);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(take_missing_textures().empty());
}

TEST_F(FileRegistryTest, NamesWithoutAUsableSuffixAreReported) {
  // The second row has a dot only in the folder name, which must not lead to an importer either.
  struct {
    std::string name, message;
  } cases[] = {
      {"/tmp/model", "I need a filename with a suffix"},
      {"/tmp/dir.v2/model", "no geometry importer"},
      {"/tmp/model.xyz", "Sorry, there is no geometry importer for .xyz files"},
  };
  for (auto &c : cases) {
    testing::internal::CaptureStderr();
    // None of these files is created by the test; the refusal is expected from the name alone.
    EXPECT_EQ(qb_import_file(c.name.c_str()), nullptr);
    std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find(c.message), std::string::npos) << c.name << ": " << messages;
  }
}

TEST_F(FileRegistryTest, ExportersRunByIdAndReportTheOutcome) {
  // The counter is program-wide and may hold calls from other tests.
  written = 0;
  EXPECT_EQ(run({"exporter_write_file", "TESTOK", path("x.tok")}), "OK");
  // One call, and with the world as its top object, since the writer counts nothing else.
  EXPECT_EQ(written, 1);
  EXPECT_EQ(run({"exporter_write_file", "TESTFAIL", path("x.tfl")}), "failed");
  EXPECT_EQ(run({"exporter_write_file", "NOSUCH", path("x.no")}), "no exporter with that id");
  // Each entry is quoted and followed by a space, the last one included. The comparison is exact,
  // so one more exporter registered in this program would change all four listings.
  EXPECT_EQ(run({"exporters_get_names"}), "\"TESTOK\" \"TESTFAIL\" ");
  EXPECT_EQ(run({"exporters_get_descs"}), "\" Test ok\" \" -\" ");
  EXPECT_EQ(run({"exporters_get_suffixes"}), "\" .tok\" \" .tfl\" ");
  EXPECT_EQ(run({"get_exporter_info"}), "Exporters:\n\n.tok\t\tTest ok\t\t\ttest info\n.tfl\t\t-\t\t\t-\n");
  // Searched for as a part of the text, because the importer listing holds other entries besides
  // this one.
  EXPECT_NE(run({"get_importer_info"}).find(".qb\t\tQuib\t\t\tinternal, version 1.1, by Velmor\n"), std::string::npos);
}

// The names of the top object's children, as an exporter was handed them.
std::string handed;
// Fails when handed the world itself, so an "OK" from the command proves that the exporter got a
// separate top object.
int naming_writer(const char *, QBObject *top) {
  handed.clear();
  for (listitem *k = top->children; k; k = k->next) handed += std::string(((QBObject *)k->data)->name) + " ";
  return top != qb_get_world();
}

TEST_F(FileRegistryTest, ExportSelectionHandsTheExporterCopiesOfTheSelectionOnly) {
  QBObject *quads = add_two_quads();
  add_cube("box");
  // In group mode the selection is made of whole objects; only the quads are picked, and the box
  // stays behind as the one that must not be exported.
  selection_set_mode_raw(SELECT_MODE_GROUP);
  clear_selection();
  qb_select_object(quads);
  file_exporter_t *e = qb_exporter_get_by_name("TESTOK");
  ASSERT_NE(e, nullptr);
  exporter_write_func saved = e->write;
  // The registry's own record is changed here, so the saved writer has to be put back before other
  // tests use TESTOK. The check in between is an EXPECT, which lets the test go on to the
  // restoring line even when it fails.
  e->write = naming_writer;
  EXPECT_EQ(run({"export_selection", "TESTOK", path("x.tok")}), "OK");
  e->write = saved;
  EXPECT_EQ(handed, "quads ");
  EXPECT_EQ(run({"export_selection", "TESTFAIL", path("x.tfl")}), "failed");
  // An unknown id is just "failed" for this command, while exporter_write_file names the reason.
  EXPECT_EQ(run({"export_selection", "NOSUCH", path("x.no")}), "failed");
  // Still the quads and the box: the copies made for the export must not stay in the scene.
  EXPECT_EQ(world->numchildren, 2);
}

// The status line names the files on the disc: the DVS writer writes a
// material and a geometry file named after the chosen name.
TEST_F(FileRegistryTest, TheStatusLineNamesTheFilesTheExporterWrote) {
  add_two_quads();
  // Needed for export_selection, which runs on the same cases as the whole-scene command.
  select_all();
  file_exporter_t *e = qb_exporter_get_by_name("TESTOK");
  ASSERT_NE(e, nullptr);
  exporter_write_func saved = e->write;
  struct Case {
    exporter_write_func write;
    std::string chosen;
    std::vector<std::string> files;
  } cases[] = {
      {write_dvs, path("x.dvs"), {path("x.dvs.vmf"), path("x.dvs.vgf")}},
      {write_dive, path("x.vr"), {path("x.vr")}},
  };
  for (const Case &c : cases)
    for (const char *command : {"exporter_write_file", "export_selection"}) {
      // The folder is emptied before each run, so the existence checks below can't be met by files
      // from the run before.
      std::filesystem::remove_all(dir);
      std::filesystem::create_directories(dir);
      e->write = c.write;
      testing::internal::CaptureStdout();
      EXPECT_EQ(run({command, "TESTOK", c.chosen}), "OK");
      testing::internal::GetCapturedStdout();
      std::string status = last_status_message();
      // A single file is given with its full path. Several are given by bare name with the folder
      // once at the end; the DVS names keep the chosen suffix, so x.dvs becomes x.dvs.vmf and
      // x.dvs.vgf.
      std::string want = c.files.size() == 1 ? "File " + c.files[0] + " written"
                                             : "Files x.dvs.vmf and x.dvs.vgf written in " + dir.string();
      EXPECT_EQ(status, want) << command;
      for (const std::string &f : c.files) EXPECT_TRUE(std::filesystem::exists(f)) << f;
    }
  // Restored before the last export, which needs the plain writer to show that the DVS file names
  // aren't carried over.
  e->write = saved;
  // A plain writer is named by the chosen name, also after a DVS write.
  EXPECT_EQ(run({"exporter_write_file", "TESTOK", path("y.tok")}), "OK");
  EXPECT_EQ(std::string(last_status_message()), "File " + path("y.tok") + " written");
}

TEST_F(FileRegistryTest, SaveCommandAnswersWhetherTheFileWasWritten) {
  add_two_quads();
  EXPECT_EQ(run({"save_qb", path("ok.qb")}), "1");
  testing::internal::CaptureStderr();
  // The parent folders don't exist and saving doesn't create them, so the file can't be opened and
  // the answer has to be "0".
  EXPECT_EQ(run({"save_qb", path("missing/folder/x.qb")}), "0");
  testing::internal::GetCapturedStderr();
}

// Clear All gives the records' chunks and the heap's free pages back; a
// load after it builds in fresh memory and must give the same scene, value
// for value, as the load before it. The grid is large enough to fill record
// chunks of the size that are given back.
TEST_F(FileRegistryTest, SceneLoadedClearedAndLoadedAgainEqualsTheFirstLoad) {
  // 200 cells a side make 201 × 201 = 40401 points and 40000 surfaces.
  const int side = 200;
  std::ostringstream text;
  text << "QUIBb\nMATERIAL \"grey\" rgb 0.5 0.5 0.5  amb 0.2 0.2 0.2  emis 0 0 0  spec 0.2 0.2 0.2  shi 64  trans 0\n"
          "OBJECT world\nkids 1\nOBJECT poly\nname \"grid\"\ncrease 45.000000\nnumvert "
       << (side + 1) * (side + 1) << '\n';
  // The coordinates are multiples of 0.25 and 0.125, which binary floats hold exactly, so writing
  // them as text loses nothing. The heights repeat unevenly between 0 and 1.25, so neighbouring
  // points differ.
  for (int j = 0; j <= side; j++)
    for (int i = 0; i <= side; i++) text << i * 0.25 << ' ' << j * 0.25 << ' ' << ((i * 7 + j * 3) % 11) * 0.125 << '\n';
  text << "numsurf " << side * side << '\n';
  for (int j = 0; j < side; j++)
    for (int i = 0; i < side; i++) {
      // The corners go round the cell. For the first one, a is 0, b is 1, c is 202 and d is 201,
      // as each row holds side + 1 points.
      int a = j * (side + 1) + i, b = a + 1, c = b + side + 1, d = a + side + 1;
      // The casts matter: integer division would give 0 for every cell but the far edge. Texture
      // coordinates run from 0 to 1 across the whole grid, 0.005 per cell.
      double u0 = (double)i / side, u1 = (double)(i + 1) / side, v0 = (double)j / side, v1 = (double)(j + 1) / side;
      text << "SURF 0x30\nmat 0\nrefs 4\n" << a << ' ' << u0 << ' ' << v0 << '\n' << b << ' ' << u1 << ' ' << v0 << '\n'
           << c << ' ' << u1 << ' ' << v1 << '\n' << d << ' ' << u0 << ' ' << v1 << '\n';
    }
  text << "kids 0\n";
  std::string name = path("grid.qb");
  write_bytes(name, text.str());

  // Gives the first clear something to remove, so both loads follow a clear of a filled scene.
  add_two_quads();
  run({"clear_all"});
  ASSERT_EQ(run({"load_qb", name}), "1");
  QBObject *first_world = qb_get_world();
  ASSERT_EQ(first_world->numchildren, 1);
  ASSERT_EQ(((QBObject *)first_world->children->data)->geom.numsurface, side * side);
  // Kept as text because the next clear takes the objects away; nothing of the first load is read
  // through pointers after that.
  const std::string first = tree_dump(first_world);
  const int palette = qb_get_num_palette();

  run({"clear_all"});
  EXPECT_EQ(qb_get_world()->numchildren, 0);
  ASSERT_EQ(run({"load_qb", name}), "1");
  // The world is asked for again instead of using first_world, so the check doesn't depend on the
  // root object outliving the clear.
  EXPECT_EQ(tree_dump(qb_get_world()), first);
  // The material "grey" must not pile up: a second load that added it again would leave a longer
  // palette.
  EXPECT_EQ(qb_get_num_palette(), palette);
}

}  // namespace
