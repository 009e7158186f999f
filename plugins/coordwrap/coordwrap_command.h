// The coordwrap command, wyncoordwrap_go, and how it reaches the user.
//
// Words after the command name: style, stretch x, stretch y, shift x,
// shift y (percent), rotation (degrees), use-subdivision flag, alignment
// (0 X, 1 Y, 2 Z) and pole-fix flag. The five numbers matter for style 11
// only. The new coordinates are one undoable step "uv map".
#ifndef COORDWRAP_COMMAND_H
#define COORDWRAP_COMMAND_H

struct CoordwrapFeedback {
  void (*dialog)(const char *text);    // modal message box
  void (*script)(const char *script);  // a Tcl script (quib commands)
};

// The defaults call the program; tests put recorders in their place.
extern CoordwrapFeedback coordwrap_feedback;

// "argv" handler: argc counts the words, argv[0] being the command's name.
void wyncoordwrap_go(int argc, char **argv);

#endif
