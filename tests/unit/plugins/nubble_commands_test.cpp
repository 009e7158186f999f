// The nubble tool's front end: reading the 19 words of wynnubble_go, the
// corrections of crossed limits, the option text, the settings block, and
// the realtime preview with its grab, release and commit.
#include <algorithm>

#include "nubble_commands.h"
#include "nubble_fixtures.h"
#include "nubble_settings.h"
#include "quib/undo.h"

namespace {

// Tests go through the same argument lists the commands get. read stops after parsing, go runs the
// whole command, and sync ends or starts realtime. The preview is remembered between commands, as
// the tool itself does, so tests that make one depend on the order of their calls.
class NubbleCommands : public NubbleTest {
 protected:
  void TearDown() override {
    // The remembered preview outlives a test, so it is forgotten before the base class takes the
    // scene down; otherwise the next test could meet a stale pointer.
    wynnubble_forget_preview();
    NubbleTest::TearDown();
  }
  // The words are taken by value: the argument list points to writable characters, and this copy
  // stays alive until the call is over.
  static bool read(NubbleWords w, NubbleRequest *r, std::string *error) {
    std::vector<char *> a = w.argv();
    return wynnubble_read_request((int)a.size(), a.data(), r, error);
  }
  // Runs the complete command and discards its console text; effects are read from the scene, the
  // recorded scripts and the dialogs.
  static void go(NubbleWords w) {
    std::vector<char *> a = w.argv();
    testing::internal::CaptureStdout();
    wynnubble_go((int)a.size(), a.data());
    testing::internal::GetCapturedStdout();
  }
  static void sync(const char *word) {
    std::string name = "wynnubble_sync_realtime", w = word;
    // The command takes writable char pointers, so they point into local strings and not into
    // literals.
    char *a[] = {&name[0], &w[0]};
    wynnubble_sync_realtime(2, a);
  }
  static std::vector<std::string> &scripts() { return nubble_record().scripts; }
  std::vector<QBObject *> children() {
    std::vector<QBObject *> c;
    for (listitem *l = world->children; l; l = l->next) c.push_back((QBObject *)l->data);
    return c;
  }
  // The object a run just added (undoable results go first in the world,
  // plain ones last).
  QBObject *added(const std::vector<QBObject *> &before) {
    // Compares with the children noted before the run, because the position of the new object
    // depends on whether the run was undoable.
    for (QBObject *o : children())
      if (std::find(before.begin(), before.end(), o) == before.end()) return o;
    return nullptr;
  }
  QBObject *floor_selected() {
    QBObject *f = add_faces("floor", {square(2), square(2, 0, 3)});
    select_faces({f});
    return f;
  }
};

// A flag is off for the exact word "0" only. Even "00" and " 0" turn it on, so the word is
// compared as text and not read as a number.
TEST_F(NubbleCommands, OnlyZeroTurnsAFlagOff) {
  const struct {
    const char *word;
    bool on;
  } cases[] = {{"0", false}, {"00", true}, {"no", true}, {"", true}, {"1", true}, {" 0", true}, {"off", true}};
  for (const auto &c : cases) {
    NubbleRequest r;
    std::string error;
    // Words 1, 3 and 9 are the preview, bevel and nubbling flags; setting them together checks
    // that the three follow one rule.
    ASSERT_TRUE(read(NubbleWords().set(1, c.word).set(3, c.word).set(9, c.word), &r, &error)) << error;
    EXPECT_EQ(r.preview, c.on) << "'" << c.word << "'";
    EXPECT_EQ(r.settings.bevel_on, c.on);
    EXPECT_EQ(r.settings.nubbling_on, c.on);
  }
}

TEST_F(NubbleCommands, NumbersBecomeFractionsAndFrequencyFlags) {
  NubbleRequest r;
  std::string error;
  // Leading blanks and text after the number are accepted, so " 99.9 percent" reads as 99.9.
  ASSERT_TRUE(read(NubbleWords().set(4, "100").set(10, " 99.9 percent").set(17, "45").set(18, "-1"), &r, &error));
  const wynnubble_settings &s = r.settings;
  EXPECT_FALSE(s.random_bevel);  // 100 %: every surface
  // Anything below 100 percent makes the choice random, here 0.999; at 100 no draw is needed.
  EXPECT_TRUE(s.random_nubbling);
  EXPECT_FLOAT_EQ(s.bevel_frequency, 1);
  EXPECT_FLOAT_EQ(s.nubble_frequency, 0.999f);
  EXPECT_FLOAT_EQ(s.bevel_min_height, 0.7f);
  EXPECT_FLOAT_EQ(s.bevel_min_indent, 0.01f);
  EXPECT_FLOAT_EQ(s.nubble_max_size, 0.45f);
  EXPECT_EQ(s.min_nubbles, 1);
  EXPECT_EQ(s.max_nubbles, 4);
  EXPECT_EQ(s.rotation_step, 45);
  // The seed is unsigned, so -1 wraps round to the largest 32 bit value.
  EXPECT_EQ(s.random_seed, 4294967295u);
  EXPECT_EQ(s.minimum_width, 0.0005f);
  EXPECT_FLOAT_EQ(s.divided_bevel_frequency, 0.9f);
  EXPECT_TRUE(r.corrections.empty());
}

TEST_F(NubbleCommands, UnreadableWordsNameThemselves) {
  const struct {
    int word;
    const char *text;
    // The message quotes the unread part of the word in brackets, which is why an empty word shows
    // as ().
    const char *message;
  } cases[] = {
      {4, "x", "Error parsing random bevel percent (x)"},
      {5, "", "Error parsing bevel height minimum percent ()"},
      {6, "inf", "Error parsing bevel height maximum percent (inf)"},
      {7, "nan", "Error parsing bevel minimum indent percent (nan)"},
      {8, "1e99", "Error parsing bevel maximum indent percent (1e99)"},
      {10, "abc", "Error parsing random nubble percent (abc)"},
      {11, "-1", "Error parsing minimum nubbles per surface (-1)"},
      {12, "70000", "Error parsing maximum nubbles per surface (70000)"},
      {13, "-", "Error parsing minimum nubble height percent (-)"},
      {14, "?", "Error parsing maximum nubble height percent (?)"},
      {15, "q", "Error parsing minimum nubble size percent (q)"},
      {16, "q", "Error parsing maximum nubble size percent (q)"},
      {17, "ninety", "Error parsing nubble rotation increment degrees (ninety)"},
      {18, "seed", "Error parsing random seed (seed)"},
      {18, "99999999999", "Error parsing random seed (99999999999)"},
      {19, "1|0|1|0|0|abc", "Error parsing divided bevel frequency (abc)"},
      {19, "1|0|1|0|0xabc", "Error parsing divided bevel frequency (xabc)"},
  };
  // Each case spoils a single word of an otherwise good list, so the message can only come from
  // that word.
  for (const auto &c : cases) {
    NubbleRequest r;
    std::string error;
    EXPECT_FALSE(read(NubbleWords().set(c.word, c.text), &r, &error)) << c.word;
    EXPECT_EQ(error, c.message);
  }
  NubbleWords short_words;
  // One word short: the count is checked and reported on its own, without naming a word.
  short_words.words.pop_back();
  NubbleRequest r;
  std::string error;
  EXPECT_FALSE(read(short_words, &r, &error));
  EXPECT_EQ(error, "Insufficient parameters passed to nubble plugin");
}

TEST_F(NubbleCommands, CrossedLimitsAreCorrectedWithALineEach) {
  NubbleRequest r;
  std::string error;
  // Minimum 50 over maximum 40, and 5 over 3. The request is still accepted: the minimum is
  // lowered to the maximum, giving 0.4 and 3.
  ASSERT_TRUE(read(NubbleWords().set(13, "50").set(14, "40").set(11, "5").set(12, "3"), &r, &error));
  EXPECT_FLOAT_EQ(r.settings.nubble_min_height, 0.4f);
  EXPECT_FLOAT_EQ(r.settings.nubble_max_height, 0.4f);
  EXPECT_EQ(r.settings.min_nubbles, 3);
  EXPECT_EQ(r.settings.max_nubbles, 3);
  // The height line comes before the count line, although the counts are earlier among the words.
  EXPECT_EQ(r.corrections,
            (std::vector<std::string>{
                "nubble : minimum nubble height must be less than or equal to maximum nubble height.\n",
                "nubble : minimum number of nubbles per surface must be less than or equal to maximum number of "
                "nubbles per surface.\n"}));
}

TEST_F(NubbleCommands, OptionText) {
  // The flags sit at characters 0, 2, 4, 6 and 8, in the order of the fields here, and what stands
  // between them does not matter. The percentage starts at character 9, after an optional bar: "x
  // x x x x50" has five flags on and 50 percent.
  const struct {
    const char *text;
    bool block, custom, builtin, separate, fit;
    float divided;
  } cases[] = {
      {"00000000", true, false, true, false, false, 0.9f},  // eight or fewer: defaults
      {"0", true, false, true, false, false, 0.9f},
      {"1|1|1|1|1", true, true, true, true, true, 0}, // a tail that is not there

      {"0|1|0|1|1|25", false, true, false, true, true, 0.25f},
      {"1|0|1|0|0|100", true, false, true, false, false, 1.0f},
      {"x x x x x50", true, true, true, true, true, 0.5f},
  };
  for (const auto &c : cases) {
    // Adds the option text to failure messages, also for the checks that print no text of their
    // own.
    SCOPED_TRACE(c.text);
    NubbleRequest r;
    std::string error;
    // A divided value of 0 marks the case that must fail: nine characters are long enough for the
    // five flags but leave nothing to read as a number.
    if (c.divided == 0) {
      EXPECT_FALSE(read(NubbleWords().set(19, c.text), &r, &error));
      EXPECT_EQ(error, "Error parsing divided bevel frequency ()");
      continue;
    }
    ASSERT_TRUE(read(NubbleWords().set(19, c.text), &r, &error)) << error;
    EXPECT_EQ(r.write_block, c.block);
    EXPECT_EQ(r.settings.use_custom_shapes, c.custom);
    EXPECT_EQ(r.settings.use_builtin_shapes, c.builtin);
    EXPECT_EQ(r.settings.separate_objects, c.separate);
    EXPECT_EQ(r.settings.fit_custom_shapes, c.fit);
    EXPECT_FLOAT_EQ(r.settings.divided_bevel_frequency, c.divided);
  }
}

TEST_F(NubbleCommands, CommittedRunWritesTheSettingsBlock) {
  QBObject *floor = floor_selected();
  std::vector<QBObject *> before = children();
  // Bevelling is switched on with "yes" to show that the block repeats the word as given, while
  // nubbling keeps its "1".
  go(NubbleWords().set(3, "yes").set(18, "77").set(19, "1|0|1|0|0|90"));
  EXPECT_EQ(undo_count, 1);
  QBObject *result = added(before);
  ASSERT_NE(result, nullptr);
  ASSERT_STREQ(result->name, "nubble");
  // Frequencies, heights and sizes appear as the percentages that were passed in, but the divided
  // bevel as a fraction, 90 becoming 0.9. There is no line break after the last line.
  EXPECT_STREQ(result->data,
               "// Nubble settings (1.0)\n// Beveling on: yes\n// Bevel frequency: 80\n// Bevel min height: 70\n"
               "// Bevel max height: 100\n// Bevel min indent: 1\n// Bevel max indent: 10\n// Nubbling on: 1\n"
               "// Nubble frequency: 80\n// Min nubbles per surface: 1\n// Max nubbles per surface: 4\n"
               "// Nubble min height: 20\n// Nubble max height: 100\n// Nubble min size: 10\n"
               "// Nubble max size: 45\n// Nubble rotation increment: 90\n// Random seed: 77\n"
               "// Divided bevel: 0.9");
  // Without the block, and without an undo step: no data. (A committed
  // result is selected afterwards: the floor is selected again.)
  select_faces({floor});
  before = children();
  // The leading 0 of the option text turns the block off; the run itself is still undoable.
  go(NubbleWords().set(19, "0|0|1|0|0|90"));
  EXPECT_EQ(added(before)->data, nullptr);
  select_faces({floor});
  before = children();
  // Word 2 set to 1 asks for a run without an undo step. Such a run gets no block, and the count
  // stays at the 2 steps of the runs before.
  go(NubbleWords().set(2, "1"));
  EXPECT_EQ(added(before)->data, nullptr);
  EXPECT_EQ(undo_count, 2);
}

TEST_F(NubbleCommands, AnUnreadableWordChangesNothing) {
  floor_selected();
  // A preview has to exist first, since a realtime run normally replaces it and a failed one must
  // not.
  go(NubbleWords().set(1, "1").set(2, "1"));
  QBObject *preview = wynnubble_preview_object();
  ASSERT_NE(preview, nullptr);
  const SceneSnapshot before = take_scene_snapshot();
  go(NubbleWords().set(1, "1").set(2, "1").set(11, "-1"));
  EXPECT_EQ(dialogs(), std::vector<std::string>{"Error parsing minimum nubbles per surface (-1)"});
  // The words are checked before the old preview is removed, so neither the scene nor the
  // remembered object may change.
  EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "");
  EXPECT_EQ(wynnubble_preview_object(), preview);
}

TEST_F(NubbleCommands, RealtimeRunsReplaceOnePreviewUntilReleased) {
  floor_selected();
  const int before = world->numchildren;
  go(NubbleWords().set(1, "1").set(2, "1"));
  // The second run differs by its seed only and takes the place of the first preview, so the world
  // grows by one object and not two.
  go(NubbleWords().set(1, "1").set(2, "1").set(18, "5"));
  EXPECT_EQ(world->numchildren, before + 1);
  EXPECT_EQ(undo_count, 0);
  QBObject *preview = wynnubble_preview_object();
  ASSERT_NE(preview, nullptr);
  // Previews are added without undo, and such objects go last in the world.
  EXPECT_EQ(children().back(), preview);
  // The default option text asks for the block, yet a preview does not carry it.
  EXPECT_EQ(preview->data, nullptr);
  // Ending realtime deletes the preview and releases the window's grab.
  sync("0");
  EXPECT_EQ(world->numchildren, before);
  EXPECT_EQ(wynnubble_preview_object(), nullptr);
  EXPECT_EQ(scripts().back(), "catch {grab release .wynnubble}");
}

TEST_F(NubbleCommands, CommitInRealtimeIsOneStepAndEndsThePreview) {
  floor_selected();
  const int before = world->numchildren;
  const std::vector<QBObject *> scene = children();
  go(NubbleWords().set(1, "1").set(2, "1"));
  // Drops what the preview run recorded, so that the list checked below holds the commit's scripts
  // alone.
  scripts().clear();
  // Realtime is still on, but word 2 is 0: this is the commit. The preview goes and one undoable
  // result takes its place.
  go(NubbleWords().set(1, "1").set(2, "0"));
  EXPECT_EQ(world->numchildren, before + 1);
  EXPECT_EQ(undo_count, 1);
  EXPECT_EQ(wynnubble_preview_object(), nullptr);
  EXPECT_EQ(scripts(), std::vector<std::string>{"catch {grab release .wynnubble}"});
  ASSERT_NE(added(scene)->data, nullptr);
  UNDO();
  EXPECT_EQ(world->numchildren, before);
  // Ending realtime afterwards deletes nothing.
  sync("0");
  EXPECT_EQ(world->numchildren, before);
  // Redo must still work after realtime has ended, bringing back the committed result.
  REDO();
  EXPECT_EQ(world->numchildren, before + 1);
}

TEST_F(NubbleCommands, APreviewNoLongerInTheSceneIsNeverDeleted) {
  floor_selected();
  go(NubbleWords().set(1, "1").set(2, "1"));
  QBObject *preview = wynnubble_preview_object();
  ASSERT_NE(preview, nullptr);
  // Taken out of the scene by the user: left alone.
  object_remove_child_nocleanup(world, preview);
  // This run has a remembered preview that is not in the world any more. It has to make a new one
  // without deleting the old.
  go(NubbleWords().set(1, "1").set(2, "1"));
  EXPECT_EQ(qb_entity_exists(preview), 1);
  // Outside the scene the object belongs to nobody else, so the test frees it.
  object_delete(preview);
  // Still in the scene, but no longer carrying the preview's mark (as an
  // object made later at a freed preview's address would): left alone.
  QBObject *second = wynnubble_preview_object();
  ASSERT_NE(second, nullptr);
  // Removes the mark by which the tool knows its own preview; being in the scene under the
  // remembered address is not enough.
  second->userdata = nullptr;
  const int count = world->numchildren;
  sync("0");
  EXPECT_EQ(world->numchildren, count);
  EXPECT_EQ(qb_entity_exists(second), 1);
}

TEST_F(NubbleCommands, SyncGrabsOrUnticksAndSaveOptionsChangeNothing) {
  // With nothing selected there is nothing to preview, so the realtime box is switched back off
  // instead of grabbing the window.
  sync("1");
  EXPECT_EQ(scripts().back(), "catch {.wynnubble.frmopt.wynnubble_realtime invoke}");
  floor_selected();
  sync("1");
  EXPECT_EQ(scripts().back(), "catch {grab .wynnubble}");
  std::string name = "wynnubble_sync_realtime";
  // Only the command's own name, without the on or off word: the call must do nothing, not even
  // run a script.
  char *none[] = {&name[0]};
  scripts().clear();
  wynnubble_sync_realtime(1, none);
  EXPECT_TRUE(scripts().empty());

  std::string set = "wynnubble_set_save_options", off = "0", extra = "1";
  char *one[] = {&set[0], &off[0]};
  char *two[] = {&set[0], &off[0], &extra[0]};
  // Called with one word and then with two; both forms are accepted and leave the setting as it
  // was.
  wynnubble_set_save_options(2, one);
  EXPECT_FALSE(wynnubble_save_settings);
  wynnubble_set_save_options(3, two);
  EXPECT_FALSE(wynnubble_save_settings);
  const std::vector<QBObject *> before = children();
  go(NubbleWords());
  EXPECT_NE(added(before)->data, nullptr);  // the option text still decides
}

}  // namespace
