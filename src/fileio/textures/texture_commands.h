// Handlers of the texture commands.
#ifndef QUIB_FILEIO_TEXTURE_COMMANDS_H
#define QUIB_FILEIO_TEXTURE_COMMANDS_H

/* get_textures: the handle of every texture, in id order, each followed by a
 * blank. */
void tcl_get_textures(void);
/* file_select_texture_noset: asks for a texture file and loads it, or
 * reloads it when it is loaded already. */
void file_select_texture_noset(void);
/* search_and_set_new_texture: finds the texture as a model file in that
 * file's folder would, loads it when needed; the result is its id, or -1. */
void command_search_and_set_new_texture(char *model_file, char *texture_name);
/* file_is_recognized_image: "yes" when a loader serves the name's suffix,
 * else "no". */
void command_file_is_recognized_image(char *name);

#endif
