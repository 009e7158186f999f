// How the scene model reaches the user: a small table of hooks that the shell
// fills in at start-up. The defaults are harmless (console output or nothing),
// so the model runs without Tcl or a display, as in the unit tests.
#ifndef QUIB_MODEL_FEEDBACK_H
#define QUIB_MODEL_FEEDBACK_H

struct ModelFeedback {
  void (*message)(const char *text);           // status line
  void (*dialog)(const char *text);            // modal message box
  void (*status)(void);                        // refresh the interface
  void (*undo_labels)(const char *undo, const char *redo);
  void (*redraw_all)(void);
  void (*linked_var_changed)(void *address);   // a linked Tcl variable changed
  void (*call_ui)(const char *proc, const char *const *words, int count);
  // True while a long operation shows progress: pending interface events run
  // then, so commands can arrive in the middle of it.
  int (*long_step_running)(void);
  int (*escape_pressed)(void);                 // the user asked to stop
  // The live world was exchanged for another (whole-world undo or redo, a
  // load, clear_all): whatever keeps pointers into the scene (views, the
  // texture-coordinate editor) must let go of them.
  void (*world_replaced)(void);
  // The selection's box may have changed (a step was done, undone or
  // redone): the read-outs show it again.
  void (*selection_box_changed)(void);
};

extern ModelFeedback model_feedback;

// printf-style helpers over the hooks.
void model_message(const char *format, ...) __attribute__((format(printf, 1, 2)));
void model_dialog(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Interface state kept by the model and shown through linked Tcl variables.
extern int undo_count;
extern int redo_count;
extern int objects_are_hidden;
extern int objects_are_locked;

#endif
