/* Unwrapping by least-squares conformal maps: surfaces get new texture
 * coordinates that keep their angles as well as a flat map can. Every
 * polygon is split into a triangle fan; two vertices of each connected piece
 * are pinned at their projection onto the plane of the two widest axes of
 * the mesh, and a sparse least-squares solve places all the others.
 *
 * Vertices marked as seams (VERTEX_SEAM) are cut apart for the solve: every
 * corner at a seam vertex gets a mesh vertex of its own, and keeps its own
 * result. Zero-area triangles are left out, and so are vertices that no
 * remaining triangle uses (their corners get the projection). A failed solve
 * writes nothing and says so in a message box. */
#ifndef QUIB_LSCM_H
#define QUIB_LSCM_H

#include <map>

#include "quib/list.h"
#include "quib/undo.h"

struct Vertex;

/* Unwraps the surfaces (all of one object) and writes the new coordinates
 * into their corners. 1 on success; 0 with the status "No surfaces selected"
 * for an empty list, with the message box "All surfaces must be in the same
 * single object for LSCM to work." when the owners differ, or with a message
 * when there is nothing to solve or the solve fails; nothing changes on 0.
 * Records no undo step (callers record one before). */
int surfaces_do_lscm(listitem *surfaces);

/* Handler of `object_lscm`: each selected object is unwrapped whole, in
 * selection order (seams are not used), as one undo step "LSCM unwrap". */
void selected_object_lscm(void);
/* Handler of `surfaces_lscm`: the selected surfaces, as the undo step "LSCM
 * unwrap"; "No surfaces selected" when there are none. */
void selected_surfaces_lscm(void);

/* Seam flags of vertices before a change (1 or 0 each); undo puts them back
 * and keeps the flags it replaced, which redo puts back. */
class UndoableVertexSeams : public Undoable {
 public:
  std::map<Vertex *, int> before;
  std::map<Vertex *, int> after;

  /* Records each listed vertex with its current seam flag. */
  explicit UndoableVertexSeams(listitem *vertices);
  ~UndoableVertexSeams() override;
  void execute() override;
  void undo() override;
  void redo() override;
};

/* Handler of `vertices_set_uv_seam`: sets (bit 0 of flag 1) or clears the
 * seam flag of every vertex the selection covers, as the step "set seams";
 * status "seams set on %d vertices". */
void selected_vertices_set_uv_seam(int flag);

#endif
