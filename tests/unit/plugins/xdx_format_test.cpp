// The .x exporter's number notation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "xdx_format.h"

namespace {

// Pins the text the number formatter gives for a float in two notations, fixed and %g. The value
// tests go through this helper, which formats into a local buffer of XDX_NUMBER_MAX and also
// checks that the returned count is the text length without the terminator. The last test uses the
// call that returns a pointer, whose notation comes from the most recent xdx_set_number_format.
std::string format(float value, int fixed, int places) {
  char out[XDX_NUMBER_MAX];
  int n = xdx_format_float_to(out, value, fixed, places);
  EXPECT_EQ(n, (int)std::string(out).size());
  return out;
}

TEST(XdxFormat, FixedNotationTable) {
  struct Case {
    float value;
    int places;
    const char *want;
  } cases[] = {
      {123.456789f, 6, "123.457"},
      {0.000123456f, 6, "0.000123"},
      {-0.0000001f, 6, "0.0"},  // below the places limit: "-0.0" becomes "0.0"
      {1234567, 6, "1234570.0"},
      {12, 6, "12.0"},
      {0, 6, "0.0"},
      {-0.0f, 6, "0.0"},
      {-2.5f, 6, "-2.5"},
      {0.1f, 6, "0.1"},
      {123456, 6, "123456.0"},
      {99999.95f, 6, "100000.0"},  // rounding carries into a new digit
      {1e-10f, 0, "0.0000000001"},  // 0: no limit
      {0.000123456f, 3, "0.0"},
      {0.00123456f, 3, "0.001"},
      {1.5f, 0, "1.5"},
      {3.0e12f, 6, "3000000000000.0"},
      {std::numeric_limits<float>::max(), 6, "340282000000000000000000000000000000000.0"},
  };
  // Six significant digits are kept before the places limit applies: 123.456789 gives 123.457, and
  // 1234567 gives 1234570.0.
  for (const Case &c : cases) EXPECT_EQ(format(c.value, 1, c.places), c.want) << c.value << " places " << c.places;
}

TEST(XdxFormat, PlainNotationIsPercentG) {
  EXPECT_EQ(format(0.1f, 0, 6), "0.1");
  EXPECT_EQ(format(1234567, 0, 6), "1.23457e+06");
  EXPECT_EQ(format(-0.0f, 0, 6), "-0");
  EXPECT_EQ(format(12, 0, 2), "12");
  // Not a number in either notation: written as %g writes it.
  EXPECT_EQ(format(std::numeric_limits<float>::infinity(), 1, 6), "inf");
  EXPECT_EQ(format(std::nanf(""), 1, 6), "nan");
}

TEST(XdxFormat, TwentyResultsStayValid) {
  xdx_set_number_format(1, 6);
  const char *kept[20];
  // All twenty pointers are held before one is read, so a formatter with a single reused buffer
  // would fail here.
  for (int i = 0; i < 20; i++) kept[i] = xdx_format_float((float)i);
  for (int i = 0; i < 20; i++) EXPECT_EQ(std::string(kept[i]), std::to_string(i) + ".0");
  xdx_set_number_format(0, 6);
  EXPECT_STREQ(xdx_format_float(2), "2");
  xdx_set_number_format(1, 6);
}

}  // namespace
