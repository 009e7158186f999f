/* Taking surfaces out while their vertices stay: the step "remove surfaces"
 * (`removesurface`). */
#ifndef QUIB_REMOVE_SURFACES_H
#define QUIB_REMOVE_SURFACES_H

#include "quib/undo_steps.h"

/* The step: the surfaces of its removed list (filled by the handler) leave
 * their objects; the selection is cleared. */
class UndoableRemoveSurfaces : public UndoableModifyGeometry {
 public:
  UndoableRemoveSurfaces();
  ~UndoableRemoveSurfaces() override;
  void execute() override;
};

/* Handler of `removesurface`: the surfaces the selection covers wholly;
 * none says "no whole surfaces selected" and records nothing. */
void selected_remove_surfaces(void);

#endif
