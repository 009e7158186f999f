// Connects the scene model's feedback hooks to the interface.
#ifndef QUIB_SHELL_SHELL_FEEDBACK_H
#define QUIB_SHELL_SHELL_FEEDBACK_H

void install_shell_feedback(void);

#endif
