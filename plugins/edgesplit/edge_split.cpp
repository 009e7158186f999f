// Edge splitting for the tool plug-ins.
#include "edge_split.h"

#include <vector>

namespace {

// The node whose corner is followed (cyclically) by the other end; `wraps`
// when that pair is the last and the first corner.
struct Gap {
  listitem *before;  // the new corner goes after this node; null: in front
  SVertex *from, *to;
};

bool find_gap(Surface *s, Vertex *a, Vertex *b, Gap *gap) {
  listitem *first = s->svlist;
  for (listitem *l = first; l; l = l->next) {
    listitem *next = l->next ? l->next : first;
    if (next == l) break;
    SVertex *p = (SVertex *)l->data, *q = (SVertex *)next->data;
    const bool forward = p->vertex == a && q->vertex == b, backward = p->vertex == b && q->vertex == a;
    if (!forward && !backward) continue;
    // After the last corner the new one closes the loop: it goes in front.
    gap->before = l->next ? l : nullptr;
    gap->from = forward ? p : q;
    gap->to = forward ? q : p;
    return true;
  }
  return false;
}

float lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

Vertex *edge_split_at(QBEdge_t *edge, const Point3 &point, float share) {
  std::vector<std::pair<Surface *, Gap>> gaps;
  for (listitem *l = edge->surfaces; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    Gap gap;
    if (!s->owner || !find_gap(s, edge->v1, edge->v2, &gap)) return nullptr;
    gaps.push_back({s, gap});
  }
  if (gaps.empty()) return nullptr;
  QBObject *owner = gaps.front().first->owner;
  Vertex *v = new_vertex_set(point.x, point.y, point.z);
  object_add_vertex_head(owner, v);
  for (auto &[s, gap] : gaps) {
    SVertex *c = new_svertex(v, lerp(gap.from->u, gap.to->u, share), lerp(gap.from->v, gap.to->v, share));
    c->normal = {lerp(gap.from->normal.x, gap.to->normal.x, share), lerp(gap.from->normal.y, gap.to->normal.y, share),
                 lerp(gap.from->normal.z, gap.to->normal.z, share)};
    if (gap.before) {
      listitem *node = (listitem *)myalloc(sizeof(listitem));
      node->data = c;
      node->next = gap.before->next;
      gap.before->next = node;
    } else {
      list_add_item_head(&s->svlist, c);
    }
    s->numvert++;
    s->flags |= SURFACE_NORMAL_DIRTY;
    qb_object_touch(s->owner);
  }
  return v;
}
