/*
 * Exercises the preference table and its settings file: defaults, saving, loading, typed getters
 * and preferences added at run time. The table is global and set up once for the suite, so SetUp
 * puts values back to their defaults, but preferences added by one test stay for the later ones.
 * Tests write a settings file by hand or through save_prefs, load it, and compare values through
 * the program's variables, the getters or the text form that the file uses. Messages are checked
 * by capturing the console around the call, so each capture has to be open before the call and
 * read after it.
 */
#include <gtest/gtest.h>
#include <tcl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "file_size_limit.h"
#include "quib/list.h"
#include "quib/pref_values.h"
#include "quib/prefs.h"
#include "shell/prefs/builtin_prefs.h"
#include "shell/prefs/pref_table.h"

namespace fs = std::filesystem;

namespace {

// Every test gets the defaults and an empty $HOME of its own.
class Prefs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Tcl_FindExecutable(nullptr);
    init_prefs();
  }
  void SetUp() override {
    char tmpl[] = "/tmp/quib_prefs_XXXXXX";
    home = mkdtemp(tmpl);
    setenv("HOME", home.c_str(), 1);
    // USERPROFILE takes precedence over HOME, so leaving it set would send the tests to a settings
    // file outside the temporary folder.
    unsetenv("USERPROFILE");
    prefs_set_defaults();
  }
  void TearDown() override { fs::remove_all(home); }

  std::string settings() const { return home + "/quibprefs8.txt"; }
  void write_settings(const std::string &text) const {
    // Binary mode keeps the bytes as given, which the cases with \r\n line ends and with no final
    // line end depend on.
    std::ofstream(settings(), std::ios::binary) << text;
  }
  std::string read_settings() const {
    std::ifstream in(settings(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Gives the value as the settings file would spell it: strings come with quotes and escapes,
  // colours in hex, booleans as TRUE or FALSE. An unknown name yields "(missing)", so a comparison
  // fails instead of following a null pointer.
  static std::string value(const char *name) {
    prefspec *p = qb_prefs_get_spec(name);
    return p ? pref_format_value(p) : "(missing)";
  }

  std::string home;
};

TEST_F(Prefs, BuiltinTableIsComplete) {
  EXPECT_EQ(builtin_pref_count, 274);
  EXPECT_EQ(value("num_surface_div"), "12");
  EXPECT_EQ(value("qb_import_discard_empty_groups"), "TRUE");
  // Backslashes are escaped twice here, once for C++ and once for the settings file, so four in
  // this literal stand for one in the stored path.
  EXPECT_EQ(value("render_command_new"),
            "\"C:\\\\Program Files\\\\POV-Ray for Windows v3.6\\\\bin\\\\pvengine.exe\"");
  EXPECT_EQ(value("pov_file_header"), "\"\"");
  EXPECT_EQ(value("col_vert"), "0x63C6");
  EXPECT_EQ(value("convexhull_precision"), "0.000010");
  EXPECT_EQ(prefs_realtime_mirror, 0);
  EXPECT_EQ(qb_prefs_get_spec("allow_redraws")->flags, PREF_BOOLEAN | PREF_NOSAVE);
}

TEST_F(Prefs, SaveAndLoadRoundTrip) {
  prefs_undo_levels2 = 77;
  prefs_grid = 0.25;
  prefs_col_grid = 0xDD00AA;
  prefs_gridsnap = 1;
  prefs_show_axis = 0;
  pref_store_text(PREF_STRING, &prefs_render_type, "say \"hi\" C:\\dir\\ and more");
  pref_store_text(PREF_STRING, &prefs_web_browser, "");
  // This preference is not saved. The nonzero value makes sure it is left out because of its flag
  // and not because it equals its default.
  prefs_realtime_mirror = 5;
  testing::internal::CaptureStdout();
  ASSERT_EQ(save_prefs(), 1);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Settings have been saved to " + settings()), std::string::npos);

  std::string file = read_settings();
  // rfind with position 0 can match only at the very start, so this requires the header to be the
  // first thing in the file.
  EXPECT_EQ(file.rfind("QBPR 12\n", 0), 0u);
  // The leading line end in the searched text ties the name to the start of a line, so a longer
  // name with the same ending can't match.
  EXPECT_NE(file.find("\nrender_type \"say \\\"hi\\\" C:\\\\dir\\\\ and more\"\n"), std::string::npos);
  EXPECT_NE(file.find("\ncol_grid 0xDD00AA\n"), std::string::npos);
  EXPECT_NE(file.find("\ngrid 0.250000\n"), std::string::npos);
  EXPECT_NE(file.find("\nshow_axis FALSE\n"), std::string::npos);
  EXPECT_EQ(file.find("realtime_mirror"), std::string::npos);
  EXPECT_EQ(file.find("allow_redraws"), std::string::npos);
  // One line per saved preference after the header: the built-in ones but
  // the two not saved, and any a script or an earlier test added.
  long saved = 0;
  for (const prefspec *p : prefs_table()) saved += !(p->flags & PREF_NOSAVE);
  EXPECT_EQ(saved, (long)prefs_table().size() - 2);
  EXPECT_GE(saved, 274 - 2);
  // With just the 274 built-in preferences, 272 are saved, and the header makes that 273 line
  // ends.
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 1 + saved);

  // Without this reset the checks below would pass on the values still in memory. The assertion on
  // 50 proves that 77 is gone before the load.
  prefs_set_defaults();
  ASSERT_EQ(prefs_undo_levels2, 50);
  testing::internal::CaptureStdout();
  EXPECT_EQ(load_prefs_file(), 1);
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.find("error"), std::string::npos) << out;
  EXPECT_EQ(prefs_undo_levels2, 77);
  EXPECT_EQ(prefs_grid, 0.25);
  EXPECT_EQ(prefs_col_grid, 0xDD00AAu);
  EXPECT_EQ(prefs_gridsnap, 1);
  EXPECT_EQ(prefs_show_axis, 0);
  EXPECT_STREQ(prefs_render_type, "say \"hi\" C:\\dir\\ and more");
  EXPECT_STREQ(prefs_web_browser, "");
}

struct LoadCase {
  const char *what;
  std::string file;
  int result;
  std::vector<std::pair<const char *, std::string>> values;  // as the file would write them
  const char *console;  // expected in stdout+stderr, or null
};

// Each case starts from the defaults, so an expected default means that the file left that
// preference alone. Result 1 does not mean that settings were read: the old format and the empty
// file give 1 and change nothing, while a wrong header or an older version gives 0. Numbers are
// read as far as they make sense, so 12.9 gives 12 for an int, 1e-3x gives 0.001 and abc gives 0.
// A bad line costs only itself; the lines after it still load.
TEST_F(Prefs, LoadCases) {
  // Far longer than a usual line buffer, so a loader that cut lines at a fixed size would lose the
  // end of the text or misread the fov line after it.
  const std::string long_text(100000, 'x');
  const LoadCase cases[] = {
      {"int truncates", "QBPR 12\nundo_levels2 12.9\n", 1, {{"undo_levels2", "12"}}, nullptr},
      {"hex either case", "QBPR 12\ncol_grid 0xdd00aa\ncol_box 0XABCDEF\n", 1,
       {{"col_grid", "0xDD00AA"}, {"col_box", "0xABCDEF"}}, nullptr},
      {"booleans", "QBPR 12\nshow_axis true\ngrid3d_show FALSE\ngridsnap 2\nheadlight fAlSe\n", 1,
       {{"show_axis", "TRUE"}, {"grid3d_show", "FALSE"}, {"headlight", "FALSE"}}, nullptr},
      {"quoted string", "QBPR 12\nrender_type \"a \\\"q\\\" \\\\b c\"\n", 1,
       {{"render_type", "\"a \\\"q\\\" \\\\b c\""}}, nullptr},
      {"names ignore case", "QBPR 12\nUNDO_LEVELS2 7\nCol_Grid 0x000001\n", 1,
       {{"undo_levels2", "7"}, {"col_grid", "0x1"}}, nullptr},
      {"last line without line end", "QBPR 12\nfov 33\nundo_levels2 31", 1,
       {{"fov", "33"}, {"undo_levels2", "31"}}, nullptr},
      {"line ends of another system", "QBPR 12\r\nundo_levels2 8\r\n\r\nfov 9\r\n", 1,
       {{"undo_levels2", "8"}, {"fov", "9"}}, nullptr},
      {"long line", "QBPR 12\nrender_type \"" + long_text + "\"\nfov 40\n", 1,
       {{"render_type", "\"" + long_text + "\""}, {"fov", "40"}}, nullptr},
      {"blank-only line is skipped", "QBPR 12\n   \t \nundo_levels2 5\n", 1,
       {{"undo_levels2", "5"}},
       "error reading prefs file (line 2) - expected token value pair - actually found 0 items"},
      {"malformed line is skipped", "QBPR 12\nfov 20\nrender_type a b c\nundo_levels2 6\n", 1,
       {{"fov", "20"}, {"render_type", "\"POV\""}, {"undo_levels2", "6"}},
       "(line 3) - expected token value pair - actually found 4 items 'render_type a b c'"},
      {"comments and unknown names", "QBPR 12\n# fov 1\nno_such_pref 3\nfov 21\n", 1,
       {{"fov", "21"}}, nullptr},
      {"bad colour keeps the value", "QBPR 12\ncol_grid red\ncol_box 0x12345678Z\nfov 22\n", 1,
       {{"col_grid", "0x2F2F2F"}, {"col_box", "0x80FF"}, {"fov", "22"}},
       "(line 2) - 'red' is not a colour"},
      {"damaged number reads 0", "QBPR 12\nfov abc\ngrid 1e-3x\n", 1,
       {{"fov", "0"}, {"grid", "0.001000"}}, nullptr},
      {"wrong header", "HELLO 12\nundo_levels2 3\n", 0, {{"undo_levels2", "50"}},
       "is not a valid Quib prefs file."},
      {"older version", "QBPR 11\nundo_levels2 3\n", 0, {{"undo_levels2", "50"}},
       "The prefs file is from an older version of Quib."},
      {"no version", "QBPR\nundo_levels2 3\n", 0, {{"undo_levels2", "50"}}, "older version"},
      {"old format", "QB3P 1\nundo_levels2 3\n", 1, {{"undo_levels2", "50"}},
       "is a prefs file from an old version of Quib."},
      {"empty file", "", 1, {{"undo_levels2", "50"}}, "empty preferences file!"},
  };
  for (const LoadCase &c : cases) {
    prefs_set_defaults();
    write_settings(c.file);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int result = load_prefs_file();
    std::string console = testing::internal::GetCapturedStdout();
    // Both streams are joined, so a case need not say which one carries its message.
    console += testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, c.result) << c.what;
    for (const auto &v : c.values) EXPECT_EQ(value(v.first), v.second) << c.what;
    if (c.console) EXPECT_NE(console.find(c.console), std::string::npos) << c.what << "\n" << console;
  }
  // The booleans case stored 2 here, so 0 also shows that the defaults were restored between
  // cases.
  EXPECT_EQ(prefs_gridsnap, 0);  // the last case loaded nothing
}

TEST_F(Prefs, BooleanKeepsOtherNumbers) {
  write_settings("QBPR 12\ngridsnap 2\n");
  load_prefs_file();
  // The variable keeps the 2 from the file, while the getter reduces it to 1. Code that reads the
  // variable directly must therefore not compare it with 1.
  EXPECT_EQ(prefs_gridsnap, 2);
  EXPECT_EQ(qb_prefs_get_boolean("gridsnap"), 1);
}

TEST_F(Prefs, MissingFileKeepsDefaults) {
  testing::internal::CaptureStdout();
  // A missing file gives 0, unlike an empty one, which gives 1.
  EXPECT_EQ(load_prefs_file(), 0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("no Quib settings file at " + settings()), std::string::npos);
  EXPECT_NE(out.find("No settings file found"), std::string::npos);
}

TEST_F(Prefs, UserProfileWinsOverHome) {
  std::string profile = home + "/profile";
  fs::create_directory(profile);
  setenv("USERPROFILE", profile.c_str(), 1);
  char *path = prefs_get_prefs_filename();
  EXPECT_STREQ(path, (profile + "/quibprefs8.txt").c_str());
  // The caller owns the returned path and releases it with myfree.
  myfree(path);
  unsetenv("USERPROFILE");
  path = prefs_get_prefs_filename();
  EXPECT_STREQ(path, settings().c_str());
  myfree(path);
}

TEST_F(Prefs, FailedSaveKeepsThePreviousFile) {
  prefs_undo_levels2 = 61;
  testing::internal::CaptureStdout();
  // A complete save comes first, so that there is an earlier file which the failing save could
  // damage.
  ASSERT_EQ(save_prefs(), 1);
  testing::internal::GetCapturedStdout();
  const std::string before = read_settings();

  // A file-size limit makes the write fail half-way (the settings are
  // several kilobytes; the captured console stays below the limit).
  prefs_undo_levels2 = 62;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // Declared outside the block because the limit has to end before the captured output is read
  // back and the files are compared, yet the result is still needed there.
  int result;
  {
    FileSizeLimit limit(1024);
    result = save_prefs();
  }
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();

  EXPECT_EQ(result, 0);
  EXPECT_EQ(out.find("Settings have been saved"), std::string::npos);
  EXPECT_NE(err.find("settings not saved"), std::string::npos) << err;
  // The old file must be unchanged byte for byte, with 61 and not 62 in it.
  EXPECT_EQ(read_settings(), before);
  int files = 0;
  for (const auto &e : fs::directory_iterator(home)) files += e.is_regular_file();
  EXPECT_EQ(files, 1);  // no temporary file left behind
}

TEST_F(Prefs, SaveIntoMissingFolderIsReported) {
  // save_prefs does not create missing folders; it reports the full path on stderr and returns 0.
  setenv("HOME", (home + "/no/such/folder").c_str(), 1);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(save_prefs(), 0);
  std::string out = testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out.find("Settings have been saved"), std::string::npos);
  EXPECT_NE(err.find("can't open preferences file '" + home +
                     "/no/such/folder/quibprefs8.txt' for writing - settings not saved"),
            std::string::npos)
      << err;
}

// The call sits in a function so that it runs after stderr capture has begun, not while the case
// table is being built. It returns true when the getter gave its failure value.
struct GetterCase {
  const char *what;
  std::function<bool()> fails;
  const char *message;
};

TEST_F(Prefs, GettersRefuseWrongTypesAndMissingNames) {
  // The right types first.
  EXPECT_EQ(qb_prefs_get_int("UNDO_LEVELS2"), 50);
  EXPECT_EQ(qb_prefs_get_boolean("show_axis"), 1);
  EXPECT_EQ(qb_prefs_get_double("grid"), 0.1);
  EXPECT_EQ(qb_prefs_get_hex("col_grid"), 0x2F2F2F);
  EXPECT_STREQ(qb_prefs_get_string("render_type"), "POV");
  EXPECT_EQ(qb_prefs_get_int("realtime_mirror"), 0);  // further flags still match

  // The failure value is -1 for the number, boolean and colour getters and null for text and keys.
  // A stored -1 would look the same to a caller, so the message is checked as well. The type
  // numbers in the messages are the flag bits: 1 for int, 2 for double, 4 for hex, 8 for string
  // and 32 for boolean.
  const GetterCase cases[] = {
      {"int of a double", [] { return qb_prefs_get_int("grid") == -1; },
       "qb_prefs_get_int: pref grid is not type 'int' (actually type 2)"},
      {"boolean of an int", [] { return qb_prefs_get_boolean("fov") == -1; },
       "qb_prefs_get_boolean: pref fov is not type 'boolean' (is type number 1)"},
      {"double of a colour", [] { return qb_prefs_get_double("col_grid") == -1.0; },
       "qb_prefs_get_double: pref col_grid is not type 'double' (is type number 4)"},
      {"hex of a string", [] { return qb_prefs_get_hex("render_type") == -1; },
       "qb_prefs_get_hex: pref render_type is not type 'hex' (actually type 8)"},
      {"string of a boolean", [] { return qb_prefs_get_string("show_axis") == nullptr; },
       "qb_prefs_get_string: pref show_axis is not type 'string' (actually type 32)"},
      {"key of an int", [] { return qb_prefs_get_key("fov") == nullptr; },
       "qb_prefs_get_key: pref fov is not type 'key' (actually type 1)"},
      {"missing int", [] { return qb_prefs_get_int("nothing") == -1; },
       "qb_prefs_get_int: nothing not found in preferences"},
      {"missing string", [] { return qb_prefs_get_string("nothing") == nullptr; },
       "qb_prefs_get_string: nothing not found in preferences"},
  };
  for (const GetterCase &c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_TRUE(c.fails()) << c.what;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.message), std::string::npos) << c.what << "\n" << err;
  }
}

TEST_F(Prefs, AllocatedPreferencesKeepTheirDefaults) {
  command_add_pref(const_cast<char *>("test_added_text"), const_cast<char *>("first \"one\""));
  prefspec *p = qb_prefs_get_spec("TEST_ADDED_TEXT");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->flags, PREF_STRING | PREF_ALLOC);
  EXPECT_STREQ(qb_prefs_get_string("test_added_text"), "first \"one\"");
  // Changes the live value only, so that the reset at the end has something to undo.
  pref_store_text(p->flags, p->value, "changed");

  int int_default = 17;
  double double_default = 2.5;
  prefspec *i = qb_create_and_link_pref("test_added_int", PREF_INT, &int_default);
  prefspec *d = qb_create_and_link_pref("test_added_double", PREF_DOUBLE, &double_default);
  ASSERT_TRUE(i && d);
  int_default = 0;  // the table keeps its own copy
  *(int *)i->value = 3;
  *(double *)d->value = 9.0;

  // Settings files name added preferences too.
  write_settings("QBPR 12\ntest_added_int 44\n");
  // The file's 44 replaces the 3 written through the pointer above, and the reset below then goes
  // back to 17, the value at creation.
  load_prefs_file();
  EXPECT_EQ(qb_prefs_get_int("test_added_int"), 44);

  prefs_set_defaults();
  EXPECT_STREQ(qb_prefs_get_string("test_added_text"), "first \"one\"");
  EXPECT_EQ(qb_prefs_get_int("test_added_int"), 17);
  EXPECT_EQ(qb_prefs_get_double("test_added_double"), 2.5);
}

TEST_F(Prefs, AppendRefusesUnknownTypesAndKeepsKeys) {
  // 0x40 matches no known type, so the entry is refused and never reaches the table. The 320 in
  // the message is 256 + 64: the whole flags word is printed, not just the type bit.
  prefspec unknown = {const_cast<char *>("test_unknown"), PREF_ALLOC | 0x40, nullptr, nullptr};
  testing::internal::CaptureStdout();
  EXPECT_EQ(prefs_append_prefspec(&unknown), nullptr);
  prefspec key = {const_cast<char *>("test_key"), PREF_KEY | PREF_ALLOC, nullptr, nullptr};
  prefspec *k = prefs_append_prefspec(&key);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("unknown prefs type 320 for PREF_ALLOC"), std::string::npos);
  EXPECT_NE(out.find("warning: prefs_append_prefspec - PREF_KEY no longer supported"),
            std::string::npos);
  EXPECT_EQ(qb_prefs_get_spec("test_unknown"), nullptr);
  ASSERT_NE(k, nullptr);

  const struct {
    const char *text;
    // The rows run in order on one preference. "up" is stored under its proper spelling, "Up", and
    // "Nonsense" is not a key, so the "Up" from the row before stays.
    const char *name;
  } keys[] = {{"a", "a"}, {"Space", "Space"}, {"up", "Up"}, {"Nonsense", "Up"}, {"Z", "Z"}};
  for (const auto &c : keys) {
    pref_store_text(k->flags, k->value, c.text);
    EXPECT_STREQ(qb_prefs_get_key("test_key"), c.name) << c.text;
  }

  // A plug-in's own variable: the caller's storage, not allocated.
  static int own = 5;
  // The table keeps the pointer to this variable after the test ends, and later tests walk the
  // same table, so the variable has to be static.
  prefspec mine = {const_cast<char *>("test_own_int"), PREF_INT, &own, nullptr};
  // Null is also the result for an entry that was added but not allocated, so it can't be taken as
  // a failure; the lookup by name shows that the entry is there.
  EXPECT_EQ(prefs_append_prefspec(&mine), nullptr);
  EXPECT_EQ(qb_prefs_get_spec("test_own_int")->value, &own);
  testing::internal::CaptureStdout();
  // Entries with the caller's own storage can't be reset this way: the call prints a message and
  // leaves the 5 in place.
  prefs_set_pref_default(qb_prefs_get_spec("test_own_int"));
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("can't use this on non-allocated prefs (test_own_int)"), std::string::npos);
  EXPECT_EQ(own, 5);
}

}  // namespace
