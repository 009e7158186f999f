/* One attribute of the selected surfaces (material, shading, two-sided
 * flag, type) changed as one undo step that remembers every surface's old
 * value. The surfaces are those the selection covers wholly, in any mode,
 * when the step is built. */
#ifndef QUIB_SURFACE_ATTRIBUTES_H
#define QUIB_SURFACE_ATTRIBUTES_H

#include <vector>

#include "quib/list.h"
#include "quib/undo.h"

struct Surface;

/* The shared form of the four steps: the surfaces, their old values (filled
 * by execute, same order) and the new value. execute aborts with "No
 * surfaces selected" when there are none. After every change the objects
 * owning the surfaces are refreshed (subdivided copies). */
class UndoableSurfacesAttribute : public Undoable {
 protected:
  listitem *surfaces;
  std::vector<int> old_values;
  int new_value;

  UndoableSurfacesAttribute(int value);
  virtual int get(Surface *surface) = 0;
  virtual void set(Surface *surface, int value) = 0;
  /* What the owners need after a change: their copies' materials (default)
   * or a rebuild of their copies. */
  virtual void refresh();
  /* Messages: start, done and undo count (each followed by the count; the
   * undo count may be null), restore. */
  virtual const char *start_text() = 0;
  virtual const char *done_text() = 0;
  virtual const char *restore_text() = 0;
  virtual const char *undo_count_text() = 0;
  /* 1: the undo count text comes before the interface refresh. */
  virtual int count_before_status() { return 0; }

 public:
  ~UndoableSurfacesAttribute() override;
  void execute() override;
  void undo() override;
  void redo() override;
};

/* Material index: "set surface material". */
class UndoableSurfacesSetCol : public UndoableSurfacesAttribute {
 public:
  explicit UndoableSurfacesSetCol(int col);
 protected:
  int get(Surface *surface) override;
  void set(Surface *surface, int value) override;
  const char *start_text() override;
  const char *done_text() override;
  const char *restore_text() override;
  const char *undo_count_text() override;
  int count_before_status() override { return 1; }
};

/* Shading bit (1 smooth): "set surface shading". */
class UndoableSurfacesSetShading : public UndoableSurfacesAttribute {
 public:
  explicit UndoableSurfacesSetShading(int smooth);
 protected:
  int get(Surface *surface) override;
  void set(Surface *surface, int value) override;
  const char *start_text() override;
  const char *done_text() override;
  const char *restore_text() override;
  const char *undo_count_text() override;
};

/* Two-sided bit: "set surface sides". */
class UndoableSurfacesSetTwoSided : public UndoableSurfacesAttribute {
 public:
  explicit UndoableSurfacesSetTwoSided(int twosided);
 protected:
  int get(Surface *surface) override;
  void set(Surface *surface, int value) override;
  const char *start_text() override;
  const char *done_text() override;
  const char *restore_text() override;
  const char *undo_count_text() override;
};

/* Type (0 polygon, 1 closed line, 2 line): "set surface type"; the owners'
 * subdivided copies are rebuilt. */
class UndoableSurfacesSetType : public UndoableSurfacesAttribute {
 public:
  explicit UndoableSurfacesSetType(int type);
 protected:
  int get(Surface *surface) override;
  void set(Surface *surface, int value) override;
  void refresh() override;
  const char *start_text() override;
  const char *done_text() override;
  const char *restore_text() override;
  const char *undo_count_text() override;
};

/* Handlers of set_col (material 0..65535), surface_set_shaded (0 flat,
 * otherwise smooth), surface_set_twosided (0 one-sided, otherwise two) and
 * set_surface_type (0..2). A number out of range is refused with a message
 * and nothing is recorded. */
void selected_set_surface_col_index(int col);
void selected_set_surface_shading(int flag);
void selected_set_surface_twosided(int flag);
void selected_set_surface_type(int type);

#endif
