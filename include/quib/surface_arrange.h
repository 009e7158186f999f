/* Changing how surfaces are arranged rather than where vertices lie: one set
 * of surfaces replaced by another (edge flip), the orientation of surfaces
 * reversed (all selected, a random half, or every surface connected to a
 * seed so that it matches the seed), and objects broken into one-surface
 * objects, optionally pushed apart along the surface normals. */
#ifndef QUIB_SURFACE_ARRANGE_H
#define QUIB_SURFACE_ARRANGE_H

#include "quib/list.h"
#include "quib/object.h"
#include "quib/undo.h"

/* Old surfaces swapped for new ones, all in one object. execute takes the
 * old ones out, puts the new ones first in the object and selects them;
 * undo does the reverse. The step frees whichever set is out of the object
 * when it is destroyed. */
class UndoableReplaceSurfaces : public Undoable {
 public:
  listitem *old_surfaces; /* own list */
  listitem *new_surfaces; /* own list */
  QBObject *object;
  int applied; /* 1 while the new surfaces are in the object */

  UndoableReplaceSurfaces(QBObject *object, listitem *old_surfaces, listitem *new_surfaces);
  ~UndoableReplaceSurfaces() override;
  void execute() override;
  void undo() override;
};

/* Reverses the whole surfaces of the selection. The first execute keeps the
 * list of surfaces it reversed; undo and redo reverse exactly those again. */
class UndoableFlipNormals : public Undoable {
 public:
  listitem *surfaces; /* own list, filled by the first execute */
  int filled;

  UndoableFlipNormals();
  ~UndoableFlipNormals() override;
  void execute() override;
  void undo() override;
};

/* Reverses the listed surfaces (an empty list aborts); undo reverses them
 * back. */
class UndoableFlipNormals2 : public Undoable {
 public:
  listitem *surfaces; /* own list */

  explicit UndoableFlipNormals2(listitem *surfaces);
  ~UndoableFlipNormals2() override;
  void execute() override;
  void undo() override;
};

/* Orients every surface connected to the seed (across shared edges) to
 * match the seed's facing; keeps the list of surfaces it reversed, which
 * undo and redo reverse again. Escape stops the walk and takes it back. */
class UndoableUnifyNormals : public Undoable {
 public:
  listitem *reversed; /* own list */
  Surface *seed;

  explicit UndoableUnifyNormals(Surface *seed);
  ~UndoableUnifyNormals() override;
  void execute() override;
  void undo() override;
  void redo() override;
};

/* Handler of `flip_edge`: turns the diagonal shared by the two selected
 * triangles ("flip edge"). */
void selected_flip_edge(void);
/* Joins two selected surfaces of one object that share one edge into one
 * surface ("quadrangulate"). No command calls it. */
void test_working_but_only_works_with_one_shared_edge(void);
/* Handler of `surface_flip_normals` ("flip normals"); 1 when recorded. */
int selected_flip_surface_normals(void);
/* Handler of `surface_randomize_normals`: reverses about half of the whole
 * selected surfaces, drawn with rand() ("randomize normals"). */
void selected_randomize_surface_normals(void);
/* Handler of `surface_orient_adjacent`: the one selected surface seeds an
 * UndoableUnifyNormals ("Unify Normals"). */
void selected_surface_orient_adjacent(void);
/* Reverses the corner order and moves each corner's edge link so that it
 * again holds the edge that starts at that corner; flags the normal and the
 * vertices for an update. */
void surface_reverse_normal_and_edges(Surface *surface);
/* Breaks the object tree into one-surface objects, put first among the
 * world's children, each moved along its surface normal by the distance;
 * deletes the object. Returns the new list of new objects. */
listitem *object_fragment(QBObject *object, float distance);
/* Handler of `object_explode`: the selected objects fragmented and pushed
 * apart by the distance, recorded as a whole-world step "explode". */
void selected_object_explode(float distance);
/* Handler of `object_fragment`: the same without moving ("fragment"). */
void selected_object_fragment(void);

#endif
