// The draw-mode table and switching tools: every row's name, code, manip
// type and selectable flag; lookups of codes and names without a row; the
// command set_draw_mode with known and unknown names.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "object_fixtures.h"
#include "quib/draw_mode.h"

namespace {

// One expected row of the mode table. The codes have gaps and may repeat, so a row is found by its
// name and not by its position in the array.
struct Row {
  const char *name;
  int mode, manip, selectable;
};

const Row kRows[] = {
    {"move", 0, 1, 1},      {"rotate", 1, 2, 1},   {"extrude", 2, 3, 1},   {"polygon", 20, 0, 0},
    {"polyline", 21, 0, 0}, {"line", 22, 0, 0},    {"circle", 23, 0, 0},   {"disk", 24, 0, 0},
    {"rect", 25, 0, 0},     {"grid", 26, 0, 0},    {"mesh", 27, 0, 0},     {"box", 28, 0, 0},
    {"cylinder", 29, 0, 0}, {"sphere", 30, 0, 0},  {"light", 31, 0, 0},    {"zoom", 32, 0, 0},
    {"block", 33, 0, 0},    {"subselect", 100, 0, 0}, {"submove", 100, 0, 0},
    {"subresize", 101, 0, 0}, {"subrotate", 102, 0, 0}, {"subextrude", 103, 0, 0},
};

// Takes a plain function pointer, so a lambda passed here must not capture anything. f must not
// start a stdout capture of its own, because gtest allows only one at a time.
std::string console_of(void (*f)()) {
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}

TEST(DrawModes, TableByNameCodeManipTypeAndSelectable) {
  for (const Row &r : kRows) {
    // Only name to code is checked for each row. The reverse would fail for "submove": its code
    // 100 leads back to "subselect".
    EXPECT_EQ(string_to_mode(r.name), r.mode) << r.name;
    EXPECT_EQ(mode_to_manip_type(r.mode), r.manip) << r.name;
    EXPECT_EQ(mode_is_selectable(r.mode), r.selectable) << r.name;
  }
  // Two names share 100: the code finds the first row.
  EXPECT_STREQ(mode_to_string(100), "subselect");
  EXPECT_STREQ(mode_to_string(33), "block");
}

TEST(DrawModes, CodesAndNamesWithoutARow) {
  static std::string console;
  testing::internal::CaptureStdout();
  // A missing row gives -1 here, since 0 is a real manip type, the one "box" has. The selectable
  // flag has no such mark: 99 gives 0, just as "box" does.
  EXPECT_EQ(mode_to_manip_type(99), -1);
  EXPECT_EQ(mode_is_selectable(99), 0);
  EXPECT_EQ(mode_to_string(105), nullptr);
  // Names match by case: "move" has a row with code 0, "Move" has none and gives 999.
  EXPECT_EQ(string_to_mode("Move"), 999);
  console = testing::internal::GetCapturedStdout();
  EXPECT_NE(console.find("ERROR!!! mode 99 has no equiv manip type!"), std::string::npos);
  EXPECT_NE(console.find("ERROR!!! mode 105 has no equiv string!"), std::string::npos);
  EXPECT_NE(console.find("ERROR!!! mode Move has no equiv number!"), std::string::npos);
  // mode_is_selectable is silent.
  EXPECT_EQ(console.find("mode 99 has no equiv string"), std::string::npos);
}

// Runs one command and returns its result string; *console is overwritten on each call, so it
// holds the output of the latest command only.
std::string run(std::vector<std::string> words, std::string *console) {
  testing::internal::CaptureStdout();
  std::string result = run_command(std::move(words));
  *console = testing::internal::GetCapturedStdout();
  return result;
}

TEST(DrawModes, SetDrawModeCommand) {
  std::string console;
  struct Case {
    const char *word;
    int mode, manip;
  } cases[] = {
      {"rotate", 1, 2}, {"box", 28, 0}, {"submove", 100, 0}, {"extrude", 2, 3}, {"move", 0, 1},
  };
  // Neighbouring cases have different codes, so a command that left draw_mode alone would fail at
  // the next word.
  for (const Case &c : cases) {
    EXPECT_EQ(run({"set_draw_mode", c.word}, &console), "") << c.word;
    EXPECT_EQ(draw_mode, c.mode) << c.word;
    EXPECT_EQ(manip_type, c.manip) << c.word;
  }
  // A name without a row: two console lines, nothing changes.
  run({"set_draw_mode", "rotate"}, &console);
  // The command's result is empty on failure too, so only the console and the two globals show
  // that the name was refused. Starting from "rotate" (1 and 2) makes a reset to 0 visible.
  EXPECT_EQ(run({"set_draw_mode", "Move"}, &console), "");
  EXPECT_EQ(draw_mode, 1);
  EXPECT_EQ(manip_type, 2);
  EXPECT_NE(console.find("ERROR!!! mode Move has no equiv number!"), std::string::npos);
  EXPECT_NE(console.find("ERROR!!! set_new_draw_mode Move has no equiv number!"), std::string::npos);
  // A code without a row through the function: both lines, nothing changes.
  console = console_of([] { set_new_draw_mode(57); });
  EXPECT_NE(console.find("ERROR!!! mode 57 has no equiv string!"), std::string::npos);
  EXPECT_NE(console.find("ERROR!!! set_new_draw_mode_string 57 has no equiv string!"), std::string::npos);
  EXPECT_EQ(draw_mode, 1);
  EXPECT_EQ(manip_type, 2);
  // draw_mode is a global that outlives this test, so it goes back to 0, the code of "move".
  set_new_draw_mode(0);
}

}  // namespace
