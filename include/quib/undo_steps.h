/* The shared undo steps: a change of selection, objects added to the world, a
 * copy of the whole world, a change of geometry recorded as added and removed
 * vertices and surfaces, vertex positions and texture coordinates. Plug-ins
 * build them or derive from them; the "add" functions build one and hand it
 * to add_undoable in one call and return what add_undoable returns.
 *
 * Ownership: a step owns the selection snapshots it holds, its copies of the
 * caller's lists, and whatever model items are out of the scene in its
 * current state (removed items while applied, added items while undone,
 * objects while undone, the world copy it holds). Its destructor frees
 * exactly those.
 *
 * Inside another step's execute, undo or redo the stacks take no new step:
 * add_undoable_change_selection then records nothing and returns 1 (the
 * running step owns the selection it restores); the other add functions are
 * refused (0) and leave the objects and lists the caller passed untouched. */
#ifndef QUIB_UNDO_STEPS_H
#define QUIB_UNDO_STEPS_H

#include <vector>

#include "quib/list.h"
#include "quib/selection.h"
#include "quib/undo.h"
#include "quib/vector.h"

class QBObject;
class QBWorld;
struct QBArray;
struct SVertex;
struct Surface;
struct Vertex;

/* A change of selection: execute keeps the selection to go back to. */
class UndoableSelection : public Undoable {
 protected:
  QBSelection *before; /* owned snapshots, or null */
  QBSelection *after;

 public:
  UndoableSelection();
  ~UndoableSelection() override;
  /* The before snapshot becomes the current selection. */
  void execute() override;
  /* Keeps the current selection as the after snapshot, puts back the before. */
  void undo() override;
  /* Puts back the after snapshot and releases it. */
  void redo() override;
};

/* One object added as the last child of the world, then selected alone.
 * Redo gives back the selection exactly as the step left it (in vertex mode
 * the order numbers too), whatever happened to the object's lists since. */
class UndoableAddObjectWorld : public UndoableSelection {
 protected:
  QBObject *object;
  int detached; /* 1 while undone: the step owns the object */

 public:
  explicit UndoableAddObjectWorld(QBObject *object);
  ~UndoableAddObjectWorld() override;
  void execute() override;
  void undo() override;
  void redo() override;
};

/* Objects put first among the world's children, in the caller's order, and
 * selected; redo gives back the selection exactly as the step left it. */
class UndoableAddObjectlistWorld : public Undoable {
 protected:
  QBSelection *snapshot; /* taken at construction */
  listitem *objects;     /* own copy, reverse order */
  int detached;
  QBSelection *after;    /* the selection the step left, kept by undo for redo */

 public:
  explicit UndoableAddObjectlistWorld(listitem *objects);
  ~UndoableAddObjectlistWorld() override;
  void execute() override;
  void undo() override;
  void redo() override;
};

/* A copy of the whole world, made at construction, before the caller changes
 * it. Adding or undoing it destroys every older step. Undo and redo exchange
 * the live world with the held one; afterwards nothing points into the world
 * that left: the current object is forgotten, the selection rebuilt, and the
 * world-replaced hook tells the views. */
class UndoableAll : public Undoable {
 protected:
  QBWorld *copy;         /* the older world while applied; null while undone */
  QBWorld *redo_world;   /* the newer world while undone; null while applied */
  QBSelection *snapshot; /* the newer world's selection, taken at undo */

 public:
  UndoableAll();
  ~UndoableAll() override;
  void execute() override;
  void undo() override;
  void redo() override;
};

/* A surface paired with a copy of its corner list. */
struct SVListBackup {
  Surface *surface;
  listitem *svlist;
};

/* A change of geometry: what was added and removed, and surfaces whose
 * corner lists changed. The operation fills the lists; derived classes
 * supply execute. */
class UndoableModifyGeometry : public Undoable {
 public:
  listitem *added_vertices;
  listitem *added_surfaces;
  listitem *removed_vertices;
  listitem *removed_surfaces;
  QBSelection *before;
  QBSelection *after;
  int applied;           /* 1 at construction */
  listitem *svlist_backups; /* of SVListBackup */

  UndoableModifyGeometry();
  ~UndoableModifyGeometry() override;
  void undo() override;
  void redo() override;
  /* The before snapshot of the current selection (replacing an earlier one). */
  void record_selection();
  /* Puts a backup of each surface's corner list first on the backups: the
   * step keeps the surface's own corners and the surface gets copies to
   * change (take corner pointers after this call). */
  void backup_svlists(listitem *surfaces);
  /* Exchanges each surface's corner list with its backup. */
  void swap_svlists();
  /* Frees every backed-up corner list and the backups. */
  void free_svlists();
};

/* A vertex moved by an offset. */
struct VertexTranslation {
  Vertex *vertex;
  Point3 offset;
};

/* UndoableModifyGeometry on growable arrays, with vertex translations; the
 * operation has made the change before handing the step over. */
class UndoableModifyGeometryVT : public Undoable {
 public:
  QBArray *added_vertices;
  QBArray *added_surfaces;
  QBArray *removed_vertices;
  QBArray *removed_surfaces;
  std::vector<VertexTranslation> translations;
  QBSelection *before;
  QBSelection *after;
  int applied;
  listitem *svlist_backups;

  UndoableModifyGeometryVT();
  ~UndoableModifyGeometryVT() override;
  void execute() override;
  void undo() override;
  void redo() override;
  void record_selection();
  void backup_svlists(listitem *surfaces);
  void swap_svlists();
  void free_svlists();
  void add_vertex_translation(Vertex *vertex, Point3 *offset);
};

/* A vertex and a position. */
struct VertexPositionRecord {
  Vertex *vertex;
  float x, y, z;
};

/* Vertex positions recorded before the caller moves the vertices; the after
 * positions are taken at the first undo. */
class UndoableVertexPositions : public Undoable {
 protected:
  std::vector<VertexPositionRecord> before_records;
  std::vector<VertexPositionRecord> after_records;
  int have_after;

 public:
  explicit UndoableVertexPositions(listitem *vertices);
  ~UndoableVertexPositions() override;
  void execute() override;
  void undo() override;
  void redo() override;
};

/* A corner and its texture coordinates. */
struct TextureCoordRecord {
  SVertex *corner;
  float u, v;
};

/* Texture coordinates recorded before the caller changes them: every corner
 * of the listed surfaces and every corner of the corner list. */
class UndoableChangeTextureCoords : public Undoable {
 protected:
  std::vector<TextureCoordRecord> before_records;
  listitem *surfaces; /* own copies of the caller's lists */
  listitem *corners;
  std::vector<TextureCoordRecord> after_records;
  int have_after;

 public:
  UndoableChangeTextureCoords(listitem *surfaces, listitem *corners);
  ~UndoableChangeTextureCoords() override;
  void execute() override;
  void undo() override;
  void redo() override;
};

/* Call before changing the selection. */
int add_undoable_change_selection(const char *name);
/* For an object not yet in the world; on 0 the object stays the caller's. */
int add_undoable_world_add_object(const char *name, QBObject *object);
/* For objects not yet in the world; the caller keeps its list. */
int add_undoable_world_add_objectlist(const char *name, listitem *objects);
/* Call before changing the world directly. */
int add_undoable_all(const char *name);
/* Call before moving the vertices; the caller keeps its list. */
int add_undoable_vertex_positions(const char *name, listitem *vertices);
/* Call before changing those texture coordinates; the caller keeps its lists.
 * The corner list holds SVertex corners. */
int add_undo_texture_coords(const char *name, listitem *surfaces, listitem *corners);

#endif
