// The scene model's feedback hooks, served by the interface.
#include "shell/shell_feedback.h"

#include "model/feedback.h"
#include "quib/messages.h"
#include "quib/tcl.h"
#include "quib/view.h"
#include "shell/selection_readout.h"

// Points the hooks in model_feedback at the interface's functions, so that a call such as
// model_feedback.status() ends in display_status. Message texts are passed as arguments of a "%s"
// format, so a percent sign in them is shown as it stands.
static void to_status_line(const char *text) { display_message("%s", text); }
static void to_message_box(const char *text) { message_dialog("%s", text); }
static void undo_labels(const char *undo, const char *redo) {
  set_undo_string(undo);
  set_redo_string(redo);
}

static void call_ui(const char *proc, const char *const *words, int count) {
  tcl_callv(proc, words, count);
}

// quib_main calls this once Tcl has started, before it loads the settings and scripts.
void install_shell_feedback(void) {
  model_feedback.message = to_status_line;
  model_feedback.dialog = to_message_box;
  model_feedback.status = display_status;
  model_feedback.undo_labels = undo_labels;
  model_feedback.linked_var_changed = ui_update_linked_var;
  model_feedback.call_ui = call_ui;
  model_feedback.redraw_all = redraw_all_when_idle;
  model_feedback.long_step_running = progress_bar_is_visible;
  model_feedback.escape_pressed = check_escape_pressed;
  model_feedback.selection_box_changed = show_selection_readout;
}
