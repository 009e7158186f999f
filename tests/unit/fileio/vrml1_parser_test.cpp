// The VRML 1.0 parser: small texts and the tree or message they give, and
// the bounds that keep hostile files from exhausting memory or the stack.
#include <gtest/gtest.h>

#include <string>

#include "fileio/vrml/vrml1_parser.h"

namespace {

// The result owns the tree, so it has to outlive the node pointers taken from it through child()
// or r.top.get().
WrlParseResult parse(const std::string &text) { return wrl_parse_text(text.data(), text.size(), false); }

bool said(const WrlParseResult &r, const std::string &part) {
  for (const std::string &m : r.messages)
    if (m.find(part) != std::string::npos) return true;
  return false;
}

// One message per line, for the output of a failed expectation.
std::string all_messages(const WrlParseResult &r) {
  std::string s;
  for (const std::string &m : r.messages) s += m + "\n";
  return s;
}

// The tree as "Type(child child)" with DEF names as "Type:NAME".
std::string shape(const WrlNode *n) {
  // Field values do not appear in this form, so a test that cares about them has to read the
  // fields itself.
  std::string s = n->type;
  if (!n->def_name.empty()) s += ":" + n->def_name;
  if (!n->children.empty()) {
    s += "(";
    for (size_t i = 0; i < n->children.size(); i++) s += (i ? " " : "") + shape(n->children[i].get());
    s += ")";
  }
  return s;
}

// The label becomes part of the test's name, so it has to be unique and made of letters, digits
// and underscores only.
struct ParseCase {
  const char *label;
  std::string text;
  const char *tree;     // expected shape, or "" for no tree
  const char *message;  // a part of a message said, or "" for none at all
};

class ParserTable : public testing::TestWithParam<ParseCase> {};

TEST_P(ParserTable, TreeAndMessage) {
  const ParseCase &c = GetParam();
  WrlParseResult r = parse(c.text);
  // No tree and the empty string count as equal, which is how a row says that the parse must fail.
  EXPECT_EQ(r.top ? shape(r.top.get()) : "", c.tree) << all_messages(r);
  // A row without a message demands silence, so a new warning on valid text makes it fail.
  if (*c.message)
    EXPECT_TRUE(said(r, c.message)) << all_messages(r);
  else
    EXPECT_TRUE(r.messages.empty()) << all_messages(r);
}

const std::string kHead = "#VRML V1.0 ascii\n";

// Running out of text inside a node, or before one, gives no tree; the other faults here cost only
// a part of it. A second top node makes the parser wrap both in a Separator. A badly spelt type or
// a bad field description leaves an empty Separator in the node's place, while an unknown type
// without a description is dropped. An unknown word among a standard node's fields ends that node:
// the rest is skipped up to its closing brace, so in terminator_skips the Sphere is lost and the
// Cone is read.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParserTable,
    testing::Values(
        ParseCase{"heading", kHead + "Separator { }\n", "Separator", ""},
        ParseCase{"inventor_heading", "#Inventor V2.1 ascii\n\nSeparator { }", "Separator", ""},
        ParseCase{"other_heading", "#VRML V2.0 utf8\nSeparator { }\n", "Separator", "valid VRML heading"},
        ParseCase{"no_heading", "Separator { Cube { } }", "Separator(Cube)", ""},
        ParseCase{"def_use_wraps", kHead + "DEF A Cube { width 3 }\nUSE A\n", "Separator(Cube:A Cube:A)",
                  "Adding additional topmost node"},
        ParseCase{"unknown_use", kHead + "Separator { USE B Cube { } }", "Separator(Cube)",
                  "Can not USE 'B', it has never been DEF'ined"},
        ParseCase{"use_inside_its_def", kHead + "DEF A Separator { USE A }", "Separator:A", "never been DEF'ined"},
        ParseCase{"bad_def_name", kHead + "Separator { DEF 1x Cube { } Sphere { } }", "Separator(Cube Sphere)",
                  "Wrong syntax for node name '1x'"},
        ParseCase{"lower_case_type", kHead + "Separator { cube { } Sphere { } }", "Separator(Separator Sphere)",
                  "Wrong syntax for node type - cube"},
        ParseCase{"missing_brace", kHead + "Separator { Cube width 2 }", "Separator", "No opening brace"},
        ParseCase{"null_node", kHead + "Separator { NULL Cube { } }", "Separator(Cube)", ""},
        ParseCase{"end_inside_node", kHead + "Separator { Cube { width 2 ", "", "Unexpected end of file"},
        ParseCase{"end_inside_child", kHead + "Separator { Separator { Cube { } ", "",
                  "Unexpected end of file when parsing field"},
        ParseCase{"empty_file", "", "", "Unexpected end of file"},
        ParseCase{"terminator_skips", kHead + "Separator { Cube { width 2 Sphere { } } Cone { } }",
                  "Separator(Cube Cone)", "which is a terminator node"},
        ParseCase{"unknown_type_without_fields", kHead + "Separator { Foo { a 1 { } } Cube { } }",
                  "Separator(Cube)", "'Foo' is not a standard node"},
        ParseCase{"unknown_type_described", kHead + "Separator { Foo { fields [ SFFloat a ] a 2 } }",
                  "Separator(Foo)", ""},
        ParseCase{"bad_description", kHead + "Separator { Foo { fields [ SFThing a ] } Cube { } }",
                  "Separator(Separator Cube)", "'SFThing' is an unknown field type"},
        ParseCase{"self_described_mismatch", kHead + "Separator { Cube { fields [ SFFloat width ] width 4 } }",
                  "Separator(Cube)", "Self-description of a standard node does not match"},
        ParseCase{"self_described_match",
                  kHead + "Separator { Sphere { fields [ SFFloat radius ] radius 4 } }", "Separator(Sphere)", ""},
        ParseCase{"comment_and_hash_in_word", kHead + "Separator { # a } comment\n Info { string a#b } }",
                  "Separator(Info)", ""},
        ParseCase{"closing_braces_before", "}}\n" + kHead + "Group { }", "Group", ""}),
    [](const testing::TestParamInfo<ParseCase> &info) { return std::string(info.param.label); });

// Needs a tree, so callers assert r.top first. A child that does not exist makes at() throw, which
// fails the test in place of reading past the list.
const WrlNode *child(const WrlParseResult &r, size_t k) { return r.top->children.at(k).get(); }

TEST(VrmlParser, DefUseCopiesFieldsAndDefName) {
  WrlParseResult r = parse(kHead + "DEF A Cube { width 3 }\nUSE A\n");
  ASSERT_TRUE(r.top);
  ASSERT_EQ(r.top->children.size(), 2u);
  for (size_t k = 0; k < 2; k++) {
    // The copy has the width that was written, 3, and not the default 2.
    EXPECT_EQ(child(r, k)->field("width")->f, std::vector<float>{3});
    // Height was never written, yet the field is there with its default: a standard node starts
    // with all such values filled in.
    EXPECT_EQ(child(r, k)->field("height")->f, std::vector<float>{2});
    // The parent is the added top Separator, for the original as well as for the copy.
    EXPECT_EQ(child(r, k)->parent, r.top.get());
  }
  // USE makes a second node and does not put the same one in the tree twice.
  EXPECT_NE(child(r, 0), child(r, 1));
}

TEST(VrmlParser, ListCommasAndMissingSeparator) {
  WrlParseResult ok = parse(kHead + "Separator { Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, ] } }");
  ASSERT_TRUE(ok.top);
  // count() counts whole values, so nine floats are three points. The comma after the last one
  // adds none.
  EXPECT_EQ(child(ok, 0)->field("point")->count(), 3u);
  EXPECT_TRUE(ok.messages.empty()) << all_messages(ok);

  // After the first point a comma or bracket is due and a 1 comes. The list ends there with the
  // one point it has, the leftover numbers are taken for a terminator and skipped up to the node's
  // brace, and the Cube after it is read as usual.
  WrlParseResult bad = parse(kHead + "Separator { Coordinate3 { point [ 0 0 0 1 0 0 ] } Cube { } }");
  ASSERT_TRUE(bad.top);
  EXPECT_TRUE(said(bad, "Missing MF separator ',' while parsing point")) << all_messages(bad);
  EXPECT_TRUE(said(bad, "terminator node")) << all_messages(bad);
  EXPECT_EQ(child(bad, 0)->field("point")->count(), 1u);
  EXPECT_EQ(shape(bad.top.get()), "Separator(Coordinate3 Cube)");
}

TEST(VrmlParser, SingleValueAndEmptyLists) {
  // Four ways to write a list: a bare value makes a list of one, empty brackets and a tilde make
  // an empty list, and a comma before the closing bracket adds nothing.
  WrlParseResult r = parse(kHead +
                           "Separator { IndexedFaceSet { coordIndex 5 materialIndex [ ] normalIndex ~ "
                           "textureCoordIndex [1,2,] } }");
  ASSERT_TRUE(r.top);
  const WrlNode *f = child(r, 0);
  EXPECT_EQ(f->field("coordIndex")->l, std::vector<int32_t>{5});
  EXPECT_TRUE(f->field("materialIndex")->l.empty());
  EXPECT_TRUE(f->field("normalIndex")->l.empty());
  EXPECT_EQ(f->field("textureCoordIndex")->l, (std::vector<int32_t>{1, 2}));
}

TEST(VrmlParser, ColourOutOfRangeEmptiesTheList) {
  WrlParseResult r = parse(kHead + "Separator { Material { diffuseColor 1.5 0 0 } }");
  ASSERT_TRUE(r.top);
  EXPECT_TRUE(said(r, "Red value 1.5 is not between 0 and 1")) << all_messages(r);
  EXPECT_TRUE(said(r, "terminator node")) << all_messages(r);
  // The bad colour leaves the field empty and does not bring back its default, so code that reads
  // the field has to allow for no values.
  EXPECT_EQ(child(r, 0)->field("diffuseColor")->count(), 0u);
  // A field that was not written keeps its default beside the one that failed.
  EXPECT_EQ(child(r, 0)->field("ambientColor")->f, (std::vector<float>{0.2f, 0.2f, 0.2f}));
}

TEST(VrmlParser, BitmaskNeedsBlanksBetweenWords) {
  WrlParseResult spaced = parse(kHead + "Separator { Cone { parts ( SIDES | BOTTOM ) } }");
  ASSERT_TRUE(spaced.top);
  EXPECT_EQ(child(spaced, 0)->field("parts")->s, (std::vector<std::string>{"SIDES", "BOTTOM"}));
  EXPECT_TRUE(spaced.messages.empty()) << all_messages(spaced);

  // Words end at blanks, so the packed form arrives as the single word (SIDES|BOTTOM), matches no
  // flag, and the field keeps its default ALL.
  WrlParseResult packed = parse(kHead + "Separator { Cone { parts (SIDES|BOTTOM) } }");
  ASSERT_TRUE(packed.top);
  EXPECT_TRUE(said(packed, "'(SIDES|BOTTOM)' (line 2) is not a valid BitMask flag for parts")) << all_messages(packed);
  EXPECT_EQ(child(packed, 0)->field("parts")->s, std::vector<std::string>{"ALL"});

  WrlParseResult odd = parse(kHead + "Separator { Cone { parts ( SIDES & BOTTOM ) } }");
  EXPECT_TRUE(said(odd, "Unexpected word '&' while parsing bitmask parts")) << all_messages(odd);
}

TEST(VrmlParser, IsAMakesAnUnknownNodeCount) {
  WrlParseResult r = parse(kHead + "Separator { MyGroup { fields [ MFString isA ] isA [ \"Separator\" ] } }");
  ASSERT_TRUE(r.top);
  const WrlNode *n = child(r, 0);
  // The list ends with a null pointer, as no length is passed. MyGroup itself is not in it; the
  // match comes from the Separator named in the node's isA field.
  const char *groups[] = {"Group", "Separator", nullptr};
  EXPECT_STREQ(wrl_node_is_a(n, groups), "Separator");
  const char *shapes[] = {"Cube", nullptr};
  EXPECT_EQ(wrl_node_is_a(n, shapes), nullptr);
}

TEST(VrmlParser, QuotedTextKeepsBackslashesButEscapedQuote) {
  // Past the C++ escapes, the file holds "a\"b c\\d {x}" in quotes. Only the escaped quote is
  // changed, the two backslashes stay two, and the braces inside the quotes do not close the node.
  // The filename shows that a plain word needs no quotes.
  WrlParseResult r = parse(kHead + "Separator { Info { string \"a\\\"b c\\\\d {x}\" } Texture2 { filename pic.png } }");
  ASSERT_TRUE(r.top);
  EXPECT_EQ(child(r, 0)->field("string")->s[0], "a\"b c\\\\d {x}");
  EXPECT_EQ(child(r, 1)->field("filename")->s[0], "pic.png");
  // The open quote swallows the closing braces as well, so the end of the text is reached and no
  // tree is left.
  WrlParseResult open = parse(kHead + "Separator { Info { string \"never closed } }");
  EXPECT_FALSE(open.top);
  EXPECT_TRUE(said(open, "Unexpected end of file while parsing string"));
}

TEST(VrmlParser, BooleanWords) {
  struct {
    const char *word;
    int value;
    // Marks the words that draw a message. They still end up as 1, so the value alone would not
    // tell them from TRUE.
    bool message;
  } cases[] = {{"TRUE", 1, false}, {"FALSE", 0, false}, {"0", 0, false}, {"1", 1, false}, {"true", 1, true},
               {"yes", 1, true}};
  for (const auto &c : cases) {
    WrlParseResult r = parse(kHead + "Separator { PointLight { on " + c.word + " intensity 0.5 } }");
    ASSERT_TRUE(r.top) << c.word;
    EXPECT_EQ(child(r, 0)->field("on")->l.at(0), c.value) << c.word;
    // The field after the odd word is still read, so such a word does not end the node.
    EXPECT_EQ(child(r, 0)->field("intensity")->f.at(0), 0.5f) << c.word;
    EXPECT_EQ(said(r, "is not a valid value for SFBool fields"), c.message) << c.word;
  }
}

TEST(VrmlParser, NumbersKeepDefaultsWhenUnreadable) {
  WrlParseResult r = parse(kHead + "Separator { Cube { width x2 height 5abc depth +4 } Switch { whichChild q } }");
  ASSERT_TRUE(r.top);
  const WrlNode *cube = child(r, 0);
  // The default width is 2 as well, so it is the message further down that shows x2 was not read
  // as a number.
  EXPECT_EQ(cube->field("width")->f[0], 2.0f);
  EXPECT_EQ(cube->field("height")->f[0], 5.0f);  // the leading number counts
  EXPECT_EQ(cube->field("depth")->f[0], 4.0f);
  EXPECT_TRUE(said(r, "Could not understand x2 as float, keeping default"));
  EXPECT_TRUE(said(r, "Could not understand q as long, keeping default"));
  // Here the default is -1, which stays because q has no leading number.
  EXPECT_EQ(child(r, 1)->field("whichChild")->l[0], -1);
}

TEST(VrmlParser, ImagesAreCheckedBeforeAllocation) {
  // Two pixels of three components need six bytes. 0xFF0000 gives FF 00 00, and 255, read as
  // hexadecimal 0x000255, gives 00 02 55.
  WrlParseResult ok = parse(kHead + "Separator { Texture2 { image 2 1 3 0xFF0000 255 } }");
  ASSERT_TRUE(ok.top);
  const WrlField *img = child(ok, 0)->field("image");
  EXPECT_EQ(img->image_width, 2);
  // "255" reads as hexadecimal first.
  EXPECT_EQ(img->pixels, (std::vector<uint8_t>{0xFF, 0, 0, 0, 0x02, 0x55}));

  // The third row asks for 100000 x 100000 x 4 bytes, 40 billion, with two values behind it; the
  // size is held against the text that is left, so no such buffer is ever requested.
  struct {
    const char *text;
    const char *message;
  } bad[] = {{"image -2 -3 1 1 2 3 4 5 6", "Negative image size"},
             {"image 2 2 5 1 2 3 4", "Number of components must be in [1, 4]"},
             {"image 100000 100000 4 1 2", "larger than the rest of the file"},
             {"image 2 1 1 zz 1", "neither hexadecimal, neither decimal"}};
  for (const auto &c : bad) {
    WrlParseResult r = parse(kHead + "Separator { Texture2 { " + c.text + " } }");
    EXPECT_TRUE(said(r, c.message)) << c.text << "\n" << all_messages(r);
    // The tree may or may not survive a bad image, but a node that does must not keep half-read
    // pixels.
    if (r.top && !r.top->children.empty())
      EXPECT_TRUE(child(r, 0)->field("image")->pixels.empty()) << c.text;
  }
}

TEST(VrmlParser, WordsLongerThanTheOldBufferGrow) {
  // A single word of 5000 characters has to come back whole, neither cut nor split.
  std::string name(5000, 'n');
  WrlParseResult r = parse(kHead + "Separator { Info { string " + name + " } }");
  ASSERT_TRUE(r.top);
  EXPECT_EQ(child(r, 0)->field("string")->s[0], name);
}

TEST(VrmlParser, MatrixAndRotationValues) {
  WrlParseResult r = parse(kHead +
                           "Separator { MatrixTransform { matrix 1 0 0 0 0 1 0 0 0 0 1 0 4 5 6 1 } "
                           "Rotation { rotation 0 1 0 1.5 } }");
  ASSERT_TRUE(r.top);
  const std::vector<float> &m = child(r, 0)->field("matrix")->f;
  ASSERT_EQ(m.size(), 16u);
  // Values are kept in file order, so the translation of the last row stands at 12 to 14.
  EXPECT_EQ(m[12], 4.0f);
  EXPECT_EQ(m[14], 6.0f);
  EXPECT_EQ(child(r, 1)->field("rotation")->f, (std::vector<float>{0, 1, 0, 1.5f}));
}

// A chain of DEF/USE doubles the nodes at each step: the budget ends the
// parse with its message and no tree.
TEST(VrmlParser, DefUseBombMeetsTheNodeBound) {
  // L0 has 3 nodes, and each step holds two copies and its own Separator: 7, 15, 31 and so on,
  // which would reach about four trillion at L40 from a text of only some 40 lines.
  std::string text = kHead + "DEF L0 Separator { Cube { } Cube { } }\n";
  for (int i = 1; i <= 40; i++)
    text += "DEF L" + std::to_string(i) + " Separator { USE L" + std::to_string(i - 1) + " USE L" +
            std::to_string(i - 1) + " }\n";
  WrlParseResult r = parse(text);
  EXPECT_FALSE(r.top);
  EXPECT_TRUE(r.node_bound_met);
  EXPECT_TRUE(said(r, "Too many nodes")) << all_messages(r);
  // The reason for giving up is also the last message, so nothing is reported after it.
  EXPECT_EQ(r.failure, r.messages.back());
}

// Copies of one node with many values are bounded too.
TEST(VrmlParser, UseOfABigNodeCountsItsValues) {
  // The 20000 points are 60000 floats, and 20000 copies would need 1.2 billion. The nodes number
  // only about 20000, so a bound on nodes alone would not notice.
  std::string text = kHead + "Separator { DEF P Coordinate3 { point [";
  for (int i = 0; i < 20000; i++) text += "1 2 3,";
  text += "] }\n";
  for (int i = 0; i < 20000; i++) text += "USE P ";
  text += "}";
  WrlParseResult r = parse(text);
  EXPECT_TRUE(r.node_bound_met);
  EXPECT_FALSE(r.top);
}

TEST(VrmlParser, DeepNestingIsDroppedAtTheBound) {
  const int depth = 100000;
  std::string text = kHead;
  // One level per line, a hundred times deeper than the bound. The braces of the dropped levels
  // still have to be matched for the parse to end with a tree.
  for (int i = 0; i < depth; i++) text += "Separator {\n";
  text += "Cube { }\n";
  for (int i = 0; i < depth; i++) text += "}\n";
  WrlParseResult r = parse(text);
  ASSERT_TRUE(r.top);
  EXPECT_TRUE(r.depth_bound_met);
  EXPECT_TRUE(said(r, "nested deeper than 1000 levels")) << r.messages.size();
  // Equal, not merely below: the levels up to the bound are kept.
  EXPECT_EQ(r.top->height, kWrlMaxDepth);
}

// A USE copy that would reach past the bound is dropped, so copies of deep
// subtrees cannot stack up beyond it.
TEST(VrmlParser, UseOfADeepNodeRespectsTheBound) {
  // D is 602 levels high with its Cube and fits where it is defined. The USE stands at level 502,
  // so a copy would reach down to level 1103, although neither part is too deep by itself.
  std::string deep;
  for (int i = 0; i < 600; i++) deep += "Separator { ";
  deep += "Cube { } ";
  for (int i = 0; i < 600; i++) deep += "} ";
  std::string text = kHead + "Separator { DEF D Separator { " + deep + " } ";
  for (int i = 0; i < 500; i++) text += "Separator { ";
  text += "USE D ";
  for (int i = 0; i < 500; i++) text += "} ";
  text += "}";
  WrlParseResult r = parse(text);
  ASSERT_TRUE(r.top);
  EXPECT_TRUE(r.depth_bound_met) << all_messages(r);
  // At most, not equal: without the copy the tree stays short of the bound.
  EXPECT_LE(r.top->height, kWrlMaxDepth);
}

// A DEF inside a node that is dropped is forgotten with it.
TEST(VrmlParser, DefOfADroppedNodeIsForgotten) {
  // The unknown field type Bogus drops the inner Separator after its Cube was named A. The name
  // has to go too, or the later USE would refer to a node that is no longer in the tree.
  WrlParseResult r =
      parse(kHead + "Separator { Separator { DEF A Cube { } fields [ Bogus x ] } }\nSeparator { USE A }\n");
  ASSERT_TRUE(r.top);
  EXPECT_TRUE(said(r, "Error when describing a standard node")) << all_messages(r);
  EXPECT_TRUE(said(r, "Can not USE 'A'")) << all_messages(r);
}

TEST(VrmlParser, NewStandardNodeHasDefaults) {
  // Makes a node without any text, with the same defaults a parsed one starts from. The caller
  // owns it, and an unknown type name gives null.
  std::unique_ptr<WrlNode> n = wrl_new_standard_node("Material");
  ASSERT_TRUE(n);
  EXPECT_EQ(n->field("diffuseColor")->f, (std::vector<float>{0.8f, 0.8f, 0.8f}));
  EXPECT_EQ(n->field("shininess")->f, std::vector<float>{0.2f});
  EXPECT_EQ(wrl_new_standard_node("Nope"), nullptr);
  std::unique_ptr<WrlNode> sep = wrl_new_standard_node("Separator");
  // Enum values are kept as words, in the same list as strings.
  EXPECT_EQ(sep->field("renderCulling")->s, std::vector<std::string>{"AUTO"});
}

}  // namespace
