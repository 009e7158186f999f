// The unwrapping mesh and its least-squares system, apart from the commands
// so that the benchmark can time the assembly against the bare solve.
//
// Stages: a mesh is built from an object or from surfaces (one mesh vertex
// per model vertex, or per corner at a seam vertex); the triangles of the
// surfaces' fans with area are kept with their local frames; every vertex
// gets its projection and each connected piece two pins; the normal
// equations of the free variables are assembled and solved; the results go
// back to the corners, each corner from its own mesh vertex.
#ifndef QUIB_EDIT_LSCM_MESH_H
#define QUIB_EDIT_LSCM_MESH_H

#include <Eigen/Sparse>
#include <vector>

#include "quib/list.h"

class QBObject;
struct SVertex;
struct Vertex;

struct LSCMVertex {
  double point[3];
  double tex[2];    // projection, then the solved coordinates
  Vertex *vertex;
  bool locked;
  int variable;     // index of its u among the free variables (v is next), or -1
};

// One triangle of a fan with its local frame: p1 - p0 = (a, 0), p2 - p0 = (c, d).
struct LSCMTriangle {
  int index[3];
  double a, c, d;
};

struct LSCMMesh {
  std::vector<LSCMVertex> vertex;
  std::vector<int> facet_start;     // first entry of each facet in `corner_vertex`; one past the end last
  std::vector<int> corner_vertex;   // mesh vertex of each corner, facets one after another
  std::vector<SVertex *> corner;    // the surface corner of each entry
  std::vector<char> facet_polygon;  // 1 for a polygon, 0 for a line (no triangles)
  std::vector<LSCMTriangle> triangles;
};

// The normal equations M x = rhs of the free variables.
struct LSCMSystem {
  Eigen::SparseMatrix<double> matrix;
  Eigen::VectorXd rhs;
  int free_variables = 0;
};

// Every corner of every surface of the object; one mesh vertex per model
// vertex, seams ignored.
void lscm_mesh_from_object(QBObject *object, LSCMMesh &mesh);
// The corners of the surfaces (of one object); seam vertices get a mesh
// vertex per corner. Uses the index field of the owner's vertices.
void lscm_mesh_from_surfaces(listitem *surfaces, LSCMMesh &mesh);
// The fan triangles with area, projection, pins per connected piece and the
// variable numbering. 0 when no triangle has area.
int lscm_prepare(LSCMMesh &mesh);
// The normal equations of the prepared mesh.
void lscm_assemble(const LSCMMesh &mesh, LSCMSystem &system);
// Progress of one unwrap: from this many triangles on, the bar shows the
// stages and Escape is asked for between them and while the factorisation
// runs. `stopped` holds once the user asked to stop.
const size_t lscm_progress_threshold = 4000;
struct LscmProgress {
  explicit LscmProgress(size_t triangles);
  ~LscmProgress();  // hides the bar it showed
  // Shows the percentage and asks for Escape; false once stopped.
  bool go_on(int percent);
  bool shown;
  bool stopped = false;
};

// Solves the system into the free vertices' coordinates; 0 when the solver
// fails or gives a value that is not finite (the mesh keeps its projection),
// and when the progress (if any) was stopped.
int lscm_solve(const LSCMSystem &system, LSCMMesh &mesh, LscmProgress *progress = nullptr);
// Vertices that no triangle with area uses take their place between the
// placed corners around them on their polygons' outlines.
void lscm_place_leftovers(LSCMMesh &mesh);
// The mesh's coordinates into the corners, each from its own mesh vertex.
void lscm_write_back(const LSCMMesh &mesh);
// prepare, assemble, solve, place the leftovers, with progress and Escape
// for a large mesh; 0 with a message when there is nothing to solve, the
// solve failed or the user stopped it ("LSCM unwrap cancelled"; `stopped`,
// when given, says which). Writes nothing.
int lscm_unwrap_mesh(LSCMMesh &mesh, bool *stopped = nullptr);
// The surfaces' mesh, unwrapped; 0 with the user told why (no surfaces,
// several owners, nothing to solve, a failed solve). Writes nothing.
int lscm_unwrap_surfaces(listitem *surfaces, LSCMMesh &mesh);

#endif
