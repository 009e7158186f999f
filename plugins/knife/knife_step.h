// The knife tool's undo step and commands: the selected objects are replaced
// by copies that the knife cuts; undo and redo swap the two sets.
#ifndef KNIFE_STEP_H
#define KNIFE_STEP_H

#include <utility>
#include <vector>

#include "knife_cut.h"
#include "quib.h"

class WYNUndoableKnife : public Undoable {
 public:
  using Pair = std::pair<QBObject *, QBObject *>;  // (parent, object)

  WYNUndoableKnife(QBObject *knife, bool slice, bool cut_away, bool delete_knife);
  ~WYNUndoableKnife() override;
  void execute() override;
  void undo() override;
  void redo() override;

  // How many edges the cut went through.
  int edges_sliced() const { return sliced; }

 private:
  QBObject *knife;
  bool slice, cut_away, delete_knife;
  bool undone = false;
  QBObject *removed_knife = nullptr, *knife_parent = nullptr;
  int knife_position = 0;
  std::vector<Pair> old_objects;   // the selected objects the cut replaced
  std::vector<Pair> clones;        // their copies, then the cut-away pieces
  size_t copies = 0;               // the first `copies` clones stand for old objects
  std::vector<QBObject *> new_selection;
  int sliced = 0;
  QBSelection *selection_before = nullptr, *selection_after = nullptr;

  void cut(); // execute's work
  void cut_away_inside(const std::vector<KnifeTriangle> &triangles);
  void swap_in(bool copies_in);
};

// The object chosen as the knife, or null when none is chosen or it is no
// longer the object that was chosen (deleted, its memory reused).
QBObject *wynknife_current_knife(void);
// Forgets the knife (the plug-in starts without one).
void wynknife_forget(void);
// `wynknife_set`: the single selected object becomes the knife.
void wynknife_set(void);
// `wynknife_go <slice_surfaces_ind> <cut_away_ind> <delete_knife_ind>`.
void wynknife_go(int argc, char **argv);

#endif
