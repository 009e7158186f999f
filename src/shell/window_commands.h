// Command handlers of the window-layer glue.
#ifndef QUIB_SHELL_WINDOW_COMMANDS_H
#define QUIB_SHELL_WINDOW_COMMANDS_H

// start_web_browser <target>: opens it with the desktop's handler.
void command_start_web_browser(char *target);

#endif
