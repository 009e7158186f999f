// The command dispatcher: word counts, conversions by template, the live
// handle check, registration refusals, lookup order and the result text.
#include <gtest/gtest.h>
#include <tcl.h>

#include <cinttypes>
#include <cstring>
#include <string>
#include <vector>

#include "quib/command.h"
#include "shell/tcl_bridge.h"

namespace {

// What the last handler saw.
struct Seen {
  // Handler entries since the last reset: 0 after a command shows that it was refused before its
  // handler ran, 1 that it was called exactly once.
  int calls = 0;
  std::string args;
} seen;

// The handlers below turn their converted arguments back into text, so that one string comparison
// checks both the values and their order.
void h_none() { seen.calls++, seen.args = "none"; }
void h_d(int a) { seen.calls++, seen.args = std::to_string(a); }
void h_f(float a) { seen.calls++, seen.args = std::to_string(a); }
void h_s(char *a) { seen.calls++, seen.args = a; }
// The address is written as a signed decimal, the same form in which the tests pass a handle as a
// word, so input and record must be equal when nothing was cut off on the way.
void h_p(void *a) { seen.calls++, seen.args = std::to_string((intptr_t)a); }
void h_pf(void *a, float b) { seen.calls++, seen.args = std::to_string((intptr_t)a) + "," + std::to_string(b); }
void h_dsd(int a, char *b, int c) {
  seen.calls++, seen.args = std::to_string(a) + "," + b + "," + std::to_string(c);
}
// The six values are folded into one sum: the words 1 to 6 must give 21, and a lost argument
// changes the total.
void h_ffffff(float a, float b, float c, float d, float e, float f) {
  seen.calls++;
  seen.args = std::to_string(a + b + c + d + e + f);
}
// The count includes the command word itself, so "t_argv a b" is recorded as "3:t_argv".
void h_argv(int argc, char **argv) {
  seen.calls++;
  seen.args = std::to_string(argc) + ":" + argv[0];
}
// Leaves the record alone and shows itself only through the result text, which is how the tests
// tell it from h_none.
void h_result() { command_result_append_string("inner"); }

// Addresses the handle check accepts: two live ones, one of them above 2^31
// and one whose decimal form is negative.
char live_a;
// Compared and printed but never read through. The value needs more than 32 bits, so a handle
// squeezed through an int on the way would no longer match.
void *const live_high = (void *)(intptr_t)0x7fff12345678;
void *const live_negative = (void *)(intptr_t)-4096;
// Compares addresses only, since two of the three point at no real object. Null and 12345 match
// none of them, which the refusal rows rely on.
int check_test_handles(void *p) { return p == &live_a || p == live_high || p == live_negative; }

// The words are taken by value so that argv points at writable storage that lives until the
// command returns. An empty word still gives a valid pointer, to its terminating zero. Returns 1
// when the line was accepted and 0 when it was refused.
int run(std::vector<std::string> words) {
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(&w[0]);
  return do_command((int)argv.size(), argv.data());
}

// Folds "no result" (null) into an empty string. Tests that must tell the two apart call
// command_result_get themselves.
std::string result() {
  const char *r = command_result_get();
  return r ? r : "";
}

class Dispatcher : public ::testing::Test {
 protected:
  // Runs once, and the commands stay registered for the tests that follow. Where a template lists
  // letters, the count must equal their number. t_none (no template) and t_argv ("argv") are given
  // 0 and take any number of words up to the line limit.
  static void SetUpTestSuite() {
    qb_register_handle_check(check_test_handles);
    ASSERT_TRUE(qb_add_command_full("t_none", QB_COMMAND_FUNC(h_none), 0, nullptr, nullptr, nullptr));
    ASSERT_TRUE(qb_add_command_full("t_d", QB_COMMAND_FUNC(h_d), 1, "d", "<int>", "d"));
    ASSERT_TRUE(qb_add_command_full("t_f", QB_COMMAND_FUNC(h_f), 1, "f", "<float>", "f"));
    ASSERT_TRUE(qb_add_command_full("t_s", QB_COMMAND_FUNC(h_s), 1, "s", "<text>", "s"));
    ASSERT_TRUE(qb_add_command_full("t_p", QB_COMMAND_FUNC(h_p), 1, "p", "<entity>", "p"));
    ASSERT_TRUE(qb_add_command_full("t_pf", QB_COMMAND_FUNC(h_pf), 2, "pf", "<entity> <float>", "pf"));
    ASSERT_TRUE(qb_add_command_full("t_dsd", QB_COMMAND_FUNC(h_dsd), 3, "dsd", "<a> <b> <c>", "dsd"));
    ASSERT_TRUE(qb_add_command_full("t_ffffff", QB_COMMAND_FUNC(h_ffffff), 6, "ffffff", "", ""));
    ASSERT_TRUE(qb_add_command_full("t_argv", QB_COMMAND_FUNC(h_argv), 0, "argv", "", ""));
  }
  void SetUp() override { seen = Seen(); }
};

TEST_F(Dispatcher, ConversionsByTemplate) {
  // The handle words are made from the addresses at run time; live_negative becomes "-4096", so
  // the parser has to accept a sign.
  std::string high = std::to_string((intptr_t)live_high);
  std::string negative = std::to_string((intptr_t)live_negative);
  std::string a = std::to_string((intptr_t)&live_a);
  struct Case {
    std::vector<std::string> words;
    int ret;
    bool called;
    std::string args;
    std::string result;  // expected prefix of the result text
  } cases[] = {
      {{"t_none", "x", "y"}, 1, true, "none", ""},  // no template: any words
      {{"t_d", "42"}, 1, true, "42", ""},
      {{"t_d", "-7abc"}, 1, true, "-7", ""},  // atoi, as scripts have always had it
      {{"t_d", "abc"}, 1, true, "0", ""},
      {{"t_d", "2147483647"}, 1, true, "2147483647", ""},
      {{"t_d", "-2147483648"}, 1, true, "-2147483648", ""},
      {{"t_f", "2.5"}, 1, true, std::to_string(2.5f), ""},
      {{"t_s", "a [b] $c \\d"}, 1, true, "a [b] $c \\d", ""},
      {{"t_dsd", "1", "two", "3"}, 1, true, "1,two,3", ""},
      {{"t_ffffff", "1", "2", "3", "4", "5", "6"}, 1, true, std::to_string(21.0f), ""},
      {{"t_argv", "a", "b"}, 1, true, "3:t_argv", ""},
      {{"t_p", a}, 1, true, a, ""},
      {{"t_p", high}, 1, true, high, ""},
      {{"t_p", negative}, 1, true, negative, ""},
      {{"t_pf", a, "0.5"}, 1, true, a + "," + std::to_string(0.5f), ""},
      // Refusals: the handler is never called.
      {{"t_pf", a, "1", "2"}, 0, false, "",
       "incorrect number of args for t_pf (should be 2, got 3) - usage:\n    <entity> <float>"},
      {{"t_d"}, 0, false, "", "incorrect number of args for t_d (should be 1, got 0)"},
      {{"t_p", "12345"}, 0, false, "", ""},     // names nothing alive
      {{"t_p", "0"}, 0, false, "", ""},         // null
      {{"t_p", a + "x"}, 0, false, "", ""},     // not a whole integer
      {{"t_p", ""}, 0, false, "", ""},
      {{"t_p", "99999999999999999999999"}, 0, false, "", ""},
      {{"T_d", "1"}, 0, false, "", "command not found"},
      // Numbers past an int are refused, never wrapped.
      {{"t_d", "2147483648"}, 0, false, "", ""},
      {{"t_d", "-2147483649"}, 0, false, "", ""},
      {{"t_d", "99999999999999999999999"}, 0, false, "", ""},
      {{"t_dsd", "1", "x", "-4294967297"}, 0, false, "", ""},
  };
  for (const Case &c : cases) {
    // The rows share one record, so it is reset for each; otherwise the count of an earlier row
    // would hide a refusal.
    seen = Seen();
    std::string label = c.words[0] + (c.words.size() > 1 ? " " + c.words[1] : "");
    EXPECT_EQ(run(c.words), c.ret) << label;
    EXPECT_EQ(seen.calls, c.called ? 1 : 0) << label;
    if (c.called) EXPECT_EQ(seen.args, c.args) << label;
    // Only the first c.result.size() characters are compared. A row whose expected text is empty
    // therefore says nothing about the result, while "t_d" without a word must begin with the
    // count message.
    EXPECT_EQ(result().compare(0, c.result.size(), c.result), 0) << label << ": " << result();
  }
}

TEST_F(Dispatcher, WordLimitAndEmptyLine) {
  // A line without words counts as success and leaves the result null, not merely empty.
  EXPECT_EQ(do_command(0, nullptr), 1);
  EXPECT_EQ(command_result_get(), nullptr);
  // The limit includes the command word: 21 words are refused, while t_none with 19 arguments
  // runs. t_none has no template, so the refusal can't come from the argument count check.
  std::vector<std::string> words(21, "w");
  words[0] = "t_none";
  EXPECT_EQ(run(words), 0);
  EXPECT_EQ(seen.calls, 0);
  words.resize(20);
  EXPECT_EQ(run(words), 1);
  EXPECT_EQ(seen.calls, 1);
}

TEST_F(Dispatcher, UnsupportedTemplatesAreRefusedAtRegistration) {
  struct {
    const char *args;
    int nargs;
  } refused[] = {
      {"dp", 2},          // valid letters, but no such call form
      {"x", 1},           // unknown letter
      {"ddddddddddddddd", 15},
      {"d", 2},           // count disagrees with the template
      {"dffffffffffffffd", 16},  // more words than the slots hold
  };
  for (auto &r : refused) {
    EXPECT_EQ(qb_add_command_full("t_refused", QB_COMMAND_FUNC(h_none), r.nargs, r.args, "", ""), 0)
        << r.args;
  }
  // All five rows used the same name, so one failed lookup shows that none of them got into the
  // table.
  EXPECT_EQ(qb_find_command("t_refused"), nullptr);
}

TEST_F(Dispatcher, AddedCommandsShadowBuiltInsAndReplaceWorks) {
  // The name must exist beforehand, or the lines below would prove nothing about shadowing.
  ASSERT_NE(qb_find_command("get_platform"), nullptr);
  ASSERT_TRUE(qb_add_command("get_platform", QB_COMMAND_FUNC(h_none)));
  run({"get_platform"});
  EXPECT_EQ(seen.calls, 1);
  // The newest command of a name wins.
  ASSERT_TRUE(qb_add_command("get_platform", QB_COMMAND_FUNC(h_result)));
  run({"get_platform"});
  EXPECT_EQ(result(), "inner");
  // The replacement must land on the entry that lookup finds, the newest one: h_result doesn't
  // count calls, so the single call seen after the reset can only come from h_none.
  EXPECT_EQ(qb_replace_command_function("get_platform", QB_COMMAND_FUNC(h_none)), 1);
  seen = Seen();
  run({"get_platform"});
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(qb_replace_command_function("no_such_command_here", QB_COMMAND_FUNC(h_none)), 0);
}

TEST_F(Dispatcher, ResultTextAndAddresses) {
  command_result_clear();
  EXPECT_EQ(command_result_get(), nullptr);
  command_result_append_int(-3);
  command_result_append_string(" ");
  command_result_append_float(1.5f);
  command_result_append_hex(255);
  // The pieces join without separators: "-3", a space, "1.500000" with six decimals, and 255 as
  // "ff" without a prefix.
  EXPECT_EQ(result(), "-3 1.500000ff");
  // Setting null must empty the result just as clearing does; the address appended next would
  // otherwise follow the old text.
  command_result_set(nullptr);
  EXPECT_EQ(command_result_get(), nullptr);
  command_result_append_address(live_high);
  EXPECT_EQ(result(), std::to_string((intptr_t)live_high));
  command_result_clear();
  command_result_append_address(live_negative);
  EXPECT_EQ(result(), "-4096");
}

// A handler that runs a nested command through Tcl keeps its own result.
Tcl_Interp *test_interp = nullptr;

// Text is appended on both sides of the inner command, so the test notices if the inner call wipes
// the first part or lets its own "inner" slip in between. test_interp must be set before this
// runs.
void h_nested() {
  command_result_append_string("outer-before ");
  Tcl_Eval(test_interp, "quib t_inner");
  command_result_append_string("outer-after");
}

TEST_F(Dispatcher, NestedCommandsKeepTheOuterResult) {
  // Tcl wants this call before an interpreter is created.
  Tcl_FindExecutable(nullptr);
  Tcl_Interp *interp = Tcl_CreateInterp();
  tcl_create_quib_command(interp);
  test_interp = interp;
  ASSERT_TRUE(qb_add_command("t_inner", QB_COMMAND_FUNC(h_result)));
  ASSERT_TRUE(qb_add_command("t_nested", QB_COMMAND_FUNC(h_nested)));
  ASSERT_EQ(Tcl_Eval(interp, "quib t_nested"), TCL_OK);
  EXPECT_STREQ(Tcl_GetStringResult(interp), "outer-before outer-after");
  // Run on its own, the same inner command must still deliver its result to Tcl, so keeping the
  // outer text isn't achieved by dropping inner results altogether.
  ASSERT_EQ(Tcl_Eval(interp, "quib t_inner"), TCL_OK);
  EXPECT_STREQ(Tcl_GetStringResult(interp), "inner");
  // Cleared before the interpreter goes, so that the global never points at a deleted one.
  test_interp = nullptr;
  Tcl_DeleteInterp(interp);
}

}  // namespace
