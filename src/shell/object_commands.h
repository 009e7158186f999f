// Handlers of the scene and object commands: the world, new cubes, the
// hierarchy report, and the commands that address an object by handle.
#ifndef QUIB_SHELL_OBJECT_COMMANDS_H
#define QUIB_SHELL_OBJECT_COMMANDS_H

#include <string>

class QBObject;

void command_get_world(void);
void command_new_cube(void);
void command_get_info(void);
void command_clear_all(void);
void command_get_lights(void);

void command_object_get_name(QBObject *object);
void command_object_get_data(QBObject *object);
void command_object_get_url(QBObject *object);
void command_object_get_type(QBObject *object);
void command_object_get_centre(QBObject *object);
void command_object_get_crease_angle(QBObject *object);
/* Sets the crease angle and recomputes the object's normals at once. */
void command_object_set_crease_angle(QBObject *object, float degrees);
/* Recomputes the object's normals at once. */
void command_object_calc_normals(QBObject *object);
/* The current object's texture repeats and offsets, "%f %f %f %f". */
void command_get_texture_repoff(void);
void command_object_get_surfaces(QBObject *object);
void command_object_get_vertices(QBObject *object);
void command_object_get_children(QBObject *object);
void command_object_find_bound(QBObject *object);
void command_object_is_selected(QBObject *object);
void command_object_is_hidden(QBObject *object);
void command_object_is_locked(QBObject *object);
void command_object_is_visible(QBObject *object);
void command_object_get_info(QBObject *object);
void command_object_hide(QBObject *object);
void command_object_lock(QBObject *object);
void command_object_unhide(QBObject *object);
void command_object_unlock(QBObject *object);
void command_object_move_to_head(QBObject *object);
void command_object_move_to_tail(QBObject *object);
void command_object_move_up(QBObject *object);
void command_object_move_down(QBObject *object);
void command_object_set_data(QBObject *object, char *text);
void command_object_set_name(QBObject *object, char *text);

void command_get_current_object(void);
void command_set_current_object_data(char *text);
void command_set_current_object_name(char *text);
void command_set_current_object_url(char *text);

void command_hier_has_changed(void);
void command_hier_set_changed(void);
void command_hier_reset_changed_flag(void);

// The hierarchy report of get_info.
std::string object_hierarchy_report(void);

#endif
