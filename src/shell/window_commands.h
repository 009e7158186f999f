// Command handlers of the window-layer glue.
#ifndef QUIB_SHELL_WINDOW_COMMANDS_H
#define QUIB_SHELL_WINDOW_COMMANDS_H

// start_web_browser <target>: opens it with the desktop's handler.
void command_start_web_browser(char *target);

// load_background_image <file> <view id or -1>.
void command_load_background_image(char *file_name, int view_id);

#endif
