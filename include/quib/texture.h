/* The texture table, textures on objects and the search for texture files.
 *
 * Every texture the program has loaded is a QBImage in one table; its id is
 * its position there. Textures are only appended or reloaded in place, never
 * removed, so ids stay valid for the whole run. The table owns its images.
 * An object holds its texture id in 8 bits: only ids 0..255 can be set on
 * objects. */
#ifndef QUIB_TEXTURE_H
#define QUIB_TEXTURE_H

class QBImage;
class QBObject;

/* The most textures an object can name: ids 0 .. QB_MAX_OBJECT_TEXTURE_ID. */
enum { QB_MAX_OBJECT_TEXTURE_ID = 255 };

/* A plug-in's texture search: (model file name, texture name) -> the file
 * name to use, or null to let the built-in search run. The answer is copied
 * at once; it stays the plug-in's. */
typedef const char *(*search_texture_func)(const char *model_file, const char *texture_name);

/* ---- The table ---- */

/* Appends the image (the table owns it from now on), adds its entry to the
 * interface's texture menu and, when `announce` is set, asks the interface
 * to watch its file (script procedure watch_texture). Returns the new id. */
int qb_append_texture(QBImage *image, int announce);
/* The id of the loaded texture of that file name; with `reload` set the file
 * is read again first and the new pixels take its place, keeping the id and
 * the OpenGL texture name (a failed reload keeps the old image). A file not
 * yet loaded is read and appended (announced). -1 when it cannot be read. */
int add_or_reload_texture(const char *file_name, const char *referenced_name, int reload);
/* The id of the loaded texture of that file name, else reads and appends it
 * (announced); -1 when it cannot be read. */
int add_new_texture_opt(const char *file_name, const char *referenced_name);
/* add_or_reload_texture with reload set: the command add_new_texture. */
int add_new_texture_reload(const char *file_name, const char *referenced_name);
/* The first texture whose file name equals the text exactly, or -1. */
int texture_find_by_name(const char *file_name);
int qb_get_num_textures(void);
/* The image of that id (the table's), or null outside 0 .. count-1 (a
 * negative id is reported on the console). */
QBImage *texture_id_to_image(int id);
/* The texture's file name / referenced name (the table's texts; the
 * referenced name may be null); null with a console line for a bad id. */
const char *texture_id_to_name(int id);
const char *texture_id_to_origname(int id);
/* Prints the table on the console; returns the number of textures. */
int texture_table_print(void);
/* Builds the image's GL texture in every view's context (each made current
 * in turn; the current GL window changes). */
void texture_build_for_all_windows(QBImage *image);
/* Build every texture of the table in the GL context that is current; a
 * new view calls the second once for its own context. */
void texture_rebuild_all(void);
void texture_rebuild_all_textures_for_current_context(void);
/* Kept for plug-ins that call it; the menu grows as textures are added. */
void create_texture_menu(void);

/* ---- Textures on objects ---- */

/* Sets the texture on the object, its subdivided copies and every object
 * below it; -1 clears it. An id outside -1..255 is refused with a console
 * message and changes nothing. */
void object_texture_set(QBObject *object, int id);
/* Clears the texture of the object, its descendants and subdivided copies. */
void object_texture_clear(QBObject *object);
/* Finds the texture by full file name, or reads and appends it, and sets it
 * on the object; 1, or 0 when it cannot be read or set. */
int object_set_init_texture(QBObject *object, const char *full_name, const char *referenced_name);

/* ---- Searching for texture files ---- */

/* Install a hook (null removes it): the load hook is asked first by
 * search_texture, the save hook first by search_texture_save. */
void qb_set_search_texture_load_callback(search_texture_func hook);
void qb_set_search_texture_save_callback(search_texture_func hook);
/* The full name of an existing file for a texture name met in a model file:
 * the load hook's answer, the name itself when absolute, the name relative
 * to the model's folder, its bare name in the model's folder, in that
 * folder's "textures" and in the home folder's "textures"; or null. The text
 * is valid until the next call. */
const char *search_texture(const char *model_file, const char *texture_name);
/* The name to store in a model file for a texture file: the save hook's
 * answer, the path below the model's folder, the bare name when the search
 * finds it from the model, else the name unchanged. Valid until the next
 * call. */
const char *search_texture_save(const char *model_file, const char *texture_file);
/* Searches (names with backslashes are understood), loads when not yet in
 * the table and returns the id, or -1. */
int search_and_load_texture(const char *model_file, const char *texture_name);
/* The same, then sets the texture on the object; 1 or 0. */
int search_and_set_texture(QBObject *object, const char *model_file, const char *texture_name);

/* Asks the user for a texture file, offering every loader's suffixes; the
 * answer (empty when cancelled) stays the file chooser's, valid until it is
 * used again. */
const char *file_select_texture_name(const char *title);

#endif
