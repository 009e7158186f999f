// The unit tests' main: after every test the scene state it left is given
// back (release_scene), so the tests run as one process in any order
// (--gtest_shuffle) as well as one per process under ctest.
#include <gtest/gtest.h>

#include <tcl.h>

#include "object_fixtures.h"
#include "quib/messages.h"
#include "shell/prefs/pref_table.h"

namespace {

class ReleaseSceneAfterEachTest : public testing::EmptyTestEventListener {
  void OnTestEnd(const testing::TestInfo &) override {
    release_scene();
    // Tests of the steps inside a long command (splitting, reading a chunk)
    // tick the progress bar that the command would take down at its end.
    if (progress_bar_is_visible()) set_progress_bar(0);
  }
};

}  // namespace

int main(int argc, char **argv) {
  testing::InitGoogleTest(&argc, argv);
  // As the program does first: the built-in preferences come before any
  // a script or a plug-in adds.
  Tcl_FindExecutable(argv[0]);
  init_prefs();
  start_palette_count();
  testing::UnitTest::GetInstance()->listeners().Append(new ReleaseSceneAfterEachTest);
  return RUN_ALL_TESTS();
}
