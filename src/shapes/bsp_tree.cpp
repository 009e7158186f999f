// Space-partitioning trees of convex polygons: splitting, building, clipping,
// inverting and the boolean operations made of them.
#include "shapes/bsp_tree.h"

#include <cmath>
#include <utility>

namespace {

const float kOnPlane = 1e-5f;

// The values are bits: FRONT | BACK is 3, which is SPANNING, and COPLANAR adds nothing. Or-ing the
// types of all corners therefore classifies the whole polygon, and or-ing two neighbours
// classifies an edge.
enum { COPLANAR = 0, FRONT = 1, BACK = 2, SPANNING = 3 };

float dot(const float *a, const float *b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The vertex at fraction s of the way from a to b, with 0 giving a. The normal is blended linearly
// and not brought back to unit length.
BspVertex lerp(const BspVertex &a, const BspVertex &b, float s) {
  BspVertex r;
  for (int k = 0; k < 3; k++) {
    r.pos[k] = a.pos[k] + (b.pos[k] - a.pos[k]) * s;
    r.normal[k] = a.normal[k] + (b.normal[k] - a.normal[k]) * s;
  }
  r.u = a.u + (b.u - a.u) * s;
  r.v = a.v + (b.v - a.v) * s;
  r.spare = (int)((float)a.spare + (float)(b.spare - a.spare) * s);
  return r;
}

// Corner order, corner normals and plane have to turn together, or later front and back tests
// would contradict the winding. The swaps meet in the middle: of five corners, 0 and 4 then 1 and
// 3 change places and 2 stays.
void reverse_polygon(BspPolygon *p) {
  std::vector<BspVertex> &v = p->vertices;
  for (size_t i = 0, j = v.size(); i < j / 2; i++) std::swap(v[i], v[j - 1 - i]);
  for (BspVertex &x : v)
    for (float &c : x.normal) c = -c;
  p->plane.flip();
}

// Appends the node and every node below it, parents before children.
template <typename Node>
void collect_nodes(Node *root, std::vector<Node *> *out) {
  out->push_back(root);
  // The output list doubles as the queue: the loop begins at the root just appended and keeps
  // running while children are added behind it. It goes by index because an append may move the
  // list's storage.
  for (size_t i = out->size() - 1; i < out->size(); i++) {
    Node *n = (*out)[i];
    if (n->front) out->push_back(n->front.get());
    if (n->back) out->push_back(n->back.get());
  }
}

// The innermost live scope of this thread, or null when there is none. Operations on other threads
// have their own.
thread_local BspWork *running_work = nullptr;

}  // namespace

// Remembers the scope it covers, so that the destructor can put it back. Scopes must therefore end
// in the reverse order of their creation, on the thread that made them.
BspWork::BspWork(size_t max_polygons, int (*stop)(void)) : limit_(max_polygons), stop_(stop), outer_(running_work) {
  running_work = this;
}

BspWork::~BspWork() { running_work = outer_; }

// For example, 1000 input polygons get 2,256,000.
size_t bsp_work_bound(size_t input_polygons) { return 2000000 + 256 * input_polygons; }

void bsp_count_polygons(size_t n) {
  BspWork *w = running_work;
  if (!w) return;
  w->made_ += n;
  // Reaching the limit exactly is still allowed; the next counted polygon throws.
  if (w->made_ > w->limit_) throw BspTooLarge();
  // The next poll is set from the current count, so one large step asks once and not several
  // times: a first step of 10000 asks once and moves the next poll to 14096.
  if (w->made_ >= w->next_poll_) {
    w->next_poll_ = w->made_ + 4096;
    if (w->stop_ && w->stop_()) throw BspStopped();
  }
}

bool bsp_plane_of(const std::vector<BspVertex> &vertices, BspPlane *plane) {
  *plane = BspPlane();
  const size_t n = vertices.size();
  if (n < 3) return false;
  const float *a = vertices[0].pos;
  // Corner 0 stays fixed while the other two vary, so a quad tries (0, 1, 2), (0, 1, 3) and then
  // (0, 2, 3). Later triples matter after a split, which can leave several corners on one line at
  // the start.
  for (size_t i = 1; i + 1 < n; i++) {
    const float *b = vertices[i].pos;
    const float ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    for (size_t j = i + 1; j < n; j++) {
      const float *c = vertices[j].pos;
      const float ac[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
      float nx = ab[1] * ac[2] - ab[2] * ac[1];
      float ny = ab[2] * ac[0] - ab[0] * ac[2];
      float nz = ab[0] * ac[1] - ab[1] * ac[0];
      float len = std::sqrt(nx * nx + ny * ny + nz * nz);
      // Written as a negation so that a length that is not a number is rejected along with zero;
      // an overflowed length fails the second test.
      if (!(len > 0) || !std::isfinite(len)) continue;
      plane->n[0] = nx / len, plane->n[1] = ny / len, plane->n[2] = nz / len;
      if (!plane->is_set()) continue;
      plane->w = dot(plane->n, a);
      return true;
    }
  }
  *plane = BspPlane();
  return false;
}

// On failure out keeps its old vertices but its plane is cleared, so it must not be used as a
// polygon then.
bool bsp_make_polygon(std::vector<BspVertex> vertices, BspPolygon *out) {
  if (!bsp_plane_of(vertices, &out->plane)) return false;
  out->vertices = std::move(vertices);
  return true;
}

// Classifies each corner by its signed distance from the plane, then hands the polygon on whole or
// cuts it in two. Callers may pass the same list for several outputs; build and clip_polygons both
// do, to choose where coplanar polygons go.
void bsp_split_polygon(const BspPlane &plane, const BspPolygon &polygon,
                       std::vector<BspPolygon> *coplanar_front, std::vector<BspPolygon> *coplanar_back,
                       std::vector<BspPolygon> *front, std::vector<BspPolygon> *back) {
  const std::vector<BspVertex> &v = polygon.vertices;
  const size_t n = v.size();
  int type = 0;
  std::vector<int> types(n);
  for (size_t i = 0; i < n; i++) {
    float t = dot(plane.n, v[i].pos) - plane.w;
    types[i] = t < -kOnPlane ? BACK : (t > kOnPlane ? FRONT : COPLANAR);
    type |= types[i];
  }
  switch (type) {
    // A polygon in the plane is sorted by its facing: the same way as the plane goes to
    // coplanar_front, otherwise to coplanar_back.
    case COPLANAR:
      (dot(plane.n, polygon.plane.n) > 0 ? coplanar_front : coplanar_back)->push_back(polygon);
      return;
    case FRONT:
      front->push_back(polygon);
      return;
    case BACK:
      back->push_back(polygon);
      return;
    default:
      break;
  }
  std::vector<BspVertex> f, b;
  for (size_t i = 0; i < n; i++) {
    size_t j = (i + 1) % n;
    int ti = types[i], tj = types[j];
    const BspVertex &vi = v[i], &vj = v[j];
    // A corner on the plane passes both this test and the next, so it joins both pieces and they
    // still meet along the cut.
    if (ti != BACK) f.push_back(vi);
    if (ti != FRONT) b.push_back(vi);
    // Just the edges that run from one side to the other need a new corner. If an end lies on the
    // plane, that end is itself the cut point and was added above.
    if ((ti | tj) == SPANNING) {
      const float d[3] = {vj.pos[0] - vi.pos[0], vj.pos[1] - vi.pos[1], vj.pos[2] - vi.pos[2]};
      // The fraction at which the edge meets the plane. With vi 3 in front and vj 1 behind, this
      // is -3 / -4 = 0.75, three quarters of the way to vj.
      float s = (plane.w - dot(plane.n, vi.pos)) / dot(plane.n, d);
      BspVertex mid = lerp(vi, vj, s);
      f.push_back(mid);
      b.push_back(mid);
    }
  }
  // Counted before the pieces are stored, and as two even if one of them is then dropped.
  bsp_count_polygons(2);
  BspPolygon piece;
  // Each piece gets a plane worked out from its own corners instead of inheriting the parent's.
  if (f.size() >= 3 && bsp_make_polygon(std::move(f), &piece)) front->push_back(std::move(piece));
  if (b.size() >= 3 && bsp_make_polygon(std::move(b), &piece)) back->push_back(std::move(piece));
}

BspNode::~BspNode() {
  // Children are detached onto a stack and freed leaf-wards one at a time.
  std::vector<std::unique_ptr<BspNode>> pending;
  if (front) pending.push_back(std::move(front));
  if (back) pending.push_back(std::move(back));
  while (!pending.empty()) {
    // By the time this node is destroyed its children have been moved to the stack, so its own
    // destructor finds nothing to descend into.
    std::unique_ptr<BspNode> node = std::move(pending.back());
    pending.pop_back();
    if (node->front) pending.push_back(std::move(node->front));
    if (node->back) pending.push_back(std::move(node->back));
  }
}

// Also works on a tree that already has planes: the new polygons are sorted down through the
// existing nodes, and new nodes are made just where a list arrives at a missing child. The boolean
// operations use this to merge one tree's polygons into the other.
void BspNode::build(std::vector<BspPolygon> list) {
  std::vector<std::pair<BspNode *, std::vector<BspPolygon>>> work;
  work.emplace_back(this, std::move(list));
  while (!work.empty()) {
    BspNode *node = work.back().first;
    // Taken out before the entry is popped, because the pushes further down reuse the stack's
    // storage. The node pointer stays valid since nodes live on the heap.
    std::vector<BspPolygon> polygons = std::move(work.back().second);
    work.pop_back();
    if (polygons.empty()) continue;
    bsp_count_polygons(polygons.size());
    size_t first = 0;
    if (!node->plane.is_set()) {
      // The polygon that gives the plane lies in it by definition. Tested
      // against it, a warped polygon or a sliver whose rounded normal is off
      // could fall to one side and build the same node again without end.
      node->plane = polygons[0].plane;
      node->polygons.push_back(std::move(polygons[0]));
      first = 1;
    }
    std::vector<BspPolygon> f, b;
    for (size_t i = first; i < polygons.size(); i++)
      bsp_split_polygon(node->plane, polygons[i], &node->polygons, &node->polygons, &f, &b);
    if (!b.empty()) {
      if (!node->back) node->back.reset(new BspNode);
      work.emplace_back(node->back.get(), std::move(b));
    }
    if (!f.empty()) {
      if (!node->front) node->front.reset(new BspNode);
      work.emplace_back(node->front.get(), std::move(f));
    }
  }
}

std::vector<BspPolygon> BspNode::clip_polygons(std::vector<BspPolygon> list) const {
  // Depth first, front before back: a task either clips a list by a node or
  // hands a finished list to the result, so the result keeps the order of
  // "front parts, then back parts" at every node.
  struct Task {
    const BspNode *node; /* null: the list is finished */
    std::vector<BspPolygon> polygons;
  };
  std::vector<BspPolygon> result;
  std::vector<Task> work;
  work.push_back({this, std::move(list)});
  while (!work.empty()) {
    Task task = std::move(work.back());
    work.pop_back();
    if (task.polygons.empty()) continue;
    // An empty tree has no plane and so clips nothing away.
    if (!task.node || !task.node->plane.is_set()) {
      for (BspPolygon &p : task.polygons) result.push_back(std::move(p));
      continue;
    }
    const BspNode *node = task.node;
    bsp_count_polygons(task.polygons.size());
    std::vector<BspPolygon> f, b;
    // Coplanar polygons follow their facing here: those facing as the node does count as in front,
    // and opposite ones as behind. The inverted passes in the boolean operations depend on this.
    for (const BspPolygon &p : task.polygons) bsp_split_polygon(node->plane, p, &f, &b, &f, &b);
    // Without a back child the space behind the plane is solid, so the pieces in b are inside it
    // and are dropped by not being pushed. This is where clipping removes material.
    if (node->back) work.push_back({node->back.get(), std::move(b)});
    // Pushed last so that it is popped first, which gives the front-before-back order. A missing
    // front child makes the task a finished list.
    work.push_back({node->front.get(), std::move(f)});
  }
  return result;
}

// Nodes keep their planes and children even when they lose all their polygons, so this tree still
// describes the same solid and can go on clipping others.
void BspNode::clip_to(const BspNode &tree) {
  std::vector<BspNode *> nodes;
  collect_nodes(this, &nodes);
  for (BspNode *n : nodes) n->polygons = tree.clip_polygons(std::move(n->polygons));
}

// The nodes are gathered first, so swapping children cannot disturb the walk. Inverting twice
// restores the tree.
void BspNode::invert() {
  std::vector<BspNode *> nodes;
  collect_nodes(this, &nodes);
  for (BspNode *n : nodes) {
    for (BspPolygon &p : n->polygons) reverse_polygon(&p);
    n->plane.flip();
    std::swap(n->front, n->back);
  }
}

std::vector<BspPolygon> BspNode::all_polygons() const {
  std::vector<BspPolygon> result;
  std::vector<const BspNode *> work{this};
  while (!work.empty()) {
    const BspNode *n = work.back();
    work.pop_back();
    result.insert(result.end(), n->polygons.begin(), n->polygons.end());
    if (n->back) work.push_back(n->back.get());
    if (n->front) work.push_back(n->front.get());
  }
  return result;
}

std::unique_ptr<BspNode> BspNode::clone() const {
  std::unique_ptr<BspNode> root(new BspNode);
  std::vector<std::pair<const BspNode *, BspNode *>> work{{this, root.get()}};
  while (!work.empty()) {
    const BspNode *from = work.back().first;
    BspNode *to = work.back().second;
    work.pop_back();
    // Counted before the copy, so a clone past the bound throws without making it; root then frees
    // what was built so far.
    bsp_count_polygons(from->polygons.size());
    to->polygons = from->polygons;
    to->plane = from->plane;
    if (from->front) {
      to->front.reset(new BspNode);
      work.emplace_back(from->front.get(), to->front.get());
    }
    if (from->back) {
      to->back.reset(new BspNode);
      work.emplace_back(from->back.get(), to->back.get());
    }
  }
  return root;
}

std::unique_ptr<BspNode> bsp_tree_of(std::vector<BspPolygon> polygons) {
  std::unique_ptr<BspNode> tree(new BspNode);
  tree->build(std::move(polygons));
  return tree;
}

// Uses A - B = not (not A or B): a is inverted, united with b as in bsp_union, and inverted back.
// The order of the steps matters, since each clip uses the other tree as the previous steps left
// it.
std::vector<BspPolygon> bsp_subtract(const BspNode &operand_a, const BspNode &operand_b) {
  std::unique_ptr<BspNode> a = operand_a.clone(), b = operand_b.clone();
  a->invert();
  a->clip_to(*b);
  b->clip_to(*a);
  // With b inverted, its faces that coincide with a's and face the same way now count as behind
  // and go. The earlier clip handled those facing the opposite way, so a shared face is not kept
  // from both trees.
  b->invert();
  b->clip_to(*a);
  b->invert();
  a->build(b->all_polygons());
  a->invert();
  // Builds a fresh tree from the surviving polygons and reads them back in its order; this may
  // split some of them again.
  return bsp_tree_of(a->all_polygons())->all_polygons();
}

// Uses A and B = not (not A or not B). Here b is first clipped while a is already inverted and b
// is not, then inverted and clipped again, which takes the place of the double inversion in the
// other two operations.
std::vector<BspPolygon> bsp_intersect(const BspNode &operand_a, const BspNode &operand_b) {
  std::unique_ptr<BspNode> a = operand_a.clone(), b = operand_b.clone();
  a->invert();
  b->clip_to(*a);
  b->invert();
  a->clip_to(*b);
  b->clip_to(*a);
  a->build(b->all_polygons());
  a->invert();
  return bsp_tree_of(a->all_polygons())->all_polygons();
}

// Each tree loses what lies inside the other, then b's remaining faces are added to a.
std::vector<BspPolygon> bsp_union(const BspNode &operand_a, const BspNode &operand_b) {
  std::unique_ptr<BspNode> a = operand_a.clone(), b = operand_b.clone();
  a->clip_to(*b);
  b->clip_to(*a);
  b->invert();
  b->clip_to(*a);
  b->invert();
  a->build(b->all_polygons());
  return bsp_tree_of(a->all_polygons())->all_polygons();
}
