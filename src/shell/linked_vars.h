// The program variables that the interface scripts see as Tcl variables.
#ifndef QUIB_SHELL_LINKED_VARS_H
#define QUIB_SHELL_LINKED_VARS_H

extern char *viewsetting;      // Tcl-allocated text that only the scripts use
// unsaved_changes belongs to the scene state (model/scene_state.h).
extern int escape_pressed;     // only the scripts use it
extern int drawmode_preserve;  // keep the draw mode after drawing an object

// Links the thirteen fixed variables.
void link_fixed_variables(void);

#endif
