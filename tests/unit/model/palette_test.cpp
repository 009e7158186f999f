// The palette: start colours, growth, lookups, removal, index checks, the
// palette commands and the calls to the interface's palette procedures.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "model/feedback.h"
#include "model/palette.h"
#include "quib/command.h"
#include "quib/entity.h"
#include "quib/hierarchy.h"
#include "quib/object.h"
#include "quib/palette.h"
#include "quib/vertex.h"

namespace {

// Checks the palette functions and commands against a recorder put in place of the model's call_ui
// hook. Each test starts with a fresh palette of fifteen colours and an empty record, so the calls
// found in ui_calls come from the test itself. Most tests change or query entries by index or
// template and then compare the entries, the returned index and the recorded button calls. The
// last test builds a small object tree to check which materials are marked as in use.
struct UiCall {
  std::string proc;
  std::vector<std::string> words;
};

// Lives outside the fixture because the hook is a plain function pointer with no argument to carry
// the test's own data. It has to be cleared between tests.
std::vector<UiCall> ui_calls;

// Copies the words into strings, so the record stays readable after the caller's array has gone.
void record_call(const char *proc, const char *const *words, int count) {
  ui_calls.push_back({proc, std::vector<std::string>(words, words + count)});
}

class PaletteTest : public ::testing::Test {
 protected:
  // The order matters: the recorder is installed before the palette is created, so that the
  // fifteen button calls reach it and not the real interface, and the record is cleared afterwards
  // so that they are not counted in the test.
  void SetUp() override {
    init_classes();
    saved_call_ui = model_feedback.call_ui;
    model_feedback.call_ui = record_call;
    create_palette();
    ui_calls.clear();
  }
  // model_feedback is global, so the former hook must come back or later tests would write into
  // this file's record.
  void TearDown() override { model_feedback.call_ui = saved_call_ui; }

  // Takes every entry out, leaving an empty palette.
  static void empty_palette() {
    // Works from the end, where a removal shifts no other entry. The count falls by one each
    // round, which ends the loop.
    while (qb_get_num_palette() > 0)
      qb_palette_remove_material(qb_palette_get_material(qb_get_num_palette() - 1));
    ui_calls.clear();
  }

  static int append_rgb(long packed) { return qb_palette_append_material(qb_new_material_rgb(packed)); }

  // Takes the words by value because the command receives writable char pointers into them; the
  // strings must live until it returns. A missing result is turned into an empty string so that
  // tests can compare it directly.
  static std::string run(std::vector<std::string> words) {
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(&w[0]);
    do_command((int)argv.size(), argv.data());
    const char *r = command_result_get();
    return r ? r : "";
  }

  void (*saved_call_ui)(const char *, const char *const *, int) = nullptr;
};

TEST_F(PaletteTest, StartPaletteHasFifteenNamedColoursWithButtons) {
  const long colours[15] = {0x000000, 0xffffff, 0xa04040, 0xff0000, 0xff7700,
                            0xffff00, 0x00ff00, 0x458674, 0xa0c0e0, 0x0000ff,
                            0x82004b, 0xee80ee, 0x444444, 0x888888, 0xcccccc};
  // Created again because SetUp cleared the recorded calls. It must replace the existing entries:
  // adding to them would give 30 instead of 15.
  create_palette();
  ASSERT_EQ(qb_get_num_palette(), 15);
  ASSERT_EQ(ui_calls.size(), 15u);
  for (int i = 0; i < 15; i++) {
    EXPECT_EQ(index_to_rgb(i), colours[i]) << i;
    EXPECT_STREQ(qb_material_get_name_index(i), ("quibmat" + std::to_string(i)).c_str());
    EXPECT_EQ(ui_calls[i].proc, "add_palette_button");
    // A hash sign, six hex digits and the closing zero fill the eight bytes exactly. The padding
    // matters for dark colours, as 0x0000ff must give #0000ff.
    char text[8];
    std::snprintf(text, sizeof text, "#%06lx", colours[i]);
    EXPECT_EQ(ui_calls[i].words, (std::vector<std::string>{text, std::to_string(i)}));
  }
  EXPECT_STREQ(index_to_string(10), "#82004b");
}

TEST_F(PaletteTest, GrowsInStepsOfTwentyKeepingEntries) {
  // Fill to capacity, then one more entry must grow the array by 20.
  while (qb_get_num_palette() < palette_capacity()) append_rgb(0x123456);
  int full = palette_capacity();
  EXPECT_EQ(full % 20, 0);
  // The pointers are kept to show that growth enlarges the array of entries while the materials
  // stay at their addresses. With a capacity of 20 the extra material gets index 20 and the
  // capacity becomes 40.
  QBMaterial *first = qb_palette_get_material(0);
  QBMaterial *last = qb_palette_get_material(full - 1);
  QBMaterial *extra = qb_new_material_rgb(0x654321);
  EXPECT_EQ(qb_palette_append_material(extra), full);
  EXPECT_EQ(palette_capacity(), full + 20);
  EXPECT_EQ(qb_palette_get_material(0), first);
  EXPECT_EQ(qb_palette_get_material(full - 1), last);
  EXPECT_EQ(qb_palette_get_material(full), extra);
  EXPECT_EQ(qb_material_to_palette_index(extra), full);
  ASSERT_FALSE(ui_calls.empty());
  EXPECT_EQ(ui_calls.back().words, (std::vector<std::string>{"#654321", std::to_string(full)}));
}

TEST_F(PaletteTest, TwentyFirstMaterialOfAnEmptyPalette) {
  empty_palette();
  int capacity = palette_capacity();
  // One entry more than fits, so the array grows exactly once. Colour and index are the same
  // number, which makes an entry lost or misplaced by the growth show up in the loop below.
  for (int i = 0; i < capacity + 1; i++) EXPECT_EQ(append_rgb(i), i);
  EXPECT_EQ(qb_get_num_palette(), capacity + 1);
  EXPECT_EQ(palette_capacity(), capacity + 20);
  for (int i = 0; i < capacity + 1; i++) EXPECT_EQ(index_to_rgb(i), i);
}

TEST_F(PaletteTest, SearchByTemplateReusesOrAppends) {
  material_template_t t;
  QBMaterial *red = qb_palette_get_material(3);
  qb_material_get_template(red, &t);
  EXPECT_EQ(qb_palette_find_material(&t), 3);
  EXPECT_EQ(qb_palette_get_new_material_index(&t), 3);
  EXPECT_EQ(qb_get_num_palette(), 15);
  EXPECT_TRUE(ui_calls.empty());

  // One differing value is enough to make the template a new material, although its colour still
  // equals that of entry 3. It is appended as 15, and asking again finds that entry.
  t.shininess = 5;
  EXPECT_EQ(qb_palette_find_material(&t), -1);
  EXPECT_EQ(qb_palette_get_new_material_index(&t), 15);
  EXPECT_EQ(qb_palette_get_material(15)->shininess, 5.0f);
  EXPECT_EQ(ui_calls.size(), 1u);
  EXPECT_EQ(qb_palette_get_new_material_index(&t), 15);
}

TEST_F(PaletteTest, NamedSearchAppendsWhenTheFirstEqualEntryHasAnotherName) {
  material_template_t t;
  qb_material_get_template(qb_palette_get_material(3), &t);
  qb_palette_set_material_name(3, "a");
  QBMaterial *later = qb_new_material_from_template(&t);
  qb_material_set_name(later, "b");
  int later_index = qb_palette_append_material(later);

  // Entries 3 and 15 have equal values, named a and b. The search by values stops at entry 3, sees
  // the wrong name and appends entry 16, although 15 would match in both. The name a is found at 3
  // without a new entry.
  int index = qb_palette_get_new_material_index2(&t, "b");
  EXPECT_NE(index, later_index);
  EXPECT_EQ(index, later_index + 1);
  EXPECT_STREQ(qb_material_get_name_index(index), "b");
  EXPECT_EQ(qb_palette_get_new_material_index2(&t, "a"), 3);
}

TEST_F(PaletteTest, FindByNameComparesTheName) {
  qb_palette_set_material_name(7, "glass");
  EXPECT_EQ(qb_palette_find_material_by_name("glass"), 7);
  EXPECT_EQ(qb_palette_find_material_by_name("quibmat2"), 2);
  // This is the common beginning of the default names, so a match by prefix would wrongly find an
  // entry.
  EXPECT_EQ(qb_palette_find_material_by_name("quibmat"), -1);
  EXPECT_EQ(qb_palette_find_material_by_name("nothing"), -1);
  EXPECT_EQ(qb_palette_find_material_by_name(nullptr), -1);
  empty_palette();
  EXPECT_EQ(qb_palette_find_material_by_name("glass"), -1);
}

TEST_F(PaletteTest, RgbToIndexMatchesExactlyOrAppends) {
  EXPECT_EQ(rgb_to_index(0xa04040), 2);
  // One step of blue away from entry 2 is already another colour, so no nearest match is taken.
  // The second request for it finds entry 15, which is why a single button call is recorded.
  EXPECT_EQ(rgb_to_index(0xa04041), 15);
  EXPECT_EQ(index_to_rgb(15), 0xa04041);
  EXPECT_EQ(rgb_to_index(0xa04041), 15);
  ASSERT_EQ(ui_calls.size(), 1u);
  EXPECT_EQ(ui_calls[0].words[0], "#a04041");
}

TEST_F(PaletteTest, RemovingShiftsEntriesAndDropsTheLastButton) {
  empty_palette();
  std::vector<QBMaterial *> m;
  for (int i = 0; i < 5; i++) {
    m.push_back(qb_new_material_rgb(0x10 * i));
    qb_palette_append_material(m.back());
  }
  ui_calls.clear();
  EXPECT_EQ(qb_palette_remove_material(m[2]), 1);
  EXPECT_EQ(qb_get_num_palette(), 4);
  // Entries behind the gap move down by one, so an index stored elsewhere may now name another
  // material: m[3] answers at 2 and m[4] at 3.
  EXPECT_EQ(qb_palette_get_material(2), m[3]);
  EXPECT_EQ(qb_palette_get_material(3), m[4]);
  EXPECT_EQ(qb_material_to_palette_index(m[2]), -1);
  ASSERT_EQ(ui_calls.size(), 1u);
  EXPECT_EQ(ui_calls[0].proc, "remove_palette_button");
  // Buttons are numbered by position, so the one taken away is the last, 4, and not the one at the
  // removed index 2.
  EXPECT_EQ(ui_calls[0].words, std::vector<std::string>{"4"});
  // The removed material is still alive; removing it again does nothing.
  EXPECT_TRUE(qb_entity_exists(m[2]));
  EXPECT_EQ(qb_palette_remove_material(m[2]), 0);
  EXPECT_EQ(ui_calls.size(), 1u);
}

// Indices of surfaces come from files and outlive removed entries: every
// lookup by index answers for a missing entry with a new material's values.
TEST_F(PaletteTest, LookupsByIndexCheckTheIndex) {
  QBMaterial *m = qb_palette_get_material(14);
  qb_palette_remove_material(m);  // index 14 was valid a moment ago
  // Covers both ends of the int range, the index just vacated and the one after it.
  for (int index : {-1, -1000, INT_MIN, 14, 15, 1000, INT_MAX}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(index_to_rgb(index), 0xffffff);
    EXPECT_EQ(qb_material_index_to_rgb(index), 0xffffff);
    EXPECT_STREQ(index_to_string(index), "#ffffff");
    // White in this format is the top bit plus three fields of five bits: 0x8000 + 0x7c00 + 0x3e0
    // + 0x1f = 0xffff.
    EXPECT_EQ(qb_material_index_to_stl_rgb(index), 0xffff);
    // Set to 0 so that a lookup which leaves the outputs alone cannot pass for white.
    float r = 0, g = 0, b = 0;
    index_to_3f(index, &r, &g, &b);
    EXPECT_EQ(r, 1.0f);
    EXPECT_EQ(g, 1.0f);
    EXPECT_EQ(b, 1.0f);
    EXPECT_EQ(qb_palette_get_mat_index(index), 0);
    // The lookups that return a pointer give null for a missing entry, so their callers must
    // check, unlike those of the colour lookups above.
    EXPECT_EQ(qb_palette_get_material(index), nullptr);
    EXPECT_EQ(qb_material_get_name_index(index), nullptr);
    EXPECT_EQ(qb_palette_set_material_name(index, "x"), 0);
  }
  qb_palette_append_material(m);
}

TEST_F(PaletteTest, EntryConversions) {
  EXPECT_EQ(qb_material_index_to_stl_rgb(1), 0xffff);  // white
  EXPECT_EQ(qb_material_index_to_stl_rgb(0), 0x8000);  // black
  // Red occupies bits 10 to 14, so full red is 0x8000 + 0x7c00 = 0xfc00.
  EXPECT_EQ(qb_material_index_to_stl_rgb(3), 0x8000 | (31 << 10));
  float r, g, b;
  index_to_3f(4, &r, &g, &b);
  EXPECT_EQ(r, 1.0f);
  // Uses a float factor instead of a division by 255, because an exact comparison fails if the
  // rounding differs in the last bit.
  EXPECT_EQ(g, 0x77 * 0.003921569f);
  EXPECT_EQ(b, 0.0f);
  // A material's index field is a separate number from its position, so entry 5 can answer 42.
  qb_palette_get_material(5)->index = 42;
  EXPECT_EQ(qb_palette_get_mat_index(5), 42);
}

TEST_F(PaletteTest, BadEntryMessageOnTheConsole) {
  // Capturing has to begin before the call, as the message is printed during it. Entry 15 is the
  // first one past the end.
  testing::internal::CaptureStdout();
  EXPECT_EQ(qb_palette_get_material(15), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "qb_palette_get_material failed: entry 15 is bigger than palette size (15)\n");
}

TEST_F(PaletteTest, EditCommandSendsTheValuesToTheEditor) {
  QBMaterial *m = qb_palette_get_material(2);
  // One component in each group gets a value of its own, so swapped groups or components would
  // show up in the words. The others keep their defaults. The diffuse words come from 0xa0, 160 /
  // 255 = 0.627451, and 0x40, 64 / 255 = 0.250980.
  m->ambient[0] = 0.1f;
  m->emissive[1] = 0.3f;
  m->specular[2] = 0.6f;
  m->shininess = 12.5f;
  m->transparency = 0.25f;
  EXPECT_EQ(run({"edit_palette_entry", "2"}), "");
  ASSERT_EQ(ui_calls.size(), 1u);
  EXPECT_EQ(ui_calls[0].proc, "edit_colour_ui");
  std::vector<std::string> want = {"2",
                                   "0.627451", "0.250980", "0.250980",   // diffuse 0xa04040
                                   "0.100000", "0.200000", "0.200000",   // ambient
                                   "0.000000", "0.300000", "0.000000",   // emissive
                                   "0.200000", "0.200000", "0.600000",   // specular
                                   "12.500000", "0.250000"};
  EXPECT_EQ(ui_calls[0].words, want);
}

TEST_F(PaletteTest, SetCommandStoresFourteenValuesWithoutCallingTheInterface) {
  EXPECT_EQ(run({"set_palette_entry", "6", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7",
                 "0.8", "0.9", "0.25", "0.35", "0.45", "64", "0.5"}),
            "");
  // The fourteen values are four groups of three, diffuse, ambient, emissive and specular,
  // followed by shininess and transparency. That is the order in which the edit command sends
  // them. The eighth value, 0.8, is thus the middle one of emissive.
  QBMaterial *m = qb_palette_get_material(6);
  EXPECT_EQ(m->diffuse[2], 0.3f);
  EXPECT_EQ(m->ambient[0], 0.4f);
  EXPECT_EQ(m->emissive[1], 0.8f);
  EXPECT_EQ(m->specular[2], 0.45f);
  EXPECT_EQ(m->shininess, 64.0f);
  EXPECT_EQ(m->transparency, 0.5f);
  EXPECT_TRUE(ui_calls.empty());
}

TEST_F(PaletteTest, NewEntryCommandAppendsACopy) {
  QBMaterial *m = qb_palette_get_material(9);
  m->specular[0] = 0.75f;
  run({"new_palette_entry", "9"});
  ASSERT_EQ(qb_get_num_palette(), 16);
  QBMaterial *copy = qb_palette_get_material(15);
  EXPECT_NE(copy, m);
  EXPECT_EQ(copy->specular[0], 0.75f);
  // The copy keeps the name of its source although it sits at 15, so a name does not identify a
  // single entry.
  EXPECT_STREQ(copy->name, "quibmat9");
  ASSERT_EQ(ui_calls.size(), 1u);
  EXPECT_EQ(ui_calls[0].proc, "add_palette_button");
  EXPECT_EQ(ui_calls[0].words, (std::vector<std::string>{"#0000ff", "15"}));
}

TEST_F(PaletteTest, CommandsIgnoreEntriesOutsideThePalette) {
  // One below the range, the first index past it, and one far outside.
  for (const char *entry : {"-1", "15", "99999"}) {
    SCOPED_TRACE(entry);
    EXPECT_EQ(run({"edit_palette_entry", entry}), "");
    EXPECT_EQ(run({"new_palette_entry", entry}), "");
    EXPECT_EQ(run({"set_palette_entry", entry, "0", "0", "0", "0", "0", "0", "0", "0", "0", "0",
                   "0", "0", "0", "0"}),
              "");
    EXPECT_EQ(run({"palette_get_material", entry}), "");
  }
  EXPECT_EQ(qb_get_num_palette(), 15);
  EXPECT_TRUE(ui_calls.empty());
}

TEST_F(PaletteTest, GetMaterialCommandGivesALiveHandle) {
  std::string handle = run({"palette_get_material", "4"});
  // The handle is the material's address written as a decimal number, which is converted back
  // below.
  EXPECT_EQ(handle, std::to_string((intptr_t)qb_palette_get_material(4)));
  EXPECT_TRUE(qb_handle_is_live((void *)(intptr_t)std::stoll(handle)));
}

}  // namespace

namespace {

Surface *surface_with(QBObject *object, int col) {
  Surface *s = new_surface();
  // Colour indices are stored in 16 bits, so 65535 is the largest that fits and a negative
  // argument would wrap to a large index.
  s->col = (unsigned short)col;
  object_add_surface(object, s);
  return s;
}

// Marks what the object tree uses, each material once, and skips indices
// that name no entry (from a file, or left by a removed entry).
TEST_F(PaletteTest, ActiveFlagsMarkMaterialsUsedByTheTree) {
  qb_palette_get_material(9)->active = 1;  // stale mark from an earlier call
  QBObject *parent = qb_new_object();
  QBObject *child = qb_new_object();
  object_add_child(parent, child);
  for (int col : {2, 2, 5, 2, 999}) surface_with(parent, col);
  for (int col : {5, 7, 65535}) surface_with(child, col);

  // The parent's surfaces use entries 2 and 5, the child's 5 and 7, while 999 and 65535 name none.
  // That leaves 2, 5 and 7, so the result is 3 although eight surfaces were visited.
  EXPECT_EQ(qb_palette_set_active_flags(parent), 3);
  for (int i = 0; i < qb_get_num_palette(); i++)
    EXPECT_EQ(qb_material_get_active_flag(qb_palette_get_material(i)), i == 2 || i == 5 || i == 7)
        << i;
  // Starting at the child leaves out the parent's surfaces, so 5 and 7 count and the mark on 2
  // from the previous call must be gone.
  EXPECT_EQ(qb_palette_set_active_flags(child), 2);
  EXPECT_EQ(qb_palette_get_material(2)->active, 0);
  object_free(parent);
}

}  // namespace
