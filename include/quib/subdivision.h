/* Subdivision surfaces: the smoothed copies of a polygon object.
 *
 * A polygon object carries a subdivision level from 0 (not subdivided) to 5.
 * At level L it keeps, beside its own mesh (the control mesh), up to L
 * subdivided copies: copy 1 is one Catmull-Clark step applied to the object,
 * copy k one step applied to copy k-1. The views draw the copy of the
 * current level, exporters and plug-ins read it through
 * qb_object_get_subdivision, and every edit is made on the control mesh.
 *
 * Copies are built when first asked for (cost linear in the corners of the
 * level below), and are not rebuilt when vertices only move: every vertex of
 * a copy keeps weights on vertices of the level below, and the refresh of
 * the control object only recomputes positions from them. A change of
 * topology (the object's geometry-changed or subdivisions-out-of-date flag)
 * makes the next request rebuild them.
 *
 * Ownership: a copy is an ordinary object outside the scene tree; the
 * control object owns it and frees it with its other copies. Every surface
 * of a copy names the control surface it comes from (Surface::source), every
 * copy vertex that descends from a control vertex names it (Vertex::proxy)
 * and carries the control-edge flag, as do edge points between two such
 * vertices. */
#ifndef QUIB_SUBDIVISION_H
#define QUIB_SUBDIVISION_H

#include "quib/undo.h"
#include "quib/list.h"

class QBObject;

/* ---- Levels and copies ---- */

/* Asks the object to take a new level (QBObject::set_subdivision_level): 1
 * when accepted, 0 when refused (lights, levels outside 0..5 or above the
 * preference subdiv_max_level, and raising past the preference
 * subdivision_max_polys with a message box). Builds and frees nothing but at
 * level 0, which frees the copies at once. */
int qb_object_set_subdivision_level(QBObject *object, int level);
/* The copy of the current level, building missing or out-of-date levels
 * first; null at level 0 or when a level cannot be built. */
QBObject *qb_object_get_subdivision(QBObject *object);
/* The object's subdivision level (0 when not subdivided). */
int qb_object_get_subdivision_level(QBObject *object);
/* 1 when the level is not 0. */
int qb_object_is_subdivided(QBObject *object);
/* Marks the copies of the object and of all its descendants out of date. */
void qb_object_dirty_subdivisions(QBObject *object);
/* qb_object_dirty_subdivisions for every part-selected object. */
void qb_selected_dirty_subdivisions(void);

/* ---- Positions ---- */

/* Recomputes every vertex of one copy from its weights (sources' positions
 * plus their pending offsets); a changed vertex is flagged for its normals.
 * O(weights of the copy). The weights are read into flat arrays the first
 * time (kept with the copy while its vertex count stays), and later calls
 * work from those. */
void qb_position_subdivided_vertices(QBObject *copy);
/* Frees a copy's flat weights (null is fine); the next reposition gathers
 * them again from the vertices' weights. */
void qb_subdiv_stencils_free(struct SubdivStencils *stencils);
/* The same for the copy's vertices that carry the mark flag only, written
 * without the normals flag: a drag's live preview. */
void qb_position_subdivided_marked_vertices(QBObject *copy);
/* For a drag of the object's marked vertices: in each built copy, lowest
 * first, a vertex is marked (and flagged for its normals) when any vertex it
 * is made from is marked, and unmarked otherwise; the surfaces of the finest
 * copy around its flagged vertices are flagged for their normals. Then the
 * same for every child. */
void qb_object_mark_subdivided_vertices(QBObject *object);

/* ---- Undo steps ---- */

/* Changes the level of every part-selected object and its descendants that
 * have surfaces by a signed amount (clamped at 0). Undo gives each object
 * the level it had; redo gives each the level this step set. */
class UndoableSubdivLevelChange : public Undoable {
 public:
  int amount;
  listitem *objects;    /* the objects whose level changed */
  listitem *old_levels; /* their levels before, as integer items */
  listitem *new_levels; /* their levels after */

  explicit UndoableSubdivLevelChange(int amount);
  ~UndoableSubdivLevelChange() override;
  void execute() override;
  void undo() override;
  void redo() override;
};

/* Makes the copy of the current level the mesh of each selected polygon
 * object that is subdivided, and the object's level 0. The step keeps the
 * former control meshes in objects of its own; undo and redo exchange the
 * meshes back and forth, so the same records come back each time. */
class UndoableCommitSubdivisions : public Undoable {
 public:
  listitem *objects;    /* the objects committed */
  listitem *copies;     /* objects holding their former control meshes (owned) */
  listitem *old_levels; /* their former levels, as integer items */

  UndoableCommitSubdivisions();
  ~UndoableCommitSubdivisions() override;
  void execute() override;
  void undo() override;
  void redo() override;
};

/* Sets one object's level (the command object_set_subdivision_level); undo
 * gives it the level it had. */
class UndoableObjectChangeSubdivision : public Undoable {
 public:
  QBObject *object;
  int new_level;
  int old_level;

  UndoableObjectChangeSubdivision(QBObject *object, int level);
  ~UndoableObjectChangeSubdivision() override;
  void execute() override;
  void undo() override;
};

/* ---- Command handlers ---- */

/* `adjust_subdivision_level`: records a level change by the amount as
 * "change subdiv level". */
void command_selected_change_subdivision_level(int amount);
/* `object_subdivision`: the same with amount 1. */
void selected_subdivide_objects(void);
/* `commit_subdivisions`: records the commit as "commit subdivisions". */
void selected_commit_subdivisions(void);
/* `remake_subdivisions`: marks the part-selected objects' copies out of date
 * and redraws; not undoable. */
void command_selected_remake_subdivisions(void);
/* `object_get_subdivision_level`: the object's level as "%d". */
void command_object_get_subdivision_level(QBObject *object);
/* `object_set_subdivision_level`: records "change subdivision level". */
void command_object_set_subdivision_level(QBObject *object, int level);

#endif
