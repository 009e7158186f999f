// The undo and redo stacks: recording, undoing and redoing steps.
//
// Both stacks are lists with the newest step first and own their steps: a
// step is destroyed (through its virtual destructor) whenever it leaves the
// stacks other than by moving from one to the other.
#include "model/undo/undo_stack.h"

#include <cstdio>
#include <typeinfo>
#include <unordered_map>

#include "model/feedback.h"
#include "model/scene_state.h"
#include "quib/list.h"
#include "quib/pref_values.h"
#include "quib/undo.h"
#include "quib/undo_steps.h"

namespace {

listitem *undo_stack = nullptr;
listitem *redo_stack = nullptr;

// The step whose execute, undo or redo is running, if any.
Undoable *running = nullptr;

// The scene's state before and after each recorded step, so that undo and
// redo bring back the state number the scene had.
struct StepStates {
  unsigned before, after;
};
std::unordered_map<Undoable *, StepStates> step_states;

// A step that only changes the selection leaves the scene as a model file
// would keep it.
bool changes_scene(Undoable *step) { return typeid(*step) != typeid(UndoableSelection); }

void destroy_step(Undoable *step) {
  step_states.erase(step);
  delete step;
}

struct RunningStep {
  explicit RunningStep(Undoable *step) { running = step; }
  ~RunningStep() { running = nullptr; }
};

Undoable *newest(listitem *stack) { return stack ? static_cast<Undoable *>(stack->data) : nullptr; }

const char *label_of(listitem *stack) {
  Undoable *step = newest(stack);
  return step && step->get_name() ? step->get_name() : "";
}

void counts_changed(void) {
  model_feedback.linked_var_changed(&undo_count);
  model_feedback.linked_var_changed(&redo_count);
}

void refresh_labels(void) { model_feedback.undo_labels(label_of(undo_stack), label_of(redo_stack)); }

void destroy_all(listitem **stack, int *count) {
  for (listitem *node = *stack; node; node = node->next) {
    Undoable *step = static_cast<Undoable *>(node->data);
    debugf("FREE UNDO %s\n", step->get_name() ? step->get_name() : "");
    destroy_step(step);
    debugf("finished freeing undo\n");
  }
  list_free(stack);
  *count = 0;
  counts_changed();
  refresh_labels();
}

int undo_is_off(void) { return prefs_undo_levels2 == 0; }

// A step cannot join, leave or be run by the stacks while another step runs:
// the running one may be on a stack, or about to be pushed on it.
int refused_while_running(const char *what) {
  if (!running) return 0;
  model_message("cannot %s while \"%s\" is running.", what,
                running->get_name() ? running->get_name() : "a step");
  return 1;
}

int refused_while_busy(const char *what) {
  if (refused_while_running(what)) return 1;
  if (!model_feedback.long_step_running()) return 0;
  model_message("cannot %s while an operation is running.", what);
  return 1;
}

}  // namespace

int undo_step_running(void) { return running != nullptr; }

int add_undoable(const char *name, Undoable *step) { return add_undoable_opt(name, step, 1); }

int add_undoable_no_cleanup(const char *name, Undoable *step) {
  return add_undoable_opt(name, step, 0);
}

int add_undoable_opt(const char *name, Undoable *step, int trim) {
  if (!step) return 0;
  debugf("ADD UNDO %s\n", name ? name : "");
  if (refused_while_running("record a new step")) {
    delete step;
    return 0;
  }
  if (step->was_aborted()) {
    debugf("undo was aborted in constructor\n");
    delete step;
    model_feedback.status();
    return 0;
  }
  step->set_name(name);

  if (undo_is_off()) {
    // Steps kept from before undo was turned off would no longer match the
    // scene once this change is made.
    if (undo_stack) clear_all_undos();
    if (redo_stack) clear_all_redos();
    const unsigned before = scene_state();
    {
      RunningStep guard(step);
      step->execute();
    }
    int done = !step->was_aborted();
    bool changed = done && changes_scene(step);
    delete step;
    if (changed) scene_changed();
    if (!done) scene_state_restore(before);
    if (!done) model_feedback.status();
    return done;
  }

  // The state before the step: setters the step calls may number the
  // scene as changed on their own while it runs.
  const unsigned before = scene_state();
  {
    RunningStep guard(step);
    step->execute();
  }
  if (step->was_aborted()) {
    debugf("undo was aborted in execution\n");
    scene_state_restore(before);  // it took back what it did
    delete step;
    model_feedback.status();
    return 0;
  }
  if (!step->allows_further_undos()) clear_all_undos();
  clear_all_redos();

  list_add_item_head(&undo_stack, step);
  undo_count++;
  step_states[step] = StepStates{before, changes_scene(step) ? scene_changed() : before};
  if (trim && undo_count > prefs_undo_levels2) {
    Undoable *oldest = static_cast<Undoable *>(list_last_item(undo_stack));
    list_remove_item(&undo_stack, oldest);
    debugf("DROPPING UNDO %s\n", oldest->get_name() ? oldest->get_name() : "");
    destroy_step(oldest);
    undo_count--;
  }
  counts_changed();
  refresh_labels();
  model_feedback.selection_box_changed();
  return 1;
}

void UNDO(void) {
  if (undo_is_off() || refused_while_busy("undo")) return;
  Undoable *step = newest(undo_stack);
  if (!step) {
    model_message("nothing to undo.");
    return;
  }
  const char *name = step->get_name() ? step->get_name() : "";
  model_message("undoing %s...", name);
  debugf("UNDOING %s\n", name);
  {
    RunningStep guard(step);
    step->undo();
  }
  model_message("undo %s done", name);
  auto undone = step_states.find(step);
  if (undone != step_states.end()) scene_state_restore(undone->second.before);
  else scene_changed();

  list_remove_item(&undo_stack, step);
  undo_count--;
  list_add_item_head(&redo_stack, step);
  redo_count++;
  counts_changed();
  refresh_labels();
  if (!step->allows_further_undos()) clear_all_undos();
  model_feedback.redraw_all();
  model_feedback.status();
  model_feedback.selection_box_changed();
}

void REDO(void) {
  if (undo_is_off() || refused_while_busy("redo")) return;
  Undoable *step = newest(redo_stack);
  if (!step) {
    model_message("nothing to redo.");
    return;
  }
  const char *name = step->get_name() ? step->get_name() : "";
  model_message("redoing %s...", name);
  debugf("calling redo on undoable %s\n", name);
  {
    RunningStep guard(step);
    step->redo();
  }
  model_message("redo %s done", name);
  auto redone = step_states.find(step);
  if (redone != step_states.end()) scene_state_restore(redone->second.after);
  else scene_changed();

  list_remove_item(&redo_stack, step);
  redo_count--;
  list_add_item_head(&undo_stack, step);
  undo_count++;
  counts_changed();
  refresh_labels();
  model_feedback.redraw_all();
  model_feedback.status();
  model_feedback.selection_box_changed();
}

void clear_all_undos(void) {
  if (refused_while_running("clear the undo steps")) return;
  destroy_all(&undo_stack, &undo_count);
}

void clear_all_redos(void) {
  if (refused_while_running("clear the redo steps")) return;
  destroy_all(&redo_stack, &redo_count);
}
