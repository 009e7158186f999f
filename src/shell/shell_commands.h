// Handlers of the shell's own commands.
#ifndef QUIB_SHELL_SHELL_COMMANDS_H
#define QUIB_SHELL_SHELL_COMMANDS_H

void command_list(void);
void command_help(int argc, char **argv);
void command_get_platform(void);
void command_get_version_string(void);
void command_get_version_number(void);
/* The animation clock's current and last time, "%f". */
void command_animator_get_current_time(void);
void command_animator_get_max_time(void);
void command_execute(char *text);
void command_menu_credits(void);

#endif
