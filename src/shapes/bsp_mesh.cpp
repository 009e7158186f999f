// The boolean operations of the space-partitioning trees on indexed triangle
// meshes: triangles in, fanned triangles out.
#include "shapes/bsp_tree.h"

namespace {


// Reads the indices three at a time. One or two left over at the end are ignored, and a triple
// that names a vertex past the end of the array is skipped whole, so a damaged index list costs
// triangles and not the whole operation.
std::vector<BspPolygon> triangles_of(const BspMesh &mesh) {
  std::vector<BspPolygon> polygons;
  const size_t count = mesh.vertices.size();
  for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    uint32_t i = mesh.indices[t], j = mesh.indices[t + 1], k = mesh.indices[t + 2];
    if (i >= count || j >= count || k >= count) continue;
    BspPolygon p;
    if (bsp_make_polygon({mesh.vertices[i], mesh.vertices[j], mesh.vertices[k]}, &p)) polygons.push_back(std::move(p));
  }
  return polygons;
}

// A polygon of n corners gives n - 2 triangles around its corner 0: five corners become (0, 1, 2),
// (0, 2, 3) and (0, 3, 4). This relies on the polygons being convex.
BspMesh fan(const std::vector<BspPolygon> &polygons) {
  BspMesh out;
  for (const BspPolygon &p : polygons)
    for (size_t k = 2; k < p.vertices.size(); k++)
      for (size_t c : {size_t(0), k - 1, k}) {
        out.indices.push_back((uint32_t)out.vertices.size());
        out.vertices.push_back(p.vertices[c]);
      }
  return out;
}

template <typename Operation>
BspMesh mesh_operation(const BspMesh &a, const BspMesh &b, Operation operation) {
  std::vector<BspPolygon> pa = triangles_of(a), pb = triangles_of(b);
  // Must stand before the trees are built, since building already counts polygons. The null stop
  // leaves the size bound as the one way to be cut short.
  BspWork work(bsp_work_bound(pa.size() + pb.size()), nullptr);
  std::unique_ptr<BspNode> ta = bsp_tree_of(std::move(pa)), tb = bsp_tree_of(std::move(pb));
  return fan(operation(*ta, *tb));
}

}  // namespace

BspMesh bsp_mesh_subtract(const BspMesh &a, const BspMesh &b) { return mesh_operation(a, b, bsp_subtract); }
BspMesh bsp_mesh_intersect(const BspMesh &a, const BspMesh &b) { return mesh_operation(a, b, bsp_intersect); }
BspMesh bsp_mesh_union(const BspMesh &a, const BspMesh &b) { return mesh_operation(a, b, bsp_union); }
