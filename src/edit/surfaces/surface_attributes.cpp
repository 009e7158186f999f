// The surface attribute steps and their commands: material, shading,
// two-sided flag and type of the selected surfaces.
#include "quib/surface_attributes.h"

#include <unordered_set>
#include <vector>

#include "model/feedback.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/subdivision.h"
#include "quib/vertex.h"

namespace {

// The distinct owners of the surfaces, in first-seen order.
std::vector<QBObject *> owners_of(listitem *surfaces) {
  std::vector<QBObject *> out;
  std::unordered_set<QBObject *> seen;
  for (listitem *l = surfaces; l; l = l->next) {
    // The surfaces are read here, so those in the list must still exist whenever a step refreshes.
    QBObject *o = static_cast<Surface *>(l->data)->owner;
    // insert().second is true only the first time an owner is met, and a surface without an owner
    // is skipped: owners A, B, A, null give A, B.
    if (o && seen.insert(o).second) out.push_back(o);
  }
  return out;
}

}  // namespace

// The selection is captured when the step is built, not when it runs, so the surfaces must be
// selected before the command creates it. Execute, undo and redo all work on this one list.
UndoableSurfacesAttribute::UndoableSurfacesAttribute(int value)
    : surfaces(qb_selection_get_whole_surfaces_all()), new_value(value) {}

// Frees the list the selection query handed over; the surfaces in it stay with their objects.
UndoableSurfacesAttribute::~UndoableSurfacesAttribute() { list_free(&surfaces); }

// The objects whose surfaces the step holds, not those selected now: at
// undo the selection may be another.
void UndoableSurfacesAttribute::refresh() {
  for (QBObject *o : owners_of(surfaces))
    if (qb_object_is_subdivided(o)) qb_object_refresh_subdivision_material(o);
}

// Runs the sequence common to the four attributes: the subclass supplies get, set and the message
// texts, and may replace refresh. Each old value is saved before its surface is overwritten, which
// is what undo depends on.
void UndoableSurfacesAttribute::execute() {
  // With nothing selected the step gives itself up through abort before any value is read or
  // changed.
  if (!surfaces) {
    model_message("No surfaces selected");
    abort();
    return;
  }
  model_message("%s", start_text());
  // old_values is matched to surfaces by position, so it has to start empty; leftovers would shift
  // every value onto the wrong surface.
  old_values.clear();
  int n = 0;
  for (listitem *l = surfaces; l; l = l->next, n++) {
    Surface *s = static_cast<Surface *>(l->data);
    old_values.push_back(get(s));
    set(s, new_value);
  }
  // Called once after the loop rather than per surface, so an object owning many of the surfaces
  // is refreshed a single time, and before the redraw so that the views show the result.
  refresh();
  model_feedback.redraw_all();
  model_message("%s%d", done_text(), n);
  model_feedback.status();
}

void UndoableSurfacesAttribute::undo() {
  model_message("%s", restore_text());
  size_t i = 0;
  // The i-th value belongs to the i-th surface because execute pushed them in list order. The size
  // test stops the loop if fewer values were saved than there are surfaces. Afterwards i is the
  // number restored, which the count message prints.
  for (listitem *l = surfaces; l && i < old_values.size(); l = l->next, i++)
    set(static_cast<Surface *>(l->data), old_values[i]);
  refresh();
  model_feedback.redraw_all();
  // A null text means the attribute reports no count on undo; otherwise count_before_status()
  // decides on which side of the status update the line appears.
  const char *count = undo_count_text();
  if (count && count_before_status()) model_message("%s%d", count, (int)i);
  model_feedback.status();
  if (count && !count_before_status()) model_message("%s%d", count, (int)i);
}

// Sets new_value again without saving old values: those from execute still hold, since undo put
// exactly them back.
void UndoableSurfacesAttribute::redo() {
  for (listitem *l = surfaces; l; l = l->next) set(static_cast<Surface *>(l->data), new_value);
  refresh();
  model_feedback.redraw_all();
  model_feedback.status();
}

// ---- The four attributes ----

UndoableSurfacesSetCol::UndoableSurfacesSetCol(int col) : UndoableSurfacesAttribute(col) {}
int UndoableSurfacesSetCol::get(Surface *s) { return qb_surface_get_col(s); }
void UndoableSurfacesSetCol::set(Surface *s, int value) { surface_set_col(s, value); }
const char *UndoableSurfacesSetCol::start_text() { return "setting material on surfaces..."; }
const char *UndoableSurfacesSetCol::done_text() { return "col set on surfaces: "; }
const char *UndoableSurfacesSetCol::restore_text() { return "restoring surface materials"; }
const char *UndoableSurfacesSetCol::undo_count_text() { return "col set on surfaces: "; }

UndoableSurfacesSetShading::UndoableSurfacesSetShading(int smooth) : UndoableSurfacesAttribute(smooth) {}
int UndoableSurfacesSetShading::get(Surface *s) { return surface_get_shading(s); }
void UndoableSurfacesSetShading::set(Surface *s, int value) { surface_set_shading(s, value); }
const char *UndoableSurfacesSetShading::start_text() { return "setting shading on surfaces..."; }
const char *UndoableSurfacesSetShading::done_text() { return "new shading set on surfaces: "; }
const char *UndoableSurfacesSetShading::restore_text() { return "restoring surface shading"; }
const char *UndoableSurfacesSetShading::undo_count_text() { return "shading set on surfaces: "; }

UndoableSurfacesSetTwoSided::UndoableSurfacesSetTwoSided(int twosided) : UndoableSurfacesAttribute(twosided) {}
int UndoableSurfacesSetTwoSided::get(Surface *s) { return surface_get_twosided(s); }
void UndoableSurfacesSetTwoSided::set(Surface *s, int value) { surface_set_twosided(s, value); }
const char *UndoableSurfacesSetTwoSided::start_text() { return "setting sides on surfaces..."; }
const char *UndoableSurfacesSetTwoSided::done_text() { return "new sides set on surfaces: "; }
const char *UndoableSurfacesSetTwoSided::restore_text() { return "restoring surface sides"; }
// Null makes undo skip its count line for this attribute.
const char *UndoableSurfacesSetTwoSided::undo_count_text() { return nullptr; }

UndoableSurfacesSetType::UndoableSurfacesSetType(int type) : UndoableSurfacesAttribute(type) {}
int UndoableSurfacesSetType::get(Surface *s) { return surface_get_type(s); }
void UndoableSurfacesSetType::set(Surface *s, int value) { surface_set_type(s, value); }
// Replaces the material refresh of the base class: a change of type marks the subdivisions of
// every owner dirty, without first asking whether the object is subdivided.
void UndoableSurfacesSetType::refresh() {
  for (QBObject *o : owners_of(surfaces)) qb_object_dirty_subdivisions(o);
}
const char *UndoableSurfacesSetType::start_text() { return "setting surface type on surfaces..."; }
const char *UndoableSurfacesSetType::done_text() { return "new type set on surfaces: "; }
const char *UndoableSurfacesSetType::restore_text() { return "restoring surface types"; }
const char *UndoableSurfacesSetType::undo_count_text() { return "type set on surfaces: "; }

// ---- Commands ----

void selected_set_surface_col_index(int col) {
  // Rejected before a step is created, so a bad number leaves no undo entry: 65535 passes, 65536
  // and -1 do not.
  if (col < 0 || col > 65535) {
    model_message("set col: %d is not a material number (0 to 65535)", col);
    return;
  }
  add_undoable("set surface material", new UndoableSurfacesSetCol(col));
}

void selected_set_surface_shading(int flag) {
  // Any nonzero flag is stored as 1, so 5 and 1 set the same shading.
  add_undoable("set surface shading", new UndoableSurfacesSetShading(flag ? 1 : 0));
}

void selected_set_surface_twosided(int flag) {
  add_undoable("set surface sides", new UndoableSurfacesSetTwoSided(flag ? 1 : 0));
}

void selected_set_surface_type(int type) {
  // The range test relies on SURFACE_POLYGON and SURFACE_LINE being the lowest and highest type
  // values; a new type outside them would be refused here.
  if (type < SURFACE_POLYGON || type > SURFACE_LINE) {
    model_message("set surface type: %d is not a surface type (0 polygon, 1 closed line, 2 line)", type);
    return;
  }
  add_undoable("set surface type", new UndoableSurfacesSetType(type));
}
