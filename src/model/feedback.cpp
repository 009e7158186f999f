// Default feedback hooks of the scene model.
#include "model/feedback.h"

#include <cstdarg>
#include <cstdio>

#include "quib/list.h"

// Holds the interface state and the default hook table, which lets the model report before a shell
// installs hooks of its own. The two printf-style helpers format into a local buffer and call
// whatever hook the table holds at that moment.
int undo_count = 0;
int redo_count = 0;
int objects_are_hidden = 0;
int objects_are_locked = 0;

static void default_message(const char *text) { debugf("%s\n", text); }
static void default_dialog(const char *text) { std::fprintf(stderr, "Quib Message: %s\n", text); }
static void do_nothing(void) {}
static void no_labels(const char *, const char *) {}
static void no_var(void *) {}
static void no_call(const char *, const char *const *, int) {}
static int never(void) { return 0; }

// Filled by position, so the order must follow the fields of ModelFeedback.
ModelFeedback model_feedback = {default_message, default_dialog, do_nothing, no_labels, do_nothing,
                                no_var,          no_call,        never,      never,
                                do_nothing,      do_nothing};

void model_message(const char *format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  // Text beyond 2047 characters is cut, still with its closing zero.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // The text lives on this stack frame: a hook that needs it later must copy it.
  model_feedback.message(text);
}

void model_dialog(const char *format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  model_feedback.dialog(text);
}
