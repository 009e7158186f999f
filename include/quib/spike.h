/* Spiking: every whole selected surface becomes a fan of triangles around a
 * new vertex at its centre, raised along its normal by the preference
 * `spike_factor`, as the step "spike surfaces" (`surface_spike`). */
#ifndef QUIB_SPIKE_H
#define QUIB_SPIKE_H

#include "quib/undo_steps.h"

/* The step: surfaces of two or more corners are replaced by their fans,
 * which are selected. Escape stops it and takes back what was done. */
class UndoableSpike : public UndoableModifyGeometry {
 public:
  UndoableSpike();
  ~UndoableSpike() override;
  void execute() override;
};

/* Handler of `surface_spike`: no whole surfaces refuses with a message box;
 * a factor that is not a number too. */
void selected_spike_surfaces(void);

#endif
