// View commands with view ids that name no view: each prints its console line
// and gives an empty result, and nothing else happens. No display needed:
// there are no views in the unit tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quib/command.h"
#include "quib/entity.h"
#include "quib/view.h"

namespace {

// Runs one command line, words[0] being the command's name, and returns its result, with null read
// as empty. What it printed replaces the contents of *console. The words are taken by value
// because argv needs writable characters; its pointers stay valid as long as words is not changed.
std::string run(std::vector<std::string> words, std::string *console) {
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(&w[0]);
  testing::internal::CaptureStdout();
  do_command((int)argv.size(), argv.data());
  *console = testing::internal::GetCapturedStdout();
  const char *r = command_result_get();
  return r ? r : "";
}

TEST(ViewCommands, UnknownViewIdsGiveTheConsoleLineAndNoResult) {
  init_classes();
  const std::vector<std::vector<std::string>> calls = {
      {"view_get_projection", "42"},       {"view_get_camera", "42"},
      {"viewid_to_entity", "42"},          {"view_camera_is_walk", "42"},
      {"view_camera_get_fov", "42"},       {"view_camera_set_fov", "42", "30"},
      {"view_camera_set_walk", "42", "1"}, {"view_set_aa", "42", "1"},
      {"view_fit_all", "42"},              {"view_fit_selected", "42"},
      {"view_goto_selected", "42"},        {"view_reset", "42"},
      {"view_redraw", "42"},               {"view_copy_to_clipboard", "42"},
      {"view_clear_background_image", "42"}, {"zoomview", "42", "3"},
  };
  for (const auto &call : calls) {
    std::string console;
    EXPECT_EQ(run(call, &console), "") << call[0];
    // These commands print their own name, so the expected line is built from the first word.
    EXPECT_NE(console.find(call[0] + " - invalid viewid 42"), std::string::npos)
        << call[0] << " printed: " << console;
  }
  // These two print a name with a qb_ prefix instead, so they can't share the table's check.
  std::string console;
  run({"view_destroy", "42"}, &console);
  EXPECT_NE(console.find("qb_view_destroy - invalid viewid 42"), std::string::npos);
  run({"view_set_projection", "42", "2"}, &console);
  EXPECT_NE(console.find("qb_view_set_projection - no such view (id 42)"), std::string::npos);
}

TEST(ViewCommands, QueriesWithoutViews) {
  std::string console;
  EXPECT_EQ(run({"views_get_num"}, &console), "0");
  EXPECT_EQ(run({"views_get_new_id"}, &console), "0");
  EXPECT_EQ(run({"view_window_name_to_viewid", ".views.top.body.gl"}, &console), "-1");
  EXPECT_EQ(run({"get_3d_cursor"}, &console), "0 0 0");
  // The cursor takes finite words only.
  run({"set_3d_cursor", "1", "2.5", "-3"}, &console);
  // Each bad word stands in a different place, and 1e999 overflows to infinity when parsed. The
  // cursor was first set to 1 2.5 -3 so that a partial write of the zeros beside the bad word
  // would show.
  for (std::vector<std::string> bad : {std::vector<std::string>{"set_3d_cursor", "nan", "0", "0"},
                                       {"set_3d_cursor", "0", "inf", "0"},
                                       {"set_3d_cursor", "0", "0", "-inf"},
                                       {"set_3d_cursor", "1e999", "0", "0"}}) {
    run(bad, &console);
    EXPECT_EQ(run({"get_3d_cursor"}, &console), "1 2.5 -3") << bad[1] << " " << bad[2] << " " << bad[3];
  }
  // The cursor outlives the test, and the query at the top expects it at the origin.
  run({"set_3d_cursor", "0", "0", "0"}, &console);
  run({"copy_3d_win_to_clipboard"}, &console);  // no 3D view: only a status message
}

}  // namespace
