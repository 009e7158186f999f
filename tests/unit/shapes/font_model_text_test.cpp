// Text from a font model: a small model file of character objects, laid
// out by create_text and added by the add_text command.
#include <gtest/gtest.h>

#include <filesystem>

#include "exchange_fixtures.h"
#include "model/feedback.h"
#include "quib/model_file.h"
#include "quib/pref_values.h"
#include "quib/prefs.h"
#include "quib/text.h"
#include "quib/undo.h"
#include "shapes/font_model_text.h"

namespace {

// A flat quad w wide and h tall with its lower left corner at the origin.
QBObject *character(const char *name, float w, float h) {
  QBObject *o = qb_new_object();
  qb_object_set_name(o, name);
  Vertex *v[4] = {new_vertex_set(0, 0, 0), new_vertex_set(w, 0, 0), new_vertex_set(w, h, 0),
                  new_vertex_set(0, h, 0)};
  for (Vertex *p : v) object_add_vertex(o, p);
  Surface *s = new_surface();
  surface_add_quad_refs(s, v[0], v[1], v[2], v[3]);
  object_add_surface(o, s);
  return o;
}

class FontModelText : public ExchangeTest {
 protected:
  char *saved_path = nullptr;
  double saved_offset = 0;
  void SetUp() override {
    ExchangeTest::SetUp();
    clear_all_undos();
    clear_all_redos();
    saved_path = prefs_fontpath;
    prefs_fontpath = nullptr;
    saved_offset = prefs_font_char_offset;
    prefs_font_char_offset = 0.05;
    font_model_cache_clear();
  }
  void TearDown() override {
    font_model_cache_clear();
    qb_pref_free_string(prefs_fontpath);
    prefs_fontpath = saved_path;
    prefs_font_char_offset = saved_offset;
    ExchangeTest::TearDown();
  }
  void use_font(const std::string &file) {
    qb_pref_free_string(prefs_fontpath);
    prefs_fontpath = qb_pref_alloc_string(file.c_str());
  }
  // Saves a font model: "A" 0.6 wide and 1 tall, "B" 0.4 wide and 1.5 tall
  // inside a group, and a one-byte Latin-1 "é" as older models named it.
  std::string save_font(const std::string &name, float a_width = 0.6f) {
    QBObject *top = qb_new_group();
    object_add_child(top, character("A", a_width, 1));
    QBObject *group = qb_new_group();
    object_add_child(top, group);
    object_add_child(group, character("B", 0.4f, 1.5f));
    object_add_child(top, character("\xE9", 0.5f, 1));
    QBObject *empty = qb_new_object();  // a character with nothing in it
    qb_object_set_name(empty, "E");
    object_add_child(top, empty);
    const std::string file = path(name);
    EXPECT_EQ(write_qb_object(file.c_str(), top), 1);
    object_free(top);
    return file;
  }
  std::vector<QBObject *> kids(QBObject *o) {
    std::vector<QBObject *> k;
    for (listitem *l = o->children; l; l = l->next) k.push_back((QBObject *)l->data);
    return k;
  }
  std::string console_of(const std::function<void()> &f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
  }
};

// Characters follow each other by their width and the offset; a space adds
// 0.5; a newline starts again at x 0, lower by the tallest character so far.
TEST_F(FontModelText, CharactersAreLaidOutLeftToRight) {
  use_font(save_font("font.qb"));
  struct Case {
    const char *text;
    std::vector<std::pair<float, float>> at;  // the children's locations
  };
  const std::vector<Case> cases = {
      {"AB", {{0, 0}, {0.65f, 0}}},
      {"A B", {{0, 0}, {1.15f, 0}}},
      {"BA\nA", {{0, 0}, {0.45f, 0}, {0, -1.5f}}},
      {"A\nB\nA", {{0, 0}, {0, -1}, {0, -2.5f}}},
      {"AxB", {{0, 0}, {0.65f, 0}}},  // no "x": skipped without moving the pen
      {"\xC3\xA9" "A", {{0, 0}, {0.55f, 0}}},  // "é" by its one-byte name
      {"AEA", {{0, 0}, {0.65f, 0}, {0.7f, 0}}},  // an empty character is 0 wide
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    QBObject *o = create_text(c.text);
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o->name, c.text);
    EXPECT_EQ(o->type, OBJECT_TYPE_POLY);
    std::vector<QBObject *> k = kids(o);
    ASSERT_EQ(k.size(), c.at.size());
    for (size_t i = 0; i < k.size(); i++) {
      EXPECT_NEAR(k[i]->loc.x, c.at[i].first, 1e-5) << i;
      EXPECT_NEAR(k[i]->loc.y, c.at[i].second, 1e-5) << i;
    }
    object_free(o);
  }
  const std::string console = console_of([&] { object_free(create_text("x")); });
  EXPECT_NE(console.find("no font char for x"), std::string::npos) << console;
  EXPECT_NE(console.find("no chars created"), std::string::npos) << console;
}

// The model is read once and kept while the preference names the same
// file; another name reads the new file.
TEST_F(FontModelText, TheFontModelIsReadOncePerFileName) {
  const std::string first = save_font("first.qb", 0.6f);
  const std::string second = save_font("second.qb", 1.0f);
  use_font(first);
  std::string console = console_of([&] { object_free(create_text("A")); });
  EXPECT_NE(console.find("Loading font file '" + first + "'"), std::string::npos) << console;
  std::filesystem::remove(first);
  console = console_of([&] {
    QBObject *o = create_text("AA");
    ASSERT_NE(o, nullptr);
    EXPECT_NEAR(kids(o)[1]->loc.x, 0.65f, 1e-5);
    object_free(o);
  });
  EXPECT_EQ(console.find("Loading"), std::string::npos) << console;
  use_font(second);
  console = console_of([&] {
    QBObject *o = create_text("AA");
    ASSERT_NE(o, nullptr);
    EXPECT_NEAR(kids(o)[1]->loc.x, 1.05f, 1e-5);
    object_free(o);
  });
  EXPECT_NE(console.find("Loading font file"), std::string::npos) << console;
}

// The commands add the text as one undo step "add text"; no font model or
// nothing placed records nothing.
TEST_F(FontModelText, CommandsAddOneUndoStep) {
  use_font(path("missing.qb"));
  std::string console = console_of([&] { EXPECT_EQ(run_command(std::vector<std::string>{"create_text", "AB"}), ""); });
  EXPECT_NE(console.find("no font loaded\ncreate_text: no font loaded\n"), std::string::npos) << console;
  EXPECT_EQ(undo_count, 0);
  EXPECT_EQ(world->numchildren, 0);

  use_font(save_font("font.qb"));
  EXPECT_EQ(run_command(std::vector<std::string>{"add_text", ""}), "");
  EXPECT_EQ(undo_count, 0);
  for (const char *command : {"add_text", "create_text"}) {
    EXPECT_EQ(run_command(std::vector<std::string>{command, "AB"}), "");
  }
  EXPECT_EQ(undo_count, 2);
  EXPECT_EQ(world->numchildren, 2);
  UNDO();
  EXPECT_EQ(world->numchildren, 1);
}

}  // namespace
