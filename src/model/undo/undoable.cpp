// The base of every undo step.
#include <cstdio>

#include "model/feedback.h"
#include "quib/list.h"
#include "quib/undo.h"

// Gives an undo step its default behaviour: a derived step supplies execute and undo, while redo
// runs execute again unless overridden. The flags set here let later steps keep their history and
// make repeat refuse.
Undoable::Undoable() : repeatable(0), redoable(1), further_undos(1), name(nullptr), aborted(0) {}

Undoable::~Undoable() { set_name(nullptr); }

void Undoable::execute() { std::printf("NO EXECUTE DEFINED FOR UNDOABLE\n"); }

void Undoable::undo() { std::printf("NO UNDO DEFINED FOR UNDOABLE\n"); }

void Undoable::redo() { execute(); }

void Undoable::repeat() {
  if (repeatable)
    execute();
  else
    std::printf("repeat called on no redoable Undoable\n");
}

void Undoable::set_name(const char *text) {
  // Passing the pointer already held does nothing, so the name is not replaced from its own
  // storage.
  if (text != name) string_set_value(&name, text);
}

const char *Undoable::get_name() const { return name; }
// Leaves a mark and returns: the step must itself stop and take back its work, since
// add_undoable_opt then deletes it without calling undo.
void Undoable::abort() { aborted = 1; }
int Undoable::was_aborted() const { return aborted; }
int Undoable::allows_further_undos() const { return further_undos; }
int Undoable::is_redoable() const { return redoable; }
int Undoable::is_repeatable() const { return repeatable; }
int Undoable::user_break() const { return model_feedback.escape_pressed(); }
