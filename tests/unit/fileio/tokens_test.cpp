/*
 * Runs a table of lines through qb_get_tokens and compares the returned value, the stored count
 * and the token texts. A line with more than max tokens returns -1, yet its count and its first
 * max tokens are still checked: "a b c d" with max 3 gives -1, count 3 and a, b, c.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quib/tokens.h"

namespace {

struct TokenCase {
  const char *line;
  int max;
  int result;
  std::vector<std::string> tokens;
};

TEST(Tokens, SplitsLines) {
  const TokenCase cases[] = {
      {"", 20, 0, {}},
      {" \t\r\n", 20, 0, {}},
      {"name value", 20, 2, {"name", "value"}},
      {"  a\tb\r\n", 20, 2, {"a", "b"}},
      {"name \"a value with blanks\"", 20, 2, {"name", "a value with blanks"}},
      {"s \"q\\\"uote\\\\back\"", 20, 2, {"s", "q\"uote\\back"}},
      {"s \"a\\\\\" next", 20, 3, {"s", "a\\", "next"}},
      {"s \"\"", 20, 2, {"s", ""}},
      {"s \"runs to the end", 20, 2, {"s", "runs to the end"}},
      {"s \"x\\qy\"", 20, 2, {"s", "xqy"}},
      {"a b c", 3, 3, {"a", "b", "c"}},
      {"a b c d", 3, -1, {"a", "b", "c"}},
      {"unquoted\\\"stays", 20, 1, {"unquoted\\\"stays"}},
  };
  for (const TokenCase &c : cases) {
    std::string line = c.line;
    std::vector<char *> tokens((size_t)c.max + 1, nullptr);
    // No case expects -5, so a call that leaves the count unset fails.
    int count = -5;
    int result = qb_get_tokens(&line[0], &count, tokens.data(), c.max);
    EXPECT_EQ(result, c.result) << c.line;
    EXPECT_EQ(count, (int)c.tokens.size()) << c.line;
    for (size_t i = 0; i < c.tokens.size() && i < (size_t)count; i++)
      EXPECT_EQ(tokens[i], c.tokens[i]) << c.line << " token " << i;
  }
}

}  // namespace
