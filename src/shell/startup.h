// Start-up, main loop and exit.
#ifndef QUIB_SHELL_STARTUP_H
#define QUIB_SHELL_STARTUP_H

// The whole program run; returns the exit code.
int quib_main(int argc, char **argv);
// Storage of the home folder text, linked to the Tcl variable QUIB_HOME.
char **home_folder_storage(void);
// The folder the program was started from (relative command-line names).
const char *startup_folder(void);
void quib_mainloop(void);

#endif
