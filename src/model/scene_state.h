// Whether the scene differs from the one last saved or loaded: every change
// gives the scene a new state number; undo and redo bring back the number
// the scene had then, so undoing back to the saved scene counts as saved
// again. The interface sees the outcome as the linked variable
// unsaved_changes (and writes 0 to it once it has saved or loaded).
#ifndef QUIB_MODEL_SCENE_STATE_H
#define QUIB_MODEL_SCENE_STATE_H

class QBObject;

// 1 while the scene differs from the saved one.
extern int unsaved_changes;

// The scene's state number now.
unsigned scene_state(void);
// The scene changed: it gets a new state number; returns it.
unsigned scene_changed(void);
// The object changed: scene_changed when it belongs to the current world.
// Objects outside it (being built, kept by undo steps or the clipboard)
// change nothing of the scene. The model's setters of what a model file
// keeps call it, so commands need not.
void scene_object_changed(QBObject *object);
// Undo or redo brought the scene back to a state it had.
void scene_state_restore(unsigned state);
// 1 when the scene differs from the saved one (what unsaved_changes shows).
int scene_differs_from_saved(void);
// The scene as it is now is the saved one.
void scene_mark_saved(void);
// The scene counts as changed until it is next marked saved.
void scene_mark_unsaved(void);

#endif
