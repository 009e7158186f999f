// The built-in command table against its fixture: every command in its
// place with its template, the word-count check on every templated row, and
// no row left without a handler beyond the commands still to come.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "quib/command.h"
#include "shell/command_table.h"
#include "shell/shell_commands.h"

namespace {

struct Row {
  std::string name, args;  // args "-" for none
};

std::vector<Row> fixture_rows() {
  std::ifstream in(std::string(QUIB_FIXTURES) + "/command_table.txt");
  std::vector<Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    Row r;
    words >> r.name >> r.args;
    rows.push_back(r);
  }
  return rows;
}

// Commands whose operations are still being built (the solid booleans and
// the convex hull): their rows may have no handler yet.
const std::set<std::string> kStillToCome = {};

TEST(CommandTable, HoldsEveryCommandInOrderWithItsTemplate) {
  std::vector<Row> rows = fixture_rows();
  ASSERT_EQ(rows.size(), 277u);
  int n = 0;
  command_t *table = builtin_commands(&n);
  ASSERT_EQ(n, (int)rows.size());
  for (int i = 0; i < n; i++) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(table[i].name, rows[i].name) << "row " << i;
    EXPECT_EQ(table[i].args ? table[i].args : "-", rows[i].args);
    if (table[i].args && rows[i].args != "argv") EXPECT_EQ(table[i].nargs, (int)rows[i].args.size());
  }
}

TEST(CommandTable, OnlyCommandsStillToComeLackAHandler) {
  int n = 0;
  command_t *table = builtin_commands(&n);
  for (int i = 0; i < n; i++)
    if (!table[i].handler) EXPECT_TRUE(kStillToCome.count(table[i].name)) << table[i].name << " has no handler";
}

// A templated row called with one word too few or too many answers with the
// dispatcher's message (its handler never sees the words).
TEST(CommandTable, TemplatedRowsRefuseWrongWordCounts) {
  int n = 0;
  command_t *table = builtin_commands(&n);
  for (int i = 0; i < n; i++) {
    const command_t &c = table[i];
    if (!c.handler || !c.args || std::string(c.args) == "argv") continue;
    SCOPED_TRACE(c.name);
    for (int words : {c.nargs - 1, c.nargs + 1}) {
      if (words < 0) continue;
      std::vector<std::string> line{c.name};
      for (int k = 0; k < words; k++) line.push_back("1");
      std::vector<char *> argv;
      for (std::string &w : line) argv.push_back(&w[0]);
      EXPECT_EQ(do_command((int)argv.size(), argv.data()), 0);
      const char *result = command_result_get();
      std::string expected = "incorrect number of args for " + std::string(c.name) + " (should be " +
                             std::to_string(c.nargs) + ", got " + std::to_string(words) + ")";
      EXPECT_EQ(std::string(result ? result : "").substr(0, expected.size()), expected);
    }
  }
}

// `execute` waits for its command; a wait that fails for another reason
// than an interruption (children reaped by the system) ends too. Run in a
// child process, so that a wait that never ends fails the test instead of
// hanging it.
TEST(CommandTable, ExecuteWaitsAndEndsWhenTheWaitFails) {
  char marker[] = "/tmp/quib-execute-XXXXXX";
  const int fd = mkstemp(marker);
  ASSERT_GE(fd, 0);
  close(fd);
  std::string text = "sleep 0.2; echo done > " + std::string(marker);
  command_execute(&text[0]);
  std::ifstream done(marker);
  std::string word;
  done >> word;
  EXPECT_EQ(word, "done") << "the command had ended before execute returned";
  unlink(marker);

  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGCHLD, SIG_IGN);  // children are reaped at once: waitpid fails with ECHILD
    char quick[] = "exit 3";
    command_execute(quick);
    _exit(0);
  }
  int status = 0;
  pid_t ended = 0;
  for (int i = 0; i < 400 && ended == 0; i++) {
    ended = waitpid(child, &status, WNOHANG);
    if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "execute kept waiting after its wait failed";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
