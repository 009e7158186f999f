// The save path: what it refuses, what it keeps of the file it replaces,
// symbolic links, the file-size limit, and every writer going through it.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tcl.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "exchange_fixtures.h"
#include "fileio/exports/kml_export.h"
#include "fileio/studio3ds/lib3ds_io.h"
#include "fileio/exports/opengl_export.h"
#include "fileio/io/safe_save.h"
#include "fileio/exports/stl_export.h"
#include "fileio/tri/tri.h"
#include "quib/exchange_files.h"
#include "quib/plugin_formats.h"
#include "quib/prefs.h"
#include "quib/safe_save.h"
#include "shell/prefs/pref_table.h"

namespace fs = std::filesystem;

namespace {

class SafeSaveTest : public ExchangeTest {
 protected:
  mode_t mode_of(const std::string &name) {
    struct stat st;
    return stat(name.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
  }
  // Files in the scratch folder (temporary files left behind show here).
  int files_in_dir() {
    int n = 0;
    for (const auto &e : fs::directory_iterator(dir)) n += !e.is_directory();
    return n;
  }
  static bool save_text(const std::string &name, const std::string &text, std::string *error = nullptr) {
    SafeSave s;
    bool ok = false;
    if (s.open(name.c_str())) {
      std::fwrite(text.data(), 1, text.size(), s.stream());
      ok = s.commit();
    }
    if (error) *error = s.error();
    return ok;
  }
};

TEST_F(SafeSaveTest, NewFileGetsTheUsualPermissions) {
  mode_t mask = umask(022);
  EXPECT_TRUE(save_text(path("new.txt"), "hello"));
  umask(mask);
  EXPECT_EQ(read_bytes(path("new.txt")), "hello");
  EXPECT_EQ(mode_of(path("new.txt")), 0644u);
  EXPECT_EQ(files_in_dir(), 1);
}

TEST_F(SafeSaveTest, ReplacedFileKeepsItsPermissions) {
  for (mode_t mode : {0600u, 0640u, 0664u, 0755u}) {
    write_bytes(path("kept.txt"), "old");
    chmod(path("kept.txt").c_str(), mode);
    EXPECT_TRUE(save_text(path("kept.txt"), "new"));
    EXPECT_EQ(read_bytes(path("kept.txt")), "new");
    EXPECT_EQ(mode_of(path("kept.txt")), mode) << std::oct << mode;
  }
  EXPECT_EQ(files_in_dir(), 1);
}

TEST_F(SafeSaveTest, ReadOnlyFileIsRefusedAndKept) {
  write_bytes(path("ro.txt"), "precious");
  chmod(path("ro.txt").c_str(), 0444);
  std::string error;
  EXPECT_FALSE(save_text(path("ro.txt"), "overwritten", &error));
  EXPECT_EQ(error, "the file is read-only");
  EXPECT_EQ(read_bytes(path("ro.txt")), "precious");
  EXPECT_EQ(mode_of(path("ro.txt")), 0444u);
  EXPECT_EQ(files_in_dir(), 1);
}

TEST_F(SafeSaveTest, FoldersAndOtherNonFilesAreRefused) {
  fs::create_directories(path("sub"));
  std::string error;
  EXPECT_FALSE(save_text(path("sub"), "x", &error));
  EXPECT_EQ(error, "it is a folder");
  EXPECT_TRUE(fs::is_directory(path("sub")));
  ASSERT_EQ(mkfifo(path("pipe").c_str(), 0644), 0);
  EXPECT_FALSE(save_text(path("pipe"), "x", &error));
  EXPECT_EQ(error, "it is not a plain file");
  EXPECT_FALSE(save_text(path("no/such/folder/f.txt"), "x", &error));
  EXPECT_EQ(error, "the folder " + path("no/such/folder") + " does not exist");
  // A folder that exists and still answers "no such file" takes no new
  // files: that, not a missing folder, is the reason.
  EXPECT_FALSE(save_text("/proc/quib-save-test.txt", "x", &error));
  EXPECT_EQ(error, "no new files can be made in the folder /proc");
  EXPECT_FALSE(save_text("", "x", &error));
}

TEST_F(SafeSaveTest, SymbolicLinksKeepPointingAtTheSavedFile) {
  // A chain: link1 -> ../other/link2 -> target.txt (relative links in two
  // folders), and a dangling link naming the file to create.
  fs::create_directories(path("other"));
  write_bytes(path("other/target.txt"), "old");
  chmod(path("other/target.txt").c_str(), 0640);
  fs::create_symlink("target.txt", path("other/link2"));
  fs::create_symlink("other/link2", path("link1"));
  EXPECT_TRUE(save_text(path("link1"), "through the links"));
  EXPECT_TRUE(fs::is_symlink(path("link1")));
  EXPECT_TRUE(fs::is_symlink(path("other/link2")));
  EXPECT_EQ(read_bytes(path("other/target.txt")), "through the links");
  EXPECT_EQ(mode_of(path("other/target.txt")), 0640u);

  fs::create_symlink(path("other/made.txt"), path("dangling"));
  EXPECT_TRUE(save_text(path("dangling"), "made"));
  EXPECT_TRUE(fs::is_symlink(path("dangling")));
  EXPECT_EQ(read_bytes(path("other/made.txt")), "made");

  // A read-only file behind a link is refused too.
  chmod(path("other/target.txt").c_str(), 0444);
  EXPECT_FALSE(save_text(path("link1"), "no"));
  EXPECT_EQ(read_bytes(path("other/target.txt")), "through the links");

  fs::create_symlink("loop_b", path("loop_a"));
  fs::create_symlink("loop_a", path("loop_b"));
  std::string error;
  EXPECT_FALSE(save_text(path("loop_a"), "x", &error));
  EXPECT_EQ(error, "too many symbolic links");
}

// The file-size limit: the signal would end the program; the write fails
// instead, the reason is told and the earlier file stays.
TEST_F(SafeSaveTest, FileSizeLimitFailsTheSaveNotTheProgram) {
  write_bytes(path("big.txt"), "earlier");
  signal(SIGXFSZ, SIG_DFL);  // as a fresh program has it; the save path must deal with it
  struct rlimit saved, small;
  getrlimit(RLIMIT_FSIZE, &saved);
  small = saved;
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  std::string error;
  bool ok = save_text(path("big.txt"), std::string(100000, 'x'), &error);
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, "the file is larger than the file-size limit allows");
  EXPECT_EQ(read_bytes(path("big.txt")), "earlier");
  EXPECT_EQ(files_in_dir(), 1);
}

TEST_F(SafeSaveTest, ExportedInterfaceForPlugins) {
  qb_save_t *s = qb_save_open(path("plug.txt").c_str());
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(qb_save_error(), "");
  std::fputs("from a plug-in", qb_save_stream(s));
  EXPECT_TRUE(fs::exists(qb_save_temp_name(s)));
  EXPECT_FALSE(fs::exists(path("plug.txt")));
  EXPECT_EQ(qb_save_commit(s), 1);
  EXPECT_EQ(read_bytes(path("plug.txt")), "from a plug-in");

  s = qb_save_open(path("plug.txt").c_str());
  ASSERT_NE(s, nullptr);
  std::fputs("abandoned", qb_save_stream(s));
  qb_save_cancel(s);
  EXPECT_EQ(read_bytes(path("plug.txt")), "from a plug-in");
  EXPECT_EQ(files_in_dir(), 1);

  chmod(path("plug.txt").c_str(), 0444);
  EXPECT_EQ(qb_save_open(path("plug.txt").c_str()), nullptr);
  EXPECT_STREQ(qb_save_error(), "the file is read-only");
}

// The whole save with its messages, as plug-in writers use it: success
// writes the file and says nothing; a save that cannot start, a writer that
// fails and a commit that fails each give one message box naming the file
// (the name is not read as a format), with the reason where the save knows
// it, and keep the earlier file with no temporary file left.
TEST_F(SafeSaveTest, WholeSaveWithItsMessages) {
  struct Case {
    const char *label, *name;
    bool read_only, writer_fails, size_limited;
    int result;
    const char *message;  // what the box says; NAME stands for the path
  } cases[] = {
      {"saved", "plain.txt", false, false, false, 1, ""},
      {"read-only", "ro.txt", true, false, false, 0, "cannot open 'NAME' for writing\nthe file is read-only"},
      {"writer fails", "a%d%s.txt", false, true, false, 0, "cannot write 'NAME'"},
      {"commit fails", "big.txt", false, false, true, 0,
       "cannot write 'NAME'\nthe file is larger than the file-size limit allows"},
      {"no name", "", false, false, false, 0, "cannot open '' for writing\nno file name was given"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string name = *c.name ? path(c.name) : "";
    if (!name.empty()) write_bytes(name, "earlier");
    if (c.read_only) chmod(name.c_str(), 0444);
    signal(SIGXFSZ, SIG_DFL);
    struct rlimit saved, small;
    getrlimit(RLIMIT_FSIZE, &saved);
    small = saved;
    small.rlim_cur = 4096;
    if (c.size_limited) setrlimit(RLIMIT_FSIZE, &small);
    testing::internal::CaptureStderr();
    const std::string text = c.size_limited ? std::string(100000, 'x') : "new";
    const int result = qb_save_file(name.c_str(), "cannot open '%s' for writing", "cannot write '%s'", [&](FILE *out) {
      std::fwrite(text.data(), 1, text.size(), out);
      return !c.writer_fails;
    });
    const std::string err = testing::internal::GetCapturedStderr();
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(result, c.result);
    std::string message = c.message;
    if (message.find("NAME") != std::string::npos) message.replace(message.find("NAME"), 4, name);
    EXPECT_EQ(err, message.empty() ? "" : "Quib Message: " + message + "\n");
    if (!name.empty()) {
      EXPECT_EQ(read_bytes(name), c.result ? text : "earlier");
    }
    EXPECT_EQ(files_in_dir(), name.empty() ? 0 : 1);
  }
}

// Every writer of the program: a read-only target is refused and kept, a
// symbolic link stays a link to the rewritten file with its permissions.
TEST_F(SafeSaveTest, EveryWriterGoesThroughTheSavePath) {
  add_cube();
  const std::vector<std::pair<const char *, std::function<int(const char *)>>> writers = {
      {"qb", [](const char *n) { return write_qb(n); }},
      {"qb object", [this](const char *n) { return write_qb_object(n, world); }},
      {"qb old", [](const char *n) { return write_qb_old(n); }},
      {"skeleton", [](const char *n) { return write_SKELETON(n); }},
      {"stl ascii", [this](const char *n) { return write_stl_ascii(n, world); }},
      {"stl binary", [this](const char *n) { return write_stl_binary(n, world); }},
      {"kml", [this](const char *n) { return write_kml(n, world); }},
      {"opengl", [this](const char *n) { return write_opengldl(n, world); }},
      {"tri", [this](const char *n) { return write_tri(n, world); }},
      {"3ds", [this](const char *n) { return lib3ds_export(n, world); }},
      {"md2", [this](const char *n) { return write_md2(n, world); }},
      {"3ds chunks", [this](const char *n) { return write_3ds(n, world); }},
      {"dive", [this](const char *n) { return write_dive(n, world); }},
      {"massive", [this](const char *n) { return write_massive(n, world); }},
      {"pov", [this](const char *n) { return write_POV(n, world); }},
      {"renderman", [this](const char *n) { return write_renderman(n, world); }},
      {"settings", [this](const char *n) {
         setenv("USERPROFILE", dir.c_str(), 1);
         int ok = save_prefs();
         unsetenv("USERPROFILE");
         return ok;
       }},
  };
  Tcl_FindExecutable(nullptr);
  if (!qb_prefs_get_spec("undo_levels2")) init_prefs();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  for (const auto &[label, write] : writers) {
    SCOPED_TRACE(label);
    fs::remove_all(dir);
    fs::create_directories(dir / "real");
    // The settings writer names its own file.
    std::string link = std::string(label) == "settings" ? path("quibprefs8.txt") : path("link.out");
    std::string real = path("real/file.out");
    write_bytes(real, "old contents");
    chmod(real.c_str(), 0444);
    fs::create_symlink("real/file.out", link);
    EXPECT_EQ(write(link.c_str()), 0);
    EXPECT_EQ(read_bytes(real), "old contents");
    EXPECT_EQ(files_in_dir(), 1);  // the link; no temporary file beside it

    chmod(real.c_str(), 0604);
    EXPECT_EQ(write(link.c_str()), 1);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_NE(read_bytes(real), "old contents");
    EXPECT_EQ(mode_of(real), 0604u);
    int in_real = 0;
    for (auto it = fs::directory_iterator(dir / "real"); it != fs::directory_iterator(); ++it) in_real++;
    EXPECT_EQ(in_real, 1);
  }
  testing::internal::GetCapturedStdout();
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("the file is read-only"), std::string::npos) << err;
}

}  // namespace
