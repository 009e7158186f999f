// Handlers of the shell's selection commands.
#ifndef QUIB_SHELL_SELECTION_COMMANDS_H
#define QUIB_SHELL_SELECTION_COMMANDS_H

class QBObject;

void command_select_objects(int argc, char **argv);
void command_get_selected_objects(void);
void command_nothing_is_selected(void);
void command_selection_get_info(void);
void command_selection_get_num_vertices(void);
void command_selection_get_num_surfaces(void);
void command_selection_get_num_objects(void);
// The number of objects Hide Unselected and Lock Unselected act on.
void command_selection_get_num_unselected_objects(void);
// Registers the commands of this file that stand beside the built-in table
// (the menus' greying asks them).
void register_selection_query_commands(void);
void command_get_selection_size(void);
void command_get_selection_centre(void);
void command_get_axis_from_selection(void);
void command_object_select(QBObject *object);
void command_object_deselect(QBObject *object);

#endif
