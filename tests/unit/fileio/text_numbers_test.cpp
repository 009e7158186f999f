// Numbers of the model files' text: the quick reading of plain decimals must
// give, bit for bit, what the standard conversion gives, and refuse what it
// refuses.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "fileio/io/text_input.h"

namespace {

// What std::from_chars makes of the whole word (false: not a number).
bool reference(const std::string &word, float *out) {
  const char *b = word.data(), *e = b + word.size();
  auto r = std::from_chars(b, e, *out);
  return r.ec == std::errc() && r.ptr == e && b != e;
}

uint32_t bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

void expect_same(const std::string &word) {
  float ours = 12345.f, theirs = 12345.f;
  bool a = word_to_float(word.data(), word.data() + word.size(), &ours);
  bool b = reference(word, &theirs);
  ASSERT_EQ(a, b) << "'" << word << "'";
  if (a) {
    ASSERT_EQ(bits(ours), bits(theirs)) << "'" << word << "': " << ours << " vs " << theirs;
  }
}

TEST(TextNumbers, WordsAsTheStandardConversionReadsThem) {
  const char *table[] = {
      "0", "-0", "0.0", "-0.000", "1", "-1", "1.", ".5", "-.5", ".", "-", "", "+1", "1e3", "1E-3", "2.5e+2",
      "inf", "-inf", "nan", "0x10", "1..2", "1.2.3", "12a", "a12", "1 ", " 1",
      // At the edges of the quick reading: 2^24 and just above, ten and eleven
      // places, nineteen digits.
      "16777216", "16777217", "1677721.6", "1677721.7", "0.1234567", "0.0000000001", "0.00000000001",
      "1234567890123456789", "0.000000000000000001", "9999999999", "3.4028235e38", "1e39", "1e-50",
      "0.1", "0.2", "0.3", "0.7", "0.001", "123.456", "-98765.4", "8388608.5", "4194304.25",
  };
  for (const char *w : table) expect_same(w);
}

TEST(TextNumbers, RandomDecimalsMatchBitForBit) {
  std::mt19937_64 rng(46);
  char text[64];
  for (int i = 0; i < 200000; i++) {
    int whole_digits = (int)(rng() % 10), places = (int)(rng() % 13);
    int n = 0;
    if (rng() % 3 == 0) text[n++] = '-';
    for (int k = 0; k < whole_digits; k++) text[n++] = (char)('0' + rng() % 10);
    if (places || rng() % 2) {
      text[n++] = '.';
      for (int k = 0; k < places; k++) text[n++] = (char)('0' + rng() % 10);
    }
    expect_same(std::string(text, (size_t)n));
  }
  // The way numbers are written: shortest round trip and six places.
  for (int i = 0; i < 200000; i++) {
    float f;
    uint32_t u = (uint32_t)rng();
    std::memcpy(&f, &u, sizeof f);
    if (!(f == f)) continue;
    std::snprintf(text, sizeof text, i % 2 ? "%g" : "%f", (double)f);
    expect_same(text);
  }
}

// Counts (as atoi reads them, refusing overflow) and flags (C notation)
// read from a word in place, and from the word as a text.
TEST(TextNumbers, WholeNumbersInPlaceAndFromAText) {
  struct Case {
    const char *word;
    bool count_ok;
    long count;
    bool flags_ok;
    long flags;
  } table[] = {
      {"0", true, 0, true, 0},          {"12", true, 12, true, 12},       {"+12", true, 12, true, 12},
      {"-12", true, -12, true, -12},    {"12abc", true, 12, false, 0},    {"abc", true, 0, false, 0},
      {"", true, 0, false, 0},          {"0x30", true, 0, true, 48},      {"0X1f", true, 0, true, 31},
      {"0x", true, 0, false, 0},        {"0x1g", true, 0, false, 0},      {"017", true, 17, true, 15},
      {"08", true, 8, false, 0},        {"-0x10", true, 0, true, -16},    {"-", true, 0, false, 0},
      {"2147483647", true, 2147483647L, true, 2147483647L},               {"2147483648", true, 2147483648L, false, 0},
      {"99999999999999999999", false, 0, false, 0},                       {"1e3", true, 1, false, 0},
  };
  for (const Case &c : table) {
    const char *w = c.word, *e = w + std::strlen(w);
    long a = -7, b = -7;
    ASSERT_EQ(parse_leading_int(w, &a), c.count_ok) << w;
    ASSERT_EQ(parse_leading_int(w, e, &b), c.count_ok) << w;
    if (c.count_ok) {
      EXPECT_TRUE(a == c.count && b == c.count) << w << ": " << a << " " << b;
    }
    a = b = -7;
    ASSERT_EQ(parse_c_int(w, &a), c.flags_ok) << w;
    ASSERT_EQ(parse_c_int(w, e, &b), c.flags_ok) << w;
    if (c.flags_ok) {
      EXPECT_TRUE(a == c.flags && b == c.flags) << w << ": " << a << " " << b;
    }
  }
}

TEST(TextNumbers, LinesOfNumbers) {
  float v[3] = {9, 9, 9};
  const char *line = "+1.5 -2 0.25";
  EXPECT_EQ(parse_numbers(line, v, 3), 3);
  EXPECT_EQ(v[0], 1.5f);
  EXPECT_EQ(v[1], -2.0f);
  EXPECT_EQ(v[2], 0.25f);
  EXPECT_EQ(parse_numbers("1 2x 3", v, 3), 1);
  EXPECT_EQ(parse_numbers("1\t2", v, 3), 2);
}

}  // namespace
