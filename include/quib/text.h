/* Text as geometry: text from a font model (a model file holding one object
 * per character, each named with its character) and 3D text from TrueType
 * and other fonts that FreeType reads.
 *
 * Texts are UTF-8: each character (code point) gives one child object named
 * with that character's UTF-8; a text that is not valid UTF-8 is taken byte
 * by byte. Objects returned are not in the scene and belong to the caller;
 * the functions that add to the scene record one undo step. Faults go to the
 * console; nothing is added then. */
#ifndef QUIB_TEXT_H
#define QUIB_TEXT_H

class QBObject;

/* A new polygon object named with the text whose children are copies of the
 * font model's character objects laid out left to right (prefs_fontpath,
 * loaded on first use and again when the preference changes; a space
 * advances 0.5, a newline starts a lower line); null when nothing was
 * placed. */
QBObject *create_text(const char *text);
/* Loads the font model named by prefs_fontpath into the cache again; 1, or
 * 0 when it cannot be read. */
int load_font_object(void);
/* Handler of `add_text` and `create_text`: create_text, added to the world
 * as the undo step "add text"; returns the object or null. */
QBObject *add_text(const char *text);

/* Makes text of the font file: type word starting with S (flat), O
 * (outlined), E (extruded) or B (bevelled), in either case; point size;
 * extrude depth; bevel depth in percent of the extrude depth; bevel angle in
 * degrees; detail (curve points per curve piece, 64 at most; 0 or below the
 * default 5). The group, one child per character, is added to the world as
 * the undo step "create 3D/2D text" and selected. 1 on success. */
int ttfont_create_text_object(const char *font_path, const char *text, const char *type, double size,
                              double depth, double bevel_percent, double bevel_angle, double detail);
/* Handler of `ttfont_create_text`: eight words after the command name. */
void command_ttfont_create_text(int argc, char **argv);

#endif
