// Textures of the selected objects as undo steps, and their texture
// offsets and repeats.
#include "quib/texture_attributes.h"

#include <cstdio>
#include <utility>

#include "model/feedback.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/texture.h"

namespace {

// The objects the texture commands work on (a new list).
listitem *texture_target_objects(void) {
  // In surface and vertex mode an object counts when part of it is selected; in other modes the
  // selected objects themselves are taken. The caller frees the list.
  int mode = qb_get_select_mode();
  if (mode == SELECT_MODE_SURFACE || mode == SELECT_MODE_VERTEX) return qb_selection_get_part_selected_objects();
  return qb_selection_get_objects();
}

ObjectTextureState state_of(QBObject *o) { return {o, o->has_texture, o->texture_index}; }

// Records the object before its children, down the whole tree, so one call covers every
// descendant.
void add_states(QBObject *object, std::vector<ObjectTextureState> &out) {
  out.push_back(state_of(object));
  for (listitem *k = object->children; k; k = k->next) add_states(static_cast<QBObject *>(k->data), out);
}

void textures_changed(const char *reason) {
  model_feedback.redraw_all();
  selection_changed(reason);
}

}  // namespace

// A null object gives an empty result, and restoring an empty result changes nothing.
std::vector<ObjectTextureState> object_texture_states(QBObject *object) {
  std::vector<ObjectTextureState> out;
  if (object) add_states(object, out);
  return out;
}

void object_texture_states_restore(const std::vector<ObjectTextureState> &states) {
  // Subdivided copies are rebuilt at times: the copies the object has now
  // take its state.
  for (const ObjectTextureState &s : states) {
    // Slot 0 is the object itself and the rest are its subdivision levels, read at restore time.
    // Levels that do not exist are null and are skipped below.
    QBObject *targets[1 + QB_MAX_SUBDIV_LEVELS] = {s.object};
    for (int i = 0; i < QB_MAX_SUBDIV_LEVELS; i++) targets[1 + i] = s.object->subdivisions[i];
    for (QBObject *o : targets) {
      if (!o) continue;
      o->has_texture = s.has_texture;
      o->texture_index = (unsigned char)s.texture_index;
    }
  }
}

// ---- UndoableTextureSet ----

UndoableTextureSet::UndoableTextureSet(int index) : objects(texture_target_objects()), new_index(index) {}

UndoableTextureSet::~UndoableTextureSet() { list_free(&objects); }

void UndoableTextureSet::execute() {
  if (!objects) {
    model_message("No objects selected");
    abort();
    return;
  }
  // Cleared first so that a repeated execute does not pile up entries. All states are read before
  // the first texture is set, so each record holds the value from before this step, even when one
  // selected object lies inside another.
  old_states.clear();
  for (listitem *l = objects; l; l = l->next) add_states(static_cast<QBObject *>(l->data), old_states);
  for (listitem *l = objects; l; l = l->next) object_texture_set(static_cast<QBObject *>(l->data), new_index);
  textures_changed("set texture");
}

void UndoableTextureSet::undo() {
  // Recorded parents first: put back from the last, so that an object
  // listed twice (a selected object inside another) ends as it was first.
  for (auto it = old_states.rbegin(); it != old_states.rend(); ++it) object_texture_states_restore({*it});
  textures_changed("texture/s changed");
}

// ---- UndoableObjectTextureSet ----

UndoableObjectTextureSet::UndoableObjectTextureSet(QBObject *o, std::vector<ObjectTextureState> states)
    : object(o), before(std::move(states)) {}

UndoableObjectTextureSet::~UndoableObjectTextureSet() {}

// Empty because the texture is already set when the step is created:
// command_search_and_set_texture_undoable changes the object first and then hands over the states
// it saved.
void UndoableObjectTextureSet::execute() {}

void UndoableObjectTextureSet::undo() {
  // The new state is captured here, just before it is overwritten, because the step was given only
  // the old one. Redo reads what this line stored, so it depends on undo having run.
  after = object_texture_states(object);
  object_texture_states_restore(before);
  textures_changed("texture/s changed");
}

void UndoableObjectTextureSet::redo() {
  object_texture_states_restore(after);
  textures_changed("texture/s changed");
}

// ---- Commands ----

void selected_texture_set(int index) {
  // The highest index is limited both by the number of loaded textures and by
  // QB_MAX_OBJECT_TEXTURE_ID. With 3 textures the range is -1 to 2; with none, last is -1 and only
  // clearing is accepted.
  int last = qb_get_num_textures() - 1;
  if (last > QB_MAX_OBJECT_TEXTURE_ID) last = QB_MAX_OBJECT_TEXTURE_ID;
  if (index < -1 || index > last) {
    model_message("set texture: %d is not a texture number (-1 to %d)", index, last);
    return;
  }
  add_undoable(index == -1 ? "clear texture" : "set texture", new UndoableTextureSet(index));
}

void selected_texture_off(void) { add_undoable("clear texture", new UndoableTextureSet(-1)); }

// Returns 1 on every path, also when the object does not exist or the texture is not found, so the
// result does not tell success from failure.
int command_search_and_set_texture_undoable(QBObject *object, char *model_file, char *texture_name) {
  if (!object_exists(object)) {
    model_message("search_and_set_texture: not an object");
    return 1;
  }
  // Saved before the search, because both outcomes need it: a failed search puts these states
  // back, and a successful one passes them to the undo step.
  std::vector<ObjectTextureState> before = object_texture_states(object);
  if (!search_and_set_texture(object, model_file, texture_name)) {
    object_texture_states_restore(before);
    model_message("Texture '%s' not found", texture_name);
    return 1;
  }
  add_undoable("set texture", new UndoableObjectTextureSet(object, std::move(before)));
  return 1;
}

namespace {

// Applies one setter to each target object directly, without creating an undo step. With nothing
// selected it only prints a line and does not redraw.
void set_on_selected(void (*set)(QBObject *, float, float), float u, float v) {
  listitem *objects = texture_target_objects();
  if (!objects) {
    std::printf("No objects selected\n");
    return;
  }
  for (listitem *l = objects; l; l = l->next) set(static_cast<QBObject *>(l->data), u, v);
  list_free(&objects);
  model_feedback.redraw_all();
}

}  // namespace

void selected_set_texture_offsets(float u, float v) { set_on_selected(object_set_texture_offset, u, v); }
void selected_set_texture_repeats(float u, float v) { set_on_selected(object_set_texture_repeat, u, v); }
