// The depthmold tool's commands: wyndepthmold_showwin opens the dialog with
// the loaded textures listed by name (a list position is a texture id);
// wyndepthmold_go builds the relief from the words
//   texture-id width/depth full-brightness-height max-vertices
// and adds it as one undoable step "bas relief from texture".
#ifndef DEPTHMOLD_COMMAND_H
#define DEPTHMOLD_COMMAND_H

struct DepthmoldFeedback {
  void (*dialog)(const char *text);  // modal message box
  void (*status)(const char *text);  // status line
  // Calls a Tcl command with literal words (no substitution in them).
  void (*call)(const char *command, const char *const *words, int count);
  // A global Tcl variable's value, or null.
  const char *(*variable)(const char *name);
};

// The defaults call the program; tests put recorders in their place.
extern DepthmoldFeedback depthmold_feedback;

void wyndepthmold_showwin(void);
// "argv" handler: argc counts the words, argv[0] being the command's name.
void wyndepthmold_go(int argc, char **argv);
// The texture's pixels and sizes: 0, or -2 when the id has no image and -3
// when the image has no pixels (each with a status line).
int wyndepthmold_get_image(int id, unsigned char **pixels, int *width, int *height, int *depth);

#endif
