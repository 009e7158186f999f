/* Textures of the selected objects as undo steps, the texture offsets and
 * repeats of the selected objects, and the texture file choosers.
 *
 * The objects a texture command works on: in group and object mode the
 * selected objects, in surface and vertex mode the objects of the selected
 * parts. A texture set on an object reaches every leaf object below it, so
 * the steps remember the texture of every object of the trees they touch
 * and undo gives each (and its subdivided copies) its own back. */
#ifndef QUIB_TEXTURE_ATTRIBUTES_H
#define QUIB_TEXTURE_ATTRIBUTES_H

#include <vector>

#include "quib/list.h"
#include "quib/undo.h"

class QBObject;

/* The texture state of one object: its flag and id as stored. */
struct ObjectTextureState {
  QBObject *object;
  int has_texture;
  int texture_index;
};

/* The texture of the objects (a copy of the selected objects) set to one id,
 * -1 clearing it. execute aborts with "No objects selected" when there are
 * none. Redo runs execute again. */
class UndoableTextureSet : public Undoable {
 protected:
  listitem *objects;
  std::vector<ObjectTextureState> old_states; /* filled by execute */
  int new_index;

 public:
  explicit UndoableTextureSet(int index);
  ~UndoableTextureSet() override;
  void execute() override;
  void undo() override;
};

/* A texture already set on one object when the step is recorded (execute
 * does nothing); the states before, and those at undo for redo. */
class UndoableObjectTextureSet : public Undoable {
 protected:
  QBObject *object;
  std::vector<ObjectTextureState> before;
  std::vector<ObjectTextureState> after;

 public:
  UndoableObjectTextureSet(QBObject *object, std::vector<ObjectTextureState> before);
  ~UndoableObjectTextureSet() override;
  void execute() override;
  void undo() override;
  void redo() override;
};

/* The texture state of the object and every object below it, parents
 * first. */
std::vector<ObjectTextureState> object_texture_states(QBObject *object);
/* Puts the states back, in their order, each on the object and its
 * subdivided copies. */
void object_texture_states_restore(const std::vector<ObjectTextureState> &states);

/* set_texture / texture_set <id>: ids -1 to the texture count - 1 (and at
 * most 255); others are refused with a message. Records "set texture". */
void selected_texture_set(int index);
/* set_no_texture / selected_texture_off: records "clear texture". */
void selected_texture_off(void);
/* search_and_set_texture <object> <model file> <texture name>: finds the
 * texture as the model file would, loads it when needed and sets it on the
 * object as the step "set texture"; when it cannot be found a message and
 * nothing recorded. Returns 1. */
int command_search_and_set_texture_undoable(QBObject *object, char *model_file, char *texture_name);
/* set_texture_offsets / set_texture_repeats <u> <v>: on every selected
 * object (reaching the leaf objects below it); not undoable. Nothing
 * selected: "No objects selected" on the console. */
void selected_set_texture_offsets(float u, float v);
void selected_set_texture_repeats(float u, float v);

/* file_select_texture: asks for a texture file, loads (or reloads) it and
 * sets it on the selection as the step "set texture". */
void file_select_texture(void);
/* file_select_background_image <view id, -1 all>: asks for an image file and
 * shows it behind the view(s). */
void file_select_background_image(int view_id);

#endif
