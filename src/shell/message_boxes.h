// Messages seen from inside the shell: how many message boxes have been
// shown, so a caller can tell whether an operation already told the user
// something, and what the status line says.
#ifndef QUIB_SHELL_MESSAGE_BOXES_H
#define QUIB_SHELL_MESSAGE_BOXES_H

// Message boxes shown since start-up (also those that went to the console
// for want of a display).
int message_box_count(void);
// The text last shown in the status line's message field.
const char *last_status_message(void);
// Without a display message boxes go to stderr; a fuzz target running
// thousands of inputs a second turns that off.
void message_boxes_to_console(bool on);

#endif
