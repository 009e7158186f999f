// The default hooks: the program's message box, status line, progress bar,
// Escape check and Tcl evaluation.
#include "nubble_feedback.h"

#include <cstdarg>
#include <cstdio>

#include "quib/messages.h"
#include "quib/tcl.h"

namespace {

void host_dialog(const char *text) { message_dialog("%s", text); }
void host_status(const char *text) { display_message("%s", text); }
void host_progress(int percent) { set_progress_bar(percent); }
int host_escape(void) { return check_escape_pressed(); }
void host_script(const char *script) { tcl_command("%s", script); }

// Formats the message and hands it to the hook.
void deliver(void (*hook)(const char *), const char *format, va_list args) {
  char text[2048];
  std::vsnprintf(text, sizeof text, format, args);
  hook(text);
}

}  // namespace

NubbleFeedback nubble_feedback = {host_dialog, host_status, host_progress, host_escape, host_script};

void nubble_dialog(const char *format, ...) {
  va_list args;
  va_start(args, format);
  deliver(nubble_feedback.dialog, format, args);
  va_end(args);
}

void nubble_status(const char *format, ...) {
  va_list args;
  va_start(args, format);
  deliver(nubble_feedback.status, format, args);
  va_end(args);
}
