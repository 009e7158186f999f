// The nubble tool's commands and the realtime preview they keep.
//
// wynnubble_go reads its 19 words, replaces the remembered preview, runs the
// engine and, by its first two words, keeps the result as the new preview
// (no undo step), commits it as one undoable step (then writes the settings
// block into the top object's data text when asked), or adds it plainly.
// The preview is remembered by its top object together with a mark the
// plug-in sets on that object, and is deleted only while that very object
// is still in the scene: a preview the user has removed meanwhile, or a
// later object at the same address, is never deleted.
#ifndef NUBBLE_COMMANDS_H
#define NUBBLE_COMMANDS_H

class QBObject;

// "argv" handlers: argc counts the words, argv[0] being the command's name.
void wynnubble_go(int argc, char **argv);
void wynnubble_sync_realtime(int argc, char **argv);
void wynnubble_set_save_options(int argc, char **argv);

// Releases the dialog's grab and deletes the remembered preview (with a
// redraw) when it is still in the scene; the preview is forgotten.
void wynnubble_release_preview(void);

// The remembered preview's top object while it is still in the scene, else null.
QBObject *wynnubble_preview_object(void);
// Forgets the preview without touching the scene (plug-in start).
void wynnubble_forget_preview(void);

// Set by wynnubble_set_save_options; nothing reads it (option character 0
// of wynnubble_go decides whether the settings block is written).
extern bool wynnubble_save_settings;

#endif
