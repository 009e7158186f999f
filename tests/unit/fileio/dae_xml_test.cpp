// The COLLADA reader's element access and number lists.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cmath>
#include <string>
#include <vector>

#include "fileio/collada/dae_reader.h"

namespace {

struct Parsed {
  tinyxml2::XMLDocument doc{true, tinyxml2::COLLAPSE_WHITESPACE};
  explicit Parsed(const char *text) { EXPECT_EQ(doc.Parse(text), tinyxml2::XML_SUCCESS); }
  dae_element *root() { return doc.RootElement(); }
};

// The "id" of an element, or "none" for no element.
std::string id_of(const dae_element *e) { return e ? dae_attribute(e, "id") : "none"; }

TEST(DaeXml, ElementSearches) {
  Parsed p(
      "<r>"
      "<a id=\"a1\"><t id=\"deep\" sid=\"x\"/></a>"
      "<t id=\"t1\" sid=\"y\"/>"
      "<t id=\"t2\" sid=\"x\"/>"
      "</r>");
  // An immediate child comes before anything deeper.
  EXPECT_EQ(id_of(dae_find_element(p.root(), "t")), "t1");
  EXPECT_EQ(id_of(dae_find_element(p.root()->FirstChildElement("a"), "t")), "deep");
  EXPECT_EQ(id_of(dae_find_element(p.root(), "missing")), "none");
  EXPECT_EQ(id_of(dae_find_element(nullptr, "t")), "none");

  // The first child of the name with the sid; otherwise the search by name
  // alone in each child, so a first child of another sid is passed over.
  EXPECT_EQ(id_of(dae_find_element_sid(p.root(), "t", "y")), "t1");
  EXPECT_EQ(id_of(dae_find_element_sid(p.root(), "t", "x")), "deep");
  EXPECT_EQ(id_of(dae_find_element_sid(p.root(), "t", "z")), "deep");
  EXPECT_EQ(id_of(dae_find_element_sid(p.root(), "missing", "x")), "none");
  EXPECT_EQ(id_of(dae_find_element_sid(nullptr, "t", "x")), "none");
}

TEST(DaeXml, AttributesAndTexts) {
  Parsed p("<r n=\"12\" h=\"0x10\" bad=\"ten\"><e>  some   text </e><empty/></r>");
  std::string out = "kept";
  dae_attribute(nullptr, "n", &out);
  EXPECT_EQ(out, "kept");
  dae_attribute(p.root(), "absent", &out);
  EXPECT_EQ(out, "");
  int n = -7;
  EXPECT_TRUE(dae_int_attribute(p.root(), "n", &n));
  EXPECT_EQ(n, 12);
  EXPECT_TRUE(dae_int_attribute(p.root(), "h", &n));
  EXPECT_EQ(n, 16);
  EXPECT_FALSE(dae_int_attribute(p.root(), "bad", &n));
  EXPECT_FALSE(dae_int_attribute(p.root(), "absent", &n));
  EXPECT_EQ(n, 16);
  EXPECT_EQ(dae_text(p.root()->FirstChildElement("e")), "some text");
  EXPECT_EQ(dae_text(p.root()->FirstChildElement("empty")), "");
  EXPECT_EQ(dae_text(nullptr), "");
}

TEST(DaeXml, NumberLists) {
  struct Case {
    const char *text;
    std::vector<float> floats;
    std::vector<int32_t> indices;
  } cases[] = {
      {"1 2.5 -3", {1, 2.5f, -3}, {1, 2, DAE_BAD_INDEX}},
      {"", {}, {}},
      {"  4\t\n5  ", {4, 5}, {4, 5}},  // runs of any white space
      {"1e2 abc 7x", {100, 0, 7}, {100, 0, 7}},  // a piece that is no number is 0; a number stops at its end
      {"-1 65536 2.9", {-1, 65536, 2.9f}, {DAE_BAD_INDEX, 65536, 2}},
      {"3000000000 -0.5", {3e9f, -0.5f}, {DAE_BAD_INDEX, 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<float> f;
    dae_split_floats(c.text, &f);
    ASSERT_EQ(f.size(), c.floats.size());
    for (size_t i = 0; i < f.size(); i++) EXPECT_FLOAT_EQ(f[i], c.floats[i]) << i;
    std::vector<int32_t> ix;
    dae_split_indices(c.text, &ix);
    EXPECT_EQ(ix, c.indices);
  }
  std::vector<float> f;
  std::vector<int32_t> ix;
  dae_split_floats("nan", &f);
  dae_split_indices("nan", &ix);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_TRUE(std::isnan(f[0]));
  EXPECT_EQ(ix, std::vector<int32_t>{DAE_BAD_INDEX});
}

}  // namespace
