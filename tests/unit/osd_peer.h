// OpenSubdiv as the outside peer of the subdivision tests: an object's mesh
// refined uniformly by Catmull-Clark, with its texture coordinates as a
// face-varying channel interpolated linearly.
#ifndef QUIB_TESTS_OSD_PEER_H
#define QUIB_TESTS_OSD_PEER_H

#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyDescriptor.h>
#include <opensubdiv/far/topologyRefinerFactory.h>

#include <memory>
#include <vector>

#include "quib/object.h"
#include "quib/vertex.h"

namespace osd_peer {

using namespace OpenSubdiv;

struct Point {
  float v[3] = {0, 0, 0};
  void Clear(void * = nullptr) { v[0] = v[1] = v[2] = 0; }
  void AddWithWeight(const Point &p, float w) {
    for (int i = 0; i < 3; i++) v[i] += w * p.v[i];
  }
};

struct Refined {
  std::vector<Point> positions;            // the finest level's vertices
  std::vector<std::vector<int>> faces;     // their vertex indexes
  std::vector<std::vector<Point>> uvs;     // per face corner (u, v, 0)
};

// The object's polygons (every surface, in list order) refined `level`
// times. Every corner has a texture coordinate of its own.
inline Refined refine(QBObject *object, int level) {
  int n = vertexlist_set_index(object->geom.vertexlist);
  std::vector<Point> verts((size_t)n);
  int i = 0;
  for (listitem *l = object->geom.vertexlist; l; l = l->next, i++) {
    Vertex *v = (Vertex *)l->data;
    verts[(size_t)i].v[0] = v->x, verts[(size_t)i].v[1] = v->y, verts[(size_t)i].v[2] = v->z;
  }
  std::vector<int> counts, indexes, fvar_indexes;
  std::vector<Point> uv;
  for (listitem *l = object->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    counts.push_back(s->numvert);
    for (listitem *c = s->svlist; c; c = c->next) {
      SVertex *corner = (SVertex *)c->data;
      indexes.push_back(corner->vertex->index);
      fvar_indexes.push_back((int)uv.size());
      Point p;
      p.v[0] = corner->u, p.v[1] = corner->v;
      uv.push_back(p);
    }
  }
  Far::TopologyDescriptor desc;
  desc.numVertices = n;
  desc.numFaces = (int)counts.size();
  desc.numVertsPerFace = counts.data();
  desc.vertIndicesPerFace = indexes.data();
  Far::TopologyDescriptor::FVarChannel channel;
  channel.numValues = (int)uv.size();
  channel.valueIndices = fvar_indexes.data();
  desc.numFVarChannels = 1;
  desc.fvarChannels = &channel;

  Sdc::Options options;
  options.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_ONLY);
  options.SetFVarLinearInterpolation(Sdc::Options::FVAR_LINEAR_ALL);
  std::unique_ptr<Far::TopologyRefiner> refiner(Far::TopologyRefinerFactory<Far::TopologyDescriptor>::Create(
      desc, Far::TopologyRefinerFactory<Far::TopologyDescriptor>::Options(Sdc::SCHEME_CATMARK, options)));
  refiner->RefineUniform(Far::TopologyRefiner::UniformOptions(level));

  Far::PrimvarRefiner primvar(*refiner);
  std::vector<Point> src = verts, src_uv = uv;
  for (int k = 1; k <= level; k++) {
    std::vector<Point> dst((size_t)refiner->GetLevel(k).GetNumVertices());
    std::vector<Point> dst_uv((size_t)refiner->GetLevel(k).GetNumFVarValues(0));
    primvar.Interpolate(k, src, dst);
    primvar.InterpolateFaceVarying(k, src_uv, dst_uv, 0);
    src.swap(dst);
    src_uv.swap(dst_uv);
  }
  Refined out;
  out.positions = src;
  const Far::TopologyLevel &last = refiner->GetLevel(level);
  for (int f = 0; f < last.GetNumFaces(); f++) {
    Far::ConstIndexArray fv = last.GetFaceVertices(f), fu = last.GetFaceFVarValues(f, 0);
    out.faces.emplace_back(fv.begin(), fv.end());
    std::vector<Point> corners;
    for (int j = 0; j < fu.size(); j++) corners.push_back(src_uv[(size_t)fu[j]]);
    out.uvs.push_back(corners);
  }
  return out;
}

}  // namespace osd_peer

#endif
