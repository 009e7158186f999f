// TrueType text: the layout against the font's own tables as fonttools'
// ttx reads them, and the command's words (sizes, details, types, texts,
// refusals) through the dispatcher.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>
#include <string>

#include "exchange_fixtures.h"
#include "model/feedback.h"
#include "quib/normals.h"
#include "quib/text.h"
#include "quib/undo.h"
#include "shapes/ttfont.h"
#include "text_fixtures.h"

namespace {

// Advance widths and kerning pairs of a font, from ttx (read once per font:
// ttx takes a while).
struct FontTables {
  double units_per_em = 0;
  std::map<std::string, int> advance;
  std::map<std::string, int> kern;  // "l r"
};

const FontTables &read_tables(const std::string &font) {
  static std::map<std::string, FontTables> cache;
  auto found = cache.find(font);
  if (found != cache.end()) return found->second;
  FontTables &t = cache[font];
  CommandResult r = run_command(std::string("ttx -q -o - -t head -t hmtx -t kern ") + shell_quote(font));
  EXPECT_EQ(r.status, 0) << r.output;
  std::smatch m;
  if (std::regex_search(r.output, m, std::regex("<unitsPerEm value=\"(\\d+)\"")))
    t.units_per_em = std::stod(m[1]);
  const std::regex mtx("<mtx name=\"([^\"]+)\" width=\"(\\d+)\"");
  for (auto i = std::sregex_iterator(r.output.begin(), r.output.end(), mtx); i != std::sregex_iterator(); ++i)
    t.advance[(*i)[1]] = std::stoi((*i)[2]);
  const std::regex pair("<pair l=\"([^\"]+)\" r=\"([^\"]+)\" v=\"(-?\\d+)\"");
  for (auto i = std::sregex_iterator(r.output.begin(), r.output.end(), pair); i != std::sregex_iterator(); ++i)
    t.kern[std::string((*i)[1]) + " " + std::string((*i)[2])] = std::stoi((*i)[3]);
  return t;
}

std::vector<QBObject *> children_of(QBObject *o) {
  std::vector<QBObject *> k;
  for (listitem *l = o->children; l; l = l->next) k.push_back((QBObject *)l->data);
  return k;
}

class TrueTypeText : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    clear_all_undos();
    clear_all_redos();
  }
  // The command with its eight words; the group it added, or null.
  QBObject *text_command(std::vector<std::string> words) {
    const int before = world->numchildren;
    words.insert(words.begin(), "ttfont_create_text");
    EXPECT_EQ(run_command(words), "");
    if (world->numchildren == before) return nullptr;
    EXPECT_EQ(world->numchildren, before + 1);
    return (QBObject *)list_end(world->children)->data;
  }
  QBObject *text(const std::string &t, const std::string &type = "S", const std::string &size = "12",
                 const std::string &detail = "4", const char *font = DEJAVU_SANS) {
    return text_command({font, t, type, size, "2", "10", "45", detail});
  }
  std::string console_of(const std::function<void()> &f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
  }
};

// Each child sits at the sum of the advances and kerning pairs before it,
// in em units × the point size; a font without a kern table gives plain
// advances.
TEST_F(TrueTypeText, ChildrenFollowTheFontsAdvancesAndKerning) {
  struct Case {
    const char *font, *text;
  };
  for (Case c : {Case{DEJAVU_SANS, "AV"}, Case{DEJAVU_SANS, "To"}, Case{DEJAVU_SANS, "Hi"},
                 Case{DEJAVU_SANS_MONO, "AV"}, Case{DEJAVU_SANS_MONO, "To"}}) {
    SCOPED_TRACE(std::string(c.font) + " " + c.text);
    const FontTables t = read_tables(c.font);
    ASSERT_GT(t.units_per_em, 0);
    QBObject *group = text(c.text, "S", "12", "4", c.font);
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->name, c.text);
    std::vector<QBObject *> kids = children_of(group);
    ASSERT_EQ(kids.size(), 2u);
    const std::string a(1, c.text[0]), b(1, c.text[1]);
    EXPECT_EQ(kids[0]->name, a);
    EXPECT_EQ(kids[1]->name, b);
    EXPECT_NEAR(kids[0]->loc.x, 0, 1e-6);
    const auto kern = t.kern.find(a + " " + b);
    const int pair = kern == t.kern.end() ? 0 : kern->second;
    if (std::string(c.font) == DEJAVU_SANS && a != "H") EXPECT_NE(pair, 0);
    EXPECT_NEAR(kids[1]->loc.x, (t.advance.at(a) + pair) / t.units_per_em * 12, 1e-4);
    EXPECT_NEAR(kids[1]->loc.y, 0, 1e-6);
  }
}

// Sizes: faces are sized at whole points and the group scaled in x and y by
// what is left; a negative size is taken as positive.
TEST_F(TrueTypeText, FractionalSizesScaleTheGroup) {
  const FontTables t = read_tables(DEJAVU_SANS);
  const double advance_a = t.advance.at("A") + t.kern.at("A V");
  struct Case {
    const char *size;
    double points;
  };
  for (Case c : {Case{"12", 12}, Case{"12.5", 12.5}, Case{"0.5", 0.5}, Case{"-12", 12}}) {
    SCOPED_TRACE(c.size);
    QBObject *group = text_command({DEJAVU_SANS, "AV", "E", c.size, "3", "0", "0", "4"});
    ASSERT_NE(group, nullptr);
    std::vector<QBObject *> kids = children_of(group);
    ASSERT_EQ(kids.size(), 2u);
    EXPECT_NEAR(kids[1]->loc.x, advance_a / t.units_per_em * c.points, 1e-4);
    Point3 max = {-1e9f, -1e9f, -1e9f}, min = {1e9f, 1e9f, 1e9f};
    qb_object_find_bound(kids[0], &max, &min);
    EXPECT_FLOAT_EQ(min.z, -3);  // depth is not scaled
    EXPECT_NEAR(max.y, 1493.0 / t.units_per_em * c.points, 0.02 * c.points);  // cap height of "A"
  }
}

// The normals of a text at a fractional size follow the scaled glyphs: they
// are what a full recomputation gives, for flat, extruded and bevelled text.
TEST_F(TrueTypeText, NormalsFollowTheScaledGlyphs) {
  for (const char *type : {"S", "E", "B"}) {
    SCOPED_TRACE(type);
    QBObject *group = text_command({DEJAVU_SANS, "Ag", type, "12.5", "3", "20", "45", "4"});
    ASSERT_NE(group, nullptr);
    std::vector<Point3> made;
    auto normals = [](QBObject *top, std::vector<Point3> &out) {
      out.clear();
      for (QBObject *o : children_of(top))
        for (listitem *l = o->geom.surfacelist; l; l = l->next) {
          Surface *s = (Surface *)l->data;
          out.push_back(s->normal);
          for (listitem *c = s->svlist; c; c = c->next) out.push_back(((SVertex *)c->data)->normal);
        }
    };
    normals(group, made);
    ASSERT_GT(made.size(), 100u);
    object_calc_normals_force(group);
    std::vector<Point3> fresh;
    normals(group, fresh);
    ASSERT_EQ(made.size(), fresh.size());
    for (size_t i = 0; i < made.size(); i++) {
      ASSERT_NEAR(made[i].x, fresh[i].x, 1e-5) << i;
      ASSERT_NEAR(made[i].y, fresh[i].y, 1e-5) << i;
      ASSERT_NEAR(made[i].z, fresh[i].z, 1e-5) << i;
    }
  }
}

// Detail is the curve points per curve piece: 0 or below the default step
// 0.2, 0.5 a step of 1, and anything above 64 is taken as 64.
TEST_F(TrueTypeText, DetailSetsTheCurveStep) {
  TestFace face;
  struct Case {
    const char *detail;
    float step;
  };
  for (Case c : {Case{"0", 0.2f}, Case{"-3", 0.2f}, Case{"0.5", 1}, Case{"4", 0.25f}, Case{"64", 1.0f / 64},
                 Case{"1e9", 1.0f / 64}}) {
    SCOPED_TRACE(c.detail);
    QBObject *group = text("O", "S", "12", c.detail);
    ASSERT_NE(group, nullptr);
    FTPolyGlyph want(face.glyph('O'), c.step);
    EXPECT_EQ(children_of(group)[0]->geom.numvert, want.object()->geom.numvert);
  }
}

// The type word's first letter in either case picks the kind; anything
// else is refused.
TEST_F(TrueTypeText, TypeWordsPickTheKind) {
  struct Case {
    const char *type;
    int surface_type;  // of the first surface; -1: nothing made
    bool solid;
  };
  for (Case c : {Case{"bevel", SURFACE_POLYGON, true}, Case{"B", SURFACE_POLYGON, true},
                 Case{"extrude", SURFACE_POLYGON, true}, Case{"solid", SURFACE_POLYGON, false},
                 Case{"Outline", SURFACE_CLOSED_LINE, false}, Case{"x", -1, false}, Case{"", -1, false}}) {
    SCOPED_TRACE(c.type);
    std::string console;
    QBObject *group = nullptr;
    console = console_of([&] { group = text("I", c.type); });
    if (c.surface_type < 0) {
      EXPECT_EQ(group, nullptr);
      EXPECT_NE(console.find(std::string("ttfont: unknown font object type \"") + c.type + "\""),
                std::string::npos)
          << console;
      continue;
    }
    ASSERT_NE(group, nullptr);
    QBObject *kid = children_of(group)[0];
    EXPECT_EQ(surface_get_type((Surface *)kid->geom.surfacelist->data), c.surface_type);
    Point3 max = {-1e9f, -1e9f, -1e9f}, min = {1e9f, 1e9f, 1e9f};
    qb_object_find_bound(kid, &max, &min);
    EXPECT_EQ(min.z < 0, c.solid);
  }
}

// Faults: each leaves the scene and the undo stack as they were, with the
// console line saying why.
TEST_F(TrueTypeText, RefusalsAddNothing) {
  const std::string not_a_font = path("notes.ttf");
  {
    FILE *f = std::fopen(not_a_font.c_str(), "w");
    std::fputs("this is not a font\n", f);
    std::fclose(f);
  }
  struct Case {
    std::vector<std::string> words;
    const char *console;
  };
  const std::vector<Case> cases = {
      {{DEJAVU_SANS, "", "S", "12", "1", "0", "0", "4"}, "ttfont: no text supplied"},
      {{not_a_font, "A", "S", "12", "1", "0", "0", "4"}, "ttfont: font initialization error"},
      {{path("missing.ttf"), "A", "S", "12", "1", "0", "0", "4"}, "ttfont: font initialization error"},
      {{DEJAVU_SANS, "A", "S", "nan", "1", "0", "0", "4"}, "ttfont: failed to set font size"},
      {{DEJAVU_SANS, "A", "S", "inf", "1", "0", "0", "4"}, "ttfont: failed to set font size"},
      {{DEJAVU_SANS, "A", "S", "1e300", "1", "0", "0", "4"}, "ttfont: failed to set font size"},
      {{DEJAVU_SANS, "A", "S", "100000", "1", "0", "0", "4"}, "ttfont: failed to set font size"},
      {{DEJAVU_SANS, "A", "S", "12", "1", "0", "0"}, "usage: ttfont_create_text"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.console);
    const std::string console = console_of([&] { EXPECT_EQ(text_command(c.words), nullptr); });
    EXPECT_NE(console.find(c.console), std::string::npos) << console;
    EXPECT_EQ(undo_count, 0);
  }
}

// Words are UTF-8: "é" is one character, named as such; a space is an empty
// child that still advances the pen; bytes that are not UTF-8 are taken one
// by one.
TEST_F(TrueTypeText, CharactersAreCodePoints) {
  QBObject *group = text("\xC3\xA9");
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->numchildren, 1);
  EXPECT_STREQ(children_of(group)[0]->name, "\xC3\xA9");
  EXPECT_GT(children_of(group)[0]->geom.numvert, 0);

  group = text("A B");
  ASSERT_NE(group, nullptr);
  std::vector<QBObject *> kids = children_of(group);
  ASSERT_EQ(kids.size(), 3u);
  EXPECT_STREQ(kids[1]->name, " ");
  EXPECT_EQ(kids[1]->geom.numvert, 0);
  EXPECT_GT(kids[2]->loc.x, kids[1]->loc.x);

  group = text("A\xE9");  // Latin-1, not UTF-8
  ASSERT_NE(group, nullptr);
  kids = children_of(group);
  ASSERT_EQ(kids.size(), 2u);
  EXPECT_STREQ(kids[1]->name, "\xE9");
  EXPECT_GT(kids[1]->geom.numvert, 0);  // U+00E9 through the Unicode map
}

// One undoable step that adds the selected group; undo takes it away, redo
// brings it back.
TEST_F(TrueTypeText, OneUndoStepAddsTheSelectedGroup) {
  QBObject *group = text("Hi", "B");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->type, OBJECT_TYPE_GROUP);
  EXPECT_EQ(undo_count, 1);
  EXPECT_TRUE(group->flags & OBJECT_SELECTED);
  UNDO();
  EXPECT_EQ(world->numchildren, 0);
  REDO();
  EXPECT_EQ(world->numchildren, 1);
}

// A glyph that cannot be loaded costs only its own character: later
// characters whose glyphs are already made are still placed.
TEST_F(TrueTypeText, AGlyphThatFailsCostsOnlyItsCharacter) {
  class FailingFont : public FTGLPolygonFont {
   public:
    using FTGLPolygonFont::FTGLPolygonFont;
    unsigned bad = 0;

   protected:
    FTGlyph *make_glyph(unsigned index) override {
      if (index == bad) {
        load_glyph(1u << 30);  // fails, as a broken glyph would
        return nullptr;
      }
      return FTGLPolygonFont::make_glyph(index);
    }
  };
  FailingFont font(DEJAVU_SANS);
  ASSERT_TRUE(font.set_char_size(12, kTextResolution));
  font.set_char_map(FT_ENCODING_UNICODE);
  TestFace face;
  font.bad = FT_Get_Char_Index(face.face.face(), 'A');
  ASSERT_TRUE(font.render_text("BAB"));
  EXPECT_NE(font.error(), 0);
  std::vector<QBObject *> kids = children_of(font.group());
  ASSERT_EQ(kids.size(), 2u);
  EXPECT_STREQ(kids[0]->name, "B");
  EXPECT_STREQ(kids[1]->name, "B");
}

// A long layout reports its progress and stops when asked: nothing is left.
TEST_F(TrueTypeText, LongLayoutsReportProgressAndStop) {
  FTGLPolygonFont font(DEJAVU_SANS);
  ASSERT_TRUE(font.set_char_size(12, kTextResolution));
  const std::string text(300, 'o');
  static std::vector<int> reports;
  reports.clear();
  EXPECT_TRUE(font.render_text(text.c_str(), [](int done, int total) {
    reports.push_back(done);
    return total == 300;
  }));
  EXPECT_EQ(reports, (std::vector<int>{64, 128, 192, 256}));
  EXPECT_EQ(font.group()->numchildren, 300);
  EXPECT_FALSE(font.render_text(text.c_str(), [](int done, int) { return done < 128; }));
  EXPECT_EQ(font.group(), nullptr);
}

}  // namespace
