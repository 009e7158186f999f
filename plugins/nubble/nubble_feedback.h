// How the nubble tool reaches the user: message boxes, the status line, the
// progress bar, the Escape key and Tcl scripts of its dialog. The defaults
// call the program; tests put recorders in their place.
#ifndef NUBBLE_FEEDBACK_H
#define NUBBLE_FEEDBACK_H

struct NubbleFeedback {
  void (*dialog)(const char *text);       // modal message box
  void (*status)(const char *text);       // status line
  void (*progress)(int percent);          // 0 hides the bar
  int (*escape)(void);                    // the user asked to stop
  void (*script)(const char *script);     // a Tcl script of the dialog
};

extern NubbleFeedback nubble_feedback;

// printf-style helpers over the hooks.
void nubble_dialog(const char *format, ...) __attribute__((format(printf, 1, 2)));
void nubble_status(const char *format, ...) __attribute__((format(printf, 1, 2)));

#endif
