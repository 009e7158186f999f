// The built-in command table.
#ifndef QUIB_SHELL_COMMAND_TABLE_H
#define QUIB_SHELL_COMMAND_TABLE_H

#include "quib/command.h"

// The table and its row count. Rows with a null handler are not built yet.
command_t *builtin_commands(int *count);

#endif
