#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "model/feedback.h"
#include "model/scene_state.h"
#include "quib/pref_values.h"
#include "quib/undo.h"

namespace {

// Everything the stacks do, as one line of events:
//   +A execute, -A undo, ^A redo, ~A destroyed, =1/=0 add_undoable's result,
//   S interface refresh, R redraw of all views.
std::string events;
std::map<std::string, int> destroyed;  // times each step was destroyed
int created = 0;
std::string undo_label, redo_label, last_message;
int seen_undo_count, seen_redo_count;
int busy = 0;

void log(const std::string &e) { events += (events.empty() ? "" : " ") + e; }

// A step whose id says how it behaves: "A" plain; a suffix after '!' picks a
// fault: c aborts in the constructor, e aborts in execute, n allows no
// further undos, r records another step from inside execute, u asks for an
// undo from inside execute, x clears the undo stack and asks for a redo from
// inside its own undo.
class TestStep : public Undoable {
 public:
  std::string id;
  char kind;
  explicit TestStep(const std::string &spec) : id(spec.substr(0, spec.find('!'))), kind(0) {
    created++;
    if (spec.find('!') != std::string::npos) kind = spec.back();
    if (kind == 'c') abort();
    if (kind == 'n') further_undos = 0;
  }
  ~TestStep() override {
    destroyed[id]++;
    log("~" + id);
  }
  void execute() override {
    log("+" + id);
    if (kind == 'e') abort();
    if (kind == 'r') log("=" + std::to_string(add_undoable("inner", new TestStep("I"))));
    if (kind == 'u') UNDO();
  }
  void undo() override {
    log("-" + id);
    if (kind == 'x') {
      clear_all_undos();
      REDO();
    }
  }
  void redo() override { log("^" + id); }
};

void install_hooks(void) {
  model_feedback.undo_labels = [](const char *u, const char *r) {
    undo_label = u;
    redo_label = r;
  };
  model_feedback.linked_var_changed = [](void *address) {
    if (address == &undo_count) seen_undo_count = undo_count;
    if (address == &redo_count) seen_redo_count = redo_count;
  };
  model_feedback.message = [](const char *text) { last_message = text; };
  model_feedback.status = [] { log("S"); };
  model_feedback.redraw_all = [] { log("R"); };
  model_feedback.long_step_running = [] { return busy; };
}

class UndoStacks : public ::testing::Test {
 protected:
  ModelFeedback saved = model_feedback;
  int saved_depth = prefs_undo_levels2;
  void SetUp() override {
    install_hooks();
    clear_all_undos();
    clear_all_redos();
    prefs_undo_levels2 = 50;
    events.clear();
    destroyed.clear();
    created = 0;
    undo_label = redo_label = "unset";
    last_message.clear();
    seen_undo_count = undo_count;
    seen_redo_count = redo_count;
    busy = 0;
  }
  void TearDown() override {
    prefs_undo_levels2 = saved_depth;
    clear_all_undos();
    clear_all_redos();
    model_feedback = saved;
  }
};

// Runs one sequence: "add A", "add X!e", "keep A" (no trimming), "undo",
// "redo", "depth 3", "busy 1".
void run(const std::vector<std::string> &steps) {
  for (const std::string &s : steps) {
    std::istringstream in(s);
    std::string op, arg;
    in >> op >> arg;
    std::string name = arg.substr(0, arg.find('!'));
    if (op == "add")
      log("=" + std::to_string(add_undoable(name.c_str(), new TestStep(arg))));
    else if (op == "keep")
      log("=" + std::to_string(add_undoable_no_cleanup(name.c_str(), new TestStep(arg))));
    else if (op == "undo")
      UNDO();
    else if (op == "redo")
      REDO();
    else if (op == "depth")
      prefs_undo_levels2 = std::stoi(arg);
    else if (op == "busy")
      busy = std::stoi(arg);
    else if (op == "save")
      scene_mark_saved();
    else
      FAIL() << "bad step " << s;
  }
}

struct Case {
  const char *what;
  std::vector<std::string> steps;
  const char *events;
  int undos, redos;
  const char *undo_label, *redo_label;  // "unset": never told
  const char *message;
};

TEST_F(UndoStacks, Sequences) {
  const Case cases[] = {
      {"add names and keeps the step", {"add A", "add B"}, "+A =1 +B =1", 2, 0, "B", "", ""},
      {"undo moves the newest step to the redo stack",
       {"add A", "add B", "undo"}, "+A =1 +B =1 -B R S", 1, 1, "A", "B", "undo B done"},
      {"redo brings the labels back",
       {"add A", "add B", "undo", "redo"}, "+A =1 +B =1 -B R S ^B R S", 2, 0, "B", "",
       "redo B done"},
      {"undo everything, then nothing to undo",
       {"add A", "undo", "undo"}, "+A =1 -A R S", 0, 1, "", "A", "nothing to undo."},
      {"redo with an empty redo stack", {"add A", "redo"}, "+A =1", 1, 0, "A", "",
       "nothing to redo."},
      {"abort in the constructor: destroyed, not run, not kept",
       {"add A", "add X!c"}, "+A =1 ~X S =0", 1, 0, "A", "", ""},
      {"abort in execute: destroyed, not kept, redo stack kept",
       {"add A", "add B", "undo", "add X!e"}, "+A =1 +B =1 -B R S +X ~X S =0", 1, 1, "A", "B",
       "undo B done"},
      {"a new step empties the redo stack",
       {"add A", "add B", "undo", "add C", "redo"}, "+A =1 +B =1 -B R S +C ~B =1", 2, 0, "C", "",
       "nothing to redo."},
      {"a step that allows no further undos destroys the older ones, newest first",
       {"add A", "add B", "add N!n"}, "+A =1 +B =1 +N ~B ~A =1", 1, 0, "N", "", ""},
      {"undoing it leaves the undo stack empty",
       {"add A", "add N!n", "undo"}, "+A =1 +N ~A =1 -N R S", 0, 1, "", "N", "undo N done"},
      {"depth 3: five steps keep the three newest, oldest dropped first",
       {"depth 3", "add A", "add B", "add C", "add D", "add E"},
       "+A =1 +B =1 +C =1 +D ~A =1 +E ~B =1", 3, 0, "E", "", ""},
      {"lowering the depth drops one oldest step per addition",
       {"add A", "add B", "add C", "add D", "depth 2", "add E"},
       "+A =1 +B =1 +C =1 +D =1 +E ~A =1", 4, 0, "E", "", ""},
      {"no trimming lets the stack grow past its depth; a trimmed add drops one",
       {"depth 2", "keep A", "keep B", "keep C", "add D"}, "+A =1 +B =1 +C =1 +D ~A =1", 3, 0,
       "D", "", ""},
      {"depth 0: the change is made, nothing kept, no label told",
       {"depth 0", "add A", "undo", "redo"}, "+A ~A =1", 0, 0, "unset", "unset", ""},
      {"depth 0: a step aborted in execute is reported as not done",
       {"depth 0", "add X!e"}, "+X ~X S =0", 0, 0, "unset", "unset", ""},
      {"depth 0: a step aborted in the constructor is not run",
       {"depth 0", "add X!c"}, "~X S =0", 0, 0, "unset", "unset", ""},
      {"a change with undo off drops the steps kept before, so none is undone later",
       {"add A", "add B", "undo", "depth 0", "add C", "depth 50", "undo", "redo"},
       "+A =1 +B =1 -B R S ~A ~B +C ~C =1", 0, 0, "", "", "nothing to redo."},
      {"undo is refused while a long operation runs",
       {"add A", "busy 1", "undo", "redo"}, "+A =1", 1, 0, "A", "",
       "cannot redo while an operation is running."},
      {"a step recorded from inside execute is refused",
       {"add O!r"}, "+O ~I =0 =1", 1, 0, "O", "", "cannot record a new step while \"O\" is running."},
      {"an undo from inside execute is refused",
       {"add A", "add O!u"}, "+A =1 +O =1", 2, 0, "O", "", "cannot undo while \"O\" is running."},
      {"clearing and redo from inside undo are refused",
       {"add A", "add U!x", "undo"}, "+A =1 +U =1 -U R S", 1, 1, "A", "U", "undo U done"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    run(c.steps);
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(undo_count, c.undos);
    EXPECT_EQ(redo_count, c.redos);
    EXPECT_EQ(seen_undo_count, c.undos);
    EXPECT_EQ(seen_redo_count, c.redos);
    EXPECT_EQ(undo_label, c.undo_label);
    EXPECT_EQ(redo_label, c.redo_label);
    EXPECT_EQ(last_message, c.message);

    // Whatever the stacks still hold is destroyed by clearing them, and
    // every step ever made is destroyed exactly once.
    clear_all_undos();
    clear_all_redos();
    EXPECT_EQ(undo_label, "");
    EXPECT_EQ(redo_label, "");
    EXPECT_EQ(seen_undo_count, 0);
    EXPECT_EQ(seen_redo_count, 0);
    int total = 0;
    for (const auto &d : destroyed) {
      EXPECT_EQ(d.second, 1) << "step " << d.first;
      total += d.second;
    }
    EXPECT_EQ(total, created);
  }
}

// The scene counts as changed exactly when its state differs from the one
// last saved: undo back to it clears the mark, a new step after an undo sets
// it even where the undo and redo counts equal those at the save.
TEST_F(UndoStacks, UnsavedChangesFollowTheSceneState) {
  struct StateCase {
    const char *what;
    std::vector<std::string> steps;
    int unsaved;
  } cases[] = {
      {"untouched", {"save"}, 0},
      {"one change", {"save", "add A"}, 1},
      {"undone back to the saved scene", {"save", "add A", "undo"}, 0},
      {"redone", {"save", "add A", "undo", "redo"}, 1},
      {"saved after a change", {"add A", "save"}, 0},
      {"undone past the save", {"add A", "save", "undo"}, 1},
      {"and redone to it", {"add A", "save", "undo", "redo"}, 0},
      {"same counts, another scene", {"add A", "save", "undo", "add B"}, 1},
      {"at the depth limit", {"depth 2", "add A", "add B", "save", "add C"}, 1},
      {"oldest step dropped", {"depth 2", "save", "add A", "add B", "add C", "undo", "undo"}, 1},
      {"undo off", {"depth 0", "save", "add A"}, 1},
      {"aborted step", {"save", "add X!e"}, 0},
      {"refused constructor", {"save", "add X!c"}, 0},
  };
  for (const StateCase &c : cases) {
    SCOPED_TRACE(c.what);
    clear_all_undos();
    clear_all_redos();
    prefs_undo_levels2 = 50;
    run(c.steps);
    EXPECT_EQ(unsaved_changes, c.unsaved);
    EXPECT_EQ(scene_differs_from_saved(), c.unsaved);
  }
}

// Undoing and redoing a kept step several times reaches the step itself
// each time and keeps it alive.
TEST_F(UndoStacks, UndoRedoRoundTrips) {
  run({"add A", "add B", "undo", "undo", "redo", "redo", "undo", "redo"});
  EXPECT_EQ(events, "+A =1 +B =1 -B R S -A R S ^A R S ^B R S -B R S ^B R S");
  EXPECT_TRUE(destroyed.empty());
  EXPECT_EQ(undo_label, "B");
}

// The read-outs of the selection's box are told after every step done,
// undone and redone (the box may have moved), and not for a step refused or
// aborted, nor for an undo with nothing to undo.
TEST_F(UndoStacks, SelectionBoxReadOutsFollowEveryStep) {
  static int told;
  told = 0;
  model_feedback.selection_box_changed = [] { told++; };
  const struct {
    std::vector<std::string> steps;
    int told;
  } cases[] = {
      {{"add A"}, 1},
      {{"add A", "undo"}, 2},
      {{"add A", "undo", "redo"}, 3},
      {{"add A!e"}, 0},
      {{"add A!c"}, 0},
      {{"undo", "redo"}, 0},
  };
  for (const auto &c : cases) {
    clear_all_undos();
    clear_all_redos();
    told = 0;
    run(c.steps);
    EXPECT_EQ(told, c.told) << ::testing::PrintToString(c.steps);
  }
}

// A step that defines nothing of its own: the base operations say so on the
// console and change nothing; redo runs execute; repeat only when repeatable.
TEST(Undoable, BaseOperations) {
  struct Repeatable : Undoable {
    int runs = 0;
    explicit Repeatable(int on) { repeatable = on; }
    void execute() override { runs++; }
  };
  Undoable bare;
  testing::internal::CaptureStdout();
  bare.execute();
  bare.undo();
  bare.redo();
  bare.repeat();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "NO EXECUTE DEFINED FOR UNDOABLE\nNO UNDO DEFINED FOR UNDOABLE\n"
            "NO EXECUTE DEFINED FOR UNDOABLE\nrepeat called on no redoable Undoable\n");
  EXPECT_EQ(bare.is_redoable(), 1);
  EXPECT_EQ(bare.is_repeatable(), 0);
  EXPECT_EQ(bare.allows_further_undos(), 1);
  EXPECT_EQ(bare.was_aborted(), 0);
  EXPECT_EQ(bare.get_name(), nullptr);

  Repeatable yes(1), no(0);
  yes.repeat();
  testing::internal::CaptureStdout();
  no.repeat();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(yes.runs, 1);
  EXPECT_EQ(no.runs, 0);

  // The name is the step's own copy.
  std::string text = "move";
  bare.set_name(text.c_str());
  text[0] = 'l';
  EXPECT_STREQ(bare.get_name(), "move");
  bare.set_name(bare.get_name());
  EXPECT_STREQ(bare.get_name(), "move");
}

}  // namespace
