// Handlers of the commands that load, save, import and export files.
#ifndef QUIB_SHELL_FILE_COMMANDS_H
#define QUIB_SHELL_FILE_COMMANDS_H

// load_qb, load_file: import into the world; result "1" when loaded, "0".
void command_load_qb(char *name);
void command_load_file(char *name);
// Replaces the scene by the file's tree (File > Open): the file is read
// first, and only a tree that was read clears the scene (its undo history
// too) and is added as the undo step "load file". 1, or 0 when nothing was
// read: the scene, its selection, undo history and unsaved state are then
// as they were.
int qb_world_open_file(const char *name);
// open_qb: qb_world_open_file; result "1" or "0".
void command_open_qb(char *name);
// Registers the file commands that are not rows of the built-in table.
void register_file_commands(void);
// load_file_select: asks for a file (the word is the chooser's title).
void command_load_file_select(char *title);
// save_qb: writes the world; result "1" when written, "0" when it failed.
void command_save_qb(char *name);
// save_selection_qb: writes copies of the selection under a temporary world;
// result "1" when written, "0" when it failed.
void command_save_selection_qb(char *name);
// exporter_select_file, exporter_write_file.
void command_exporter_select_file(char *id);
void command_exporter_write_file(char *id, char *name);
// export_selection <exporter id> <file name>: copies of the selection under a
// temporary world, written by that exporter; result "OK" or "failed".
void command_export_selection(char *id, char *name);
// file_is_recognized_geometry, get_importer_info, get_exporter_info,
// exporters_get_names / descs / suffixes.
void command_file_is_recognized_geometry(char *name);
void command_get_importer_info(void);
void command_get_exporter_info(void);
void command_exporters_get_names(void);
void command_exporters_get_descs(void);
void command_exporters_get_suffixes(void);

#endif
