// Value snapshots of a scene and their comparison.
#include "scene_snapshot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>
#include <unordered_map>

#include "quib/object.h"
#include "quib/selection.h"
#include "quib/vertex.h"

namespace {

// These masks choose the flag bits a snapshot keeps. A bit outside them is dropped in snap_object,
// so a change in it is never reported as a difference. Corner flags have no mask and are stored
// whole.
const unsigned int kVertexLasting = VERTEX_SELECTED | VERTEX_SEAM;
const unsigned int kSurfaceLasting = SURFACE_SMOOTH | SURFACE_TWOSIDED | SURFACE_SELECTED | SURFACE_HIDDEN;
const unsigned int kObjectLasting = OBJECT_SELECTED | OBJECT_VISIBLE | OBJECT_LOCKED;

// The order takes in the same fields that same_corner compares. Two equal sets of items therefore
// sort into the same sequence, which the exact comparison in first_unmatched relies on; a field
// added to one must be added to the other.
bool corner_less(const SnapshotCorner &a, const SnapshotCorner &b) {
  return std::tie(a.x, a.y, a.z, a.foreign, a.u, a.v, a.flags) < std::tie(b.x, b.y, b.z, b.foreign, b.u, b.v, b.flags);
}

bool surface_less(const SnapshotSurface &a, const SnapshotSurface &b) {
  // Material, type and flags decide first, and corners are looked at only when all three are
  // equal. Corners keep their stored order here, so the same polygon started from another corner
  // sorts elsewhere.
  if (std::tie(a.material, a.type, a.flags) != std::tie(b.material, b.type, b.flags))
    return std::tie(a.material, a.type, a.flags) < std::tie(b.material, b.type, b.flags);
  return std::lexicographical_compare(a.corners.begin(), a.corners.end(), b.corners.begin(), b.corners.end(),
                                      corner_less);
}

bool vertex_less(const SnapshotVertex &a, const SnapshotVertex &b) {
  return std::tie(a.x, a.y, a.z, a.flags, a.selection_order) < std::tie(b.x, b.y, b.z, b.flags, b.selection_order);
}

// Copies one object and, by recursion, its children into plain values, with no pointer into the
// model left behind. Vertices and surfaces end up sorted, so their list order in the model does
// not count, while children keep theirs and are later compared by position.
SnapshotObject snap_object(QBObject *o) {
  SnapshotObject s;
  // A null string is stored as an empty one, so the two compare as equal.
  s.name = o->name ? o->name : "";
  s.data = o->data ? o->data : "";
  s.url = o->url ? o->url : "";
  s.type = o->type;
  s.flags = o->flags & kObjectLasting;
  // The order number is read only from selected items. An unselected one stores 0, so a number
  // left over from an earlier selection makes no difference; vertices are treated the same way
  // below.
  s.selection_order = (o->flags & OBJECT_SELECTED) ? o->selection_order : 0;
  s.loc[0] = o->loc.x;
  s.loc[1] = o->loc.y;
  s.loc[2] = o->loc.z;
  s.crease_angle = o->crease_angle;
  s.texture_index = o->texture_index;
  s.has_texture = o->has_texture;
  for (int i = 0; i < 2; i++) {
    s.texture_repeat[i] = o->texture_repeat[i];
    s.texture_offset[i] = o->texture_offset[i];
  }
  s.subdivision_level = o->subdivision_level;
  // Serves as a membership test for the corners below. It has to be filled from the whole vertex
  // list before the first surface is read.
  std::unordered_map<Vertex *, int> index;
  int i = 0;
  for (listitem *l = o->geom.vertexlist; l; l = l->next, i++) {
    Vertex *v = static_cast<Vertex *>(l->data);
    index[v] = i;
    bool selected = v->flags & VERTEX_SELECTED;
    s.vertices.push_back({v->x, v->y, v->z, v->flags & kVertexLasting, selected ? (int)v->selection_order : 0});
  }
  for (listitem *l = o->geom.surfacelist; l; l = l->next) {
    Surface *f = static_cast<Surface *>(l->data);
    SnapshotSurface sf{f->col, f->type, f->flags & kSurfaceLasting, {}};
    for (listitem *c = f->svlist; c; c = c->next) {
      SVertex *corner = static_cast<SVertex *>(c->data);
      Vertex *cv = corner->vertex;
      // A corner is foreign when its vertex is not in this object's own vertex list. The position
      // alone would hide this, since a vertex of another object may lie at the same place.
      int foreign = index.find(cv) == index.end();
      sf.corners.push_back({cv->x, cv->y, cv->z, foreign, corner->u, corner->v, corner->flags});
    }
    s.surfaces.push_back(sf);
  }
  // Sorting waits until the surfaces are read, and it orders the copies only; the model's own
  // lists stay as they are.
  std::sort(s.vertices.begin(), s.vertices.end(), vertex_less);
  std::sort(s.surfaces.begin(), s.surfaces.end(), surface_less);
  for (listitem *k = o->children; k; k = k->next) s.children.push_back(snap_object(static_cast<QBObject *>(k->data)));
  return s;
}

// The comparison's tolerance on positions: 0 compares exactly. With an
// absolute tolerance, positions are near when they differ by at most that
// much; else by at most position_tolerance × (1 + their size).
float position_tolerance = 0;
float absolute_tolerance = 0;
// A surface's corners compare as a cycle: the same corners in the same
// winding from any first corner.
bool corner_cycles = false;

// Equal values pass first, so exact mode needs no arithmetic. NaN is near nothing, itself
// included. In the relative case the added 1 keeps the allowance from vanishing around zero: with
// a tolerance of 0.001, 99 and 99.05 give a scale of 100.05 and may differ by 0.10005, so they are
// near.
bool near(float a, float b) {
  if (a == b) return true;
  if (absolute_tolerance > 0) return std::fabs(a - b) <= absolute_tolerance;
  if (position_tolerance == 0) return false;
  float scale = 1 + std::max(std::fabs(a), std::fabs(b));
  return std::fabs(a - b) <= position_tolerance * scale;
}

// Only the position is allowed a tolerance; flags and selection order have to be identical in
// every mode.
bool same_vertex(const SnapshotVertex &a, const SnapshotVertex &b) {
  return near(a.x, b.x) && near(a.y, b.y) && near(a.z, b.z) && a.flags == b.flags &&
         a.selection_order == b.selection_order;
}

// Texture coordinates are compared exactly even when positions have a tolerance.
bool same_corner(const SnapshotCorner &a, const SnapshotCorner &b) {
  return near(a.x, b.x) && near(a.y, b.y) && near(a.z, b.z) && a.foreign == b.foreign && a.u == b.u &&
         a.v == b.v && a.flags == b.flags;
}

bool same_surface(const SnapshotSurface &a, const SnapshotSurface &b) {
  if (a.material != b.material || a.type != b.type || a.flags != b.flags || a.corners.size() != b.corners.size())
    return false;
  const size_t n = a.corners.size();
  // Tries b from each starting corner when cycles are allowed, else only from its first. For
  // corners A B C against C A B, turn 0 fails at once and turn 1 pairs a[0] with b[1], a[1] with
  // b[2] and a[2] with b[0]. The index only runs forwards, so a reversed winding is not accepted
  // as a turn. With no corners the single pass finds i == n and the surfaces match.
  for (size_t turn = 0; turn < (corner_cycles ? std::max<size_t>(n, 1) : 1); turn++) {
    size_t i = 0;
    while (i < n && same_corner(a.corners[i], b.corners[(i + turn) % n])) i++;
    if (i == n) return true;
  }
  return false;
}

// How far apart two matching items lie (the nearest candidates are paired
// first).
float gap(const SnapshotVertex &a, const SnapshotVertex &b) {
  return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z);
}
// Corners are paired by index, without trying turns, so a surface that matches only after a turn
// gets a larger gap. That affects which pair is tried first, not whether a full matching is found.
float gap(const SnapshotSurface &a, const SnapshotSurface &b) {
  float g = 0;
  for (size_t i = 0; i < a.corners.size() && i < b.corners.size(); i++)
    g += std::fabs(a.corners[i].x - b.corners[i].x) + std::fabs(a.corners[i].y - b.corners[i].y) +
         std::fabs(a.corners[i].z - b.corners[i].z);
  return g;
}

// A point that moves by at most t along each axis when the item's
// positions do (in any corner order): where candidates are looked for.
std::array<float, 3> anchor(const SnapshotVertex &v) { return {v.x, v.y, v.z}; }
// Takes the least x, y and z over the corners, each on its own, so the result need not be a
// corner. It is the same for any starting corner, as corner cycles require.
std::array<float, 3> anchor(const SnapshotSurface &f) {
  // A surface without corners stays at the origin, so all such surfaces meet in one cell and can
  // still be paired.
  std::array<float, 3> low = {0, 0, 0};
  for (size_t i = 0; i < f.corners.size(); i++) {
    const SnapshotCorner &c = f.corners[i];
    low = i == 0 ? std::array<float, 3>{c.x, c.y, c.z}
                 : std::array<float, 3>{std::min(low[0], c.x), std::min(low[1], c.y), std::min(low[2], c.z)};
  }
  return low;
}

// The largest size of the item's coordinates.
float extent(const SnapshotVertex &v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }
float extent(const SnapshotSurface &f) {
  float e = 0;
  for (const SnapshotCorner &c : f.corners) e = std::max({e, std::fabs(c.x), std::fabs(c.y), std::fabs(c.z)});
  return e;
}

// The farthest two positions that compare equal may lie apart along an
// axis, for items whose coordinates stay within `largest`.
float reach(float largest) {
  // Has to follow the rules of near: an absolute tolerance wins, else the bound grows with the
  // coordinate. Taking the largest coordinate of all gives a bound no smaller than near allows for
  // any single pair.
  if (absolute_tolerance > 0) return absolute_tolerance;
  return position_tolerance * (1 + largest);
}

// Index of the first item of a that no item of b matches, or -1 when every
// item has its own match. In sorted order first; with a tolerance, items
// that moved by rounding may sort differently, and pairing in order may
// give an item a neighbour within the tolerance that is not its own (three
// vertices 1e-4 apart on a line, one of them rounded across the sort's
// tie), so the pairs are then found as a largest matching: candidates within
// reach, the nearest paired first, then augmenting paths for those left.
template <typename T, typename Same>
long first_unmatched(const std::vector<T> &a, const std::vector<T> &b, Same same) {
  // b is indexed by a's positions, so it must hold at least as many items as a; diff_object
  // compares the counts before calling. When the sorted lists agree item by item, the costly
  // matching below is skipped.
  size_t i = 0;
  while (i < a.size() && same(a[i], b[i])) i++;
  if (i == a.size()) return -1;
  // In exact mode both lists are in the same strict order, so the first place where they part
  // already proves a difference.
  if (position_tolerance == 0 && absolute_tolerance == 0 && !corner_cycles) return (long)i;
  // Items with an infinite or NaN extent are left out, since a single one would otherwise make the
  // cells infinitely wide.
  float largest = 0;
  for (const std::vector<T> *side : {&a, &b})
    for (const T &item : *side)
      if (std::isfinite(extent(item))) largest = std::max(largest, extent(item));
  // Cells wider than the reach: two positions within it lie in the same or
  // neighbouring cells, whatever the division rounds.
  const float t = reach(largest);
  // With a reach of 0.01 a cell is 0.015 wide: 0.014 falls in cell 0 and 0.024 in cell 1, which
  // the neighbour search still covers. The reach can be 0 when only corner cycles are allowed;
  // matching positions are then equal and share a cell of any width, so 1 will do.
  const double cell = t > 0 ? 1.5 * (double)t : 1.0;
  auto cell_of = [&](float c) {
    if (std::isnan(c)) return 0ll;  // matches nothing anyway
    double k = std::floor((double)c / cell);
    // The clamp comes before the conversion because turning an infinite or too large double into
    // an integer is undefined. It also leaves room for the steps of -1 and +1 taken from the cell
    // below.
    return (long long)std::clamp(k, -1e15, 1e15);
  };
  using Cell = std::array<long long, 3>;
  // Sorts the items of b into a grid by their anchors, so that an item of a is tested only against
  // those in the 27 cells around it and not against the whole list.
  std::map<Cell, std::vector<size_t>> cells;
  for (size_t m = 0; m < b.size(); m++) {
    std::array<float, 3> p = anchor(b[m]);
    cells[{cell_of(p[0]), cell_of(p[1]), cell_of(p[2])}].push_back(m);
  }
  struct Pair {
    float gap;
    size_t a, b;
  };
  std::vector<Pair> pairs;
  // candidates[j] lists the items of b that a[j] may be paired with, whatever pairs are chosen
  // first. The search for augmenting paths needs the complete list.
  std::vector<std::vector<size_t>> candidates(a.size());
  for (size_t j = 0; j < a.size(); j++) {
    std::array<float, 3> p = anchor(a[j]);
    const Cell c = {cell_of(p[0]), cell_of(p[1]), cell_of(p[2])};
    for (long long dx = -1; dx <= 1; dx++)
      for (long long dy = -1; dy <= 1; dy++)
        for (long long dz = -1; dz <= 1; dz++) {
          auto found = cells.find({c[0] + dx, c[1] + dy, c[2] + dz});
          if (found == cells.end()) continue;
          for (size_t m : found->second)
            if (same(a[j], b[m])) {
              candidates[j].push_back(m);
              pairs.push_back({gap(a[j], b[m]), j, m});
            }
        }
  }
  const size_t none = (size_t)-1;
  std::vector<size_t> partner_of_a(a.size(), none), partner_of_b(b.size(), none);
  // Pairs with equal gaps stay in the order they were found, so the same input gives the same
  // pairing.
  std::stable_sort(pairs.begin(), pairs.end(), [](const Pair &p, const Pair &q) { return p.gap < q.gap; });
  for (const Pair &p : pairs)
    if (partner_of_a[p.a] == none && partner_of_b[p.b] == none) partner_of_a[p.a] = p.b, partner_of_b[p.b] = p.a;
  // An item left over takes a partner from another item that has a second
  // candidate, and so on (breadth first, so no deep recursion).
  std::vector<size_t> came_from(b.size()), seen(b.size(), none);
  for (size_t j = 0; j < a.size(); j++) {
    if (partner_of_a[j] != none) continue;
    std::vector<size_t> queue = {j};
    size_t free_b = none;
    for (size_t q = 0; q < queue.size() && free_b == none; q++)
      for (size_t m : candidates[queue[q]]) {
        if (seen[m] == j) continue;
        seen[m] = j;
        came_from[m] = queue[q];
        if (partner_of_b[m] == none) {
          free_b = m;
          break;
        }
        // m is taken, so its present partner joins the queue to look for another candidate. It was
        // itself matched, so partner_of_b[m] is a real index here.
        queue.push_back(partner_of_b[m]);
      }
    // No chain of swaps frees a partner for a[j], so no matching of all items exists and the
    // search can stop here.
    if (free_b == none) return (long)j;
    // Walks back from the free item to j, moving each partner along. Say a0 holds b0 and could
    // take b1, while a1 can take only b0: the search for a1 ends at b1, a0 moves to b1, then a1
    // gets b0. The old partner has to be read before it is overwritten, as it is the next step of
    // the walk.
    for (size_t m = free_b; m != none;) {
      const size_t x = came_from[m], next = partner_of_a[x];
      partner_of_a[x] = m;
      partner_of_b[m] = x;
      m = x == j ? none : next;
    }
  }
  return -1;
}

// With a tolerance the items are compared in an order that rounding noise
// rarely changes: positions rounded to 1/1024 first.
float coarse(float v) { return std::nearbyint(v * 1024.0f); }

// Works on a copy, so the snapshot keeps its exact order. Rounding puts 0.4999 and 0.5001 both at
// 512 and so in the same place, while two values either side of a rounding limit may still swap;
// first_unmatched then falls back on its matching.
std::vector<SnapshotVertex> coarse_sorted(std::vector<SnapshotVertex> v) {
  auto key = [](const SnapshotVertex &x) {
    return std::make_tuple(coarse(x.x), coarse(x.y), coarse(x.z), x.flags, x.selection_order);
  };
  std::stable_sort(v.begin(), v.end(), [&](const SnapshotVertex &a, const SnapshotVertex &b) { return key(a) < key(b); });
  return v;
}

std::vector<SnapshotSurface> coarse_sorted(std::vector<SnapshotSurface> v) {
  auto less = [](const SnapshotSurface &a, const SnapshotSurface &b) {
    // The corner count is part of the head, so once the heads are equal the loop below can index
    // both corner lists with one range.
    auto head = [](const SnapshotSurface &x) { return std::make_tuple(x.material, x.type, x.flags, x.corners.size()); };
    if (head(a) != head(b)) return head(a) < head(b);
    for (size_t i = 0; i < a.corners.size(); i++) {
      auto ka = std::make_tuple(coarse(a.corners[i].x), coarse(a.corners[i].y), coarse(a.corners[i].z));
      auto kb = std::make_tuple(coarse(b.corners[i].x), coarse(b.corners[i].y), coarse(b.corners[i].z));
      if (ka != kb) return ka < kb;
    }
    return false;
  };
  if (corner_cycles)  // each cycle starts at its least corner, so that equal cycles sort alike
    for (SnapshotSurface &f : v) {
      // Texture coordinates separate corners whose rounded positions are equal. The cycle is
      // rotated and not sorted, which keeps its winding. Noise can still choose another first
      // corner, so same_surface tries the turns all the same.
      auto key = [](const SnapshotCorner &c) { return std::make_tuple(coarse(c.x), coarse(c.y), coarse(c.z), c.u, c.v); };
      auto least = std::min_element(f.corners.begin(), f.corners.end(),
                                    [&](const SnapshotCorner &p, const SnapshotCorner &q) { return key(p) < key(q); });
      std::rotate(f.corners.begin(), least, f.corners.end());
    }
  std::stable_sort(v.begin(), v.end(), less);
  return v;
}

std::string num(const char *what, double a, double b) {
  char text[160];
  std::snprintf(text, sizeof text, "%s: %g != %g", what, a, b);
  return text;
}

// Returns a text for the first difference found, or an empty string for equal objects. Single
// values and counts are checked before the lists are matched. The path gains the name and the
// child's index at each level, such as "/root#0/cube", which tells apart children of the same
// name.
std::string diff_object(const SnapshotObject &a, const SnapshotObject &b, const std::string &path) {
  std::string here = path + "/" + a.name;
  if (a.name != b.name) return here + ": name " + a.name + " != " + b.name;
  if (a.data != b.data || a.url != b.url) return here + ": data or url";
  if (a.type != b.type) return here + num(": type", a.type, b.type);
  if (a.flags != b.flags) return here + num(": flags", a.flags, b.flags);
  if (a.selection_order != b.selection_order) return here + num(": order", a.selection_order, b.selection_order);
  for (int i = 0; i < 3; i++)
    if (!near(a.loc[i], b.loc[i])) return here + num(": loc", a.loc[i], b.loc[i]);
  // Crease angle and the texture settings below are compared exactly in every mode; in this
  // function the tolerance reaches the location, the vertices and the corners.
  if (a.crease_angle != b.crease_angle || a.texture_index != b.texture_index) return here + ": settings";
  if (a.has_texture != b.has_texture) return here + num(": has texture", a.has_texture, b.has_texture);
  for (int i = 0; i < 2; i++)
    if (a.texture_repeat[i] != b.texture_repeat[i] || a.texture_offset[i] != b.texture_offset[i])
      return here + ": texture repeats or offsets";
  if (a.subdivision_level != b.subdivision_level)
    return here + num(": subdivision level", a.subdivision_level, b.subdivision_level);
  // This check must stay ahead of first_unmatched, which uses one index for both lists.
  if (a.vertices.size() != b.vertices.size())
    return here + num(": vertex count", (double)a.vertices.size(), (double)b.vertices.size());
  // Exact mode can use the snapshots' own order. Any loosened rule needs the coarse order instead,
  // on both sides alike.
  const bool tolerant = position_tolerance > 0 || absolute_tolerance > 0 || corner_cycles;
  const std::vector<SnapshotVertex> av = tolerant ? coarse_sorted(a.vertices) : a.vertices,
                                    bv = tolerant ? coarse_sorted(b.vertices) : b.vertices;
  // Index 0 is a valid miss, so the test is for 0 or more and not for a nonzero value.
  if (long miss = first_unmatched(av, bv, same_vertex); miss >= 0) {
    size_t i = (size_t)miss;
    // y is merely the item at the same index in the other list. In a tolerant comparison it may
    // have a good partner of its own, so the message shows where x failed and not always what it
    // turned into.
    const SnapshotVertex &x = av[i], &y = bv[i];
    char text[200];
    std::snprintf(text, sizeof text, ": v%zu (%g %g %g f%u o%d) != (%g %g %g f%u o%d)", i, x.x, x.y, x.z, x.flags,
                  x.selection_order, y.x, y.y, y.z, y.flags, y.selection_order);
    return here + text;
  }
  if (a.surfaces.size() != b.surfaces.size())
    return here + num(": surface count", (double)a.surfaces.size(), (double)b.surfaces.size());
  const std::vector<SnapshotSurface> as = tolerant ? coarse_sorted(a.surfaces) : a.surfaces,
                                     bs = tolerant ? coarse_sorted(b.surfaces) : b.surfaces;
  // The index in the message counts in the sorted list, not in the model's surface list.
  if (long miss = first_unmatched(as, bs, same_surface); miss >= 0) {
    size_t i = (size_t)miss;
    std::string text = here + ": surface " + std::to_string(i);
    for (const SnapshotSurface *f : {&as[i], &bs[i]}) {
      text += " [";
      for (const SnapshotCorner &c : f->corners) {
        char one[120];
        std::snprintf(one, sizeof one, " (%g %g %g%s uv %g %g)", c.x, c.y, c.z, c.foreign ? " foreign" : "", c.u, c.v);
        text += one;
      }
      text += " ]";
    }
    return text;
  }
  if (a.children.size() != b.children.size())
    return here + num(": child count", (double)a.children.size(), (double)b.children.size());
  // Children are paired by position, so the same children in another order count as a difference.
  for (size_t i = 0; i < a.children.size(); i++) {
    std::string d = diff_object(a.children[i], b.children[i], here + "#" + std::to_string(i));
    if (!d.empty()) return d;
  }
  return "";
}

}  // namespace

// Compares exactly whatever tolerance is set, unlike the operators of SnapshotObject and
// SceneSnapshot, which go through near and the file's tolerance variables.
bool SnapshotCorner::operator==(const SnapshotCorner &o) const {
  return x == o.x && y == o.y && z == o.z && foreign == o.foreign && u == o.u && v == o.v && flags == o.flags;
}
bool SnapshotSurface::operator==(const SnapshotSurface &o) const {
  return material == o.material && type == o.type && flags == o.flags && corners == o.corners;
}
bool SnapshotVertex::operator==(const SnapshotVertex &o) const {
  return x == o.x && y == o.y && z == o.z && flags == o.flags && selection_order == o.selection_order;
}
// The tolerances are back at 0 whenever no tolerant comparison is running, which makes this exact.
// A snapshot that holds a NaN position is therefore unequal even to itself.
bool SnapshotObject::operator==(const SnapshotObject &o) const { return diff_object(*this, o, "").empty(); }
bool SceneSnapshot::operator==(const SceneSnapshot &o) const { return scene_difference(*this, o).empty(); }

SceneSnapshot take_scene_snapshot(QBObject *top) {
  // Everything starts at zero, so a missing root leaves an empty object and an invalid selection
  // box leaves zeros.
  SceneSnapshot s{};
  QBObject *root = top ? top : qb_get_world();
  if (root) s.world = snap_object(root);
  // Mode, counts and box describe the whole selection, even when top limits the objects to one
  // tree.
  QBSelection *sel = qb_get_selection();
  s.select_mode = qb_get_select_mode();
  s.numvert = sel->numvert;
  s.numsurface = sel->numsurface;
  s.numobjects = sel->numobjects;
  s.box_valid = sel->valid;
  // The limits are copied only from a valid box; whatever an invalid one still holds would
  // otherwise show up as a difference.
  if (sel->valid) {
    s.box_min[0] = sel->min.x, s.box_min[1] = sel->min.y, s.box_min[2] = sel->min.z;
    s.box_max[0] = sel->max.x, s.box_max[1] = sel->max.y, s.box_max[2] = sel->max.z;
  }
  return s;
}

std::string scene_difference(const SceneSnapshot &a, const SceneSnapshot &b, float tolerance) {
  // Passes the tolerance to near through the shared variable, since the comparison functions take
  // no such argument. It must return to 0 afterwards, or later uses of == would be loose too. Two
  // comparisons must not run at the same time.
  position_tolerance = tolerance;
  std::string d = scene_difference(a, b);
  position_tolerance = 0;
  return d;
}

namespace {

// Grows the box over an object's tree: vertices, corners and the locations
// of placed objects.
void grow_box(const SnapshotObject &o, float lo[3], float hi[3]) {
  // The size test leaves out infinite, NaN and huge values, so one stray coordinate does not
  // stretch the box. Each axis is tested alone, and the other two still count.
  auto grow = [&](float x, float y, float z) {
    const float p[3] = {x, y, z};
    for (int i = 0; i < 3; i++)
      if (std::fabs(p[i]) < 1e38f) {
        lo[i] = std::min(lo[i], p[i]);
        hi[i] = std::max(hi[i], p[i]);
      }
  };
  for (const SnapshotVertex &v : o.vertices) grow(v.x, v.y, v.z);
  for (const SnapshotSurface &f : o.surfaces)
    for (const SnapshotCorner &c : f.corners) grow(c.x, c.y, c.z);
  grow(o.loc[0], o.loc[1], o.loc[2]);
  for (const SnapshotObject &k : o.children) grow_box(k, lo, hi);
}

}  // namespace

float scene_size(const SceneSnapshot &s) {
  // The box starts inside out. If nothing grows an axis, its high end stays below its low end and
  // it is skipped, so the result is 0 and not a negative size.
  float lo[3] = {3e38f, 3e38f, 3e38f}, hi[3] = {-3e38f, -3e38f, -3e38f};
  grow_box(s.world, lo, hi);
  float size = 0;
  for (int i = 0; i < 3; i++)
    if (hi[i] >= lo[i]) size = std::max(size, hi[i] - lo[i]);
  return size;
}

std::string scene_difference_in_scene(const SceneSnapshot &a, const SceneSnapshot &b, float share, float size) {
  // One allowance holds for the whole scene, taken from its largest side: a share of 0.00001 with
  // sizes 20 and 18 and a passed size of 0 allows 0.0002. The passed size can only raise it, and
  // the 1 keeps it from shrinking to nothing in a tiny or empty scene.
  absolute_tolerance = share * std::max({scene_size(a), scene_size(b), size, 1.0f});
  corner_cycles = true;
  std::string d = scene_difference(a, b);
  absolute_tolerance = 0;
  corner_cycles = false;
  return d;
}

// The selection's totals come first because they are cheap and name the trouble briefly. The box
// uses near, so it follows the tolerance in force; two invalid boxes are equal, being all zeros.
std::string scene_difference(const SceneSnapshot &a, const SceneSnapshot &b) {
  if (a.select_mode != b.select_mode) return num("select mode", a.select_mode, b.select_mode);
  if (a.numvert != b.numvert) return num("selected vertices", a.numvert, b.numvert);
  if (a.numsurface != b.numsurface) return num("selected surfaces", a.numsurface, b.numsurface);
  if (a.numobjects != b.numobjects) return num("selected objects", a.numobjects, b.numobjects);
  if (a.box_valid != b.box_valid) return num("box valid", a.box_valid, b.box_valid);
  for (int i = 0; i < 3; i++)
    if (!near(a.box_min[i], b.box_min[i]) || !near(a.box_max[i], b.box_max[i]))
      return "selection box axis " + std::to_string(i) + ": " + std::to_string(a.box_min[i]) + " .. " +
             std::to_string(a.box_max[i]) + " against " + std::to_string(b.box_min[i]) + " .. " +
             std::to_string(b.box_max[i]);
  return diff_object(a.world, b.world, "");
}

namespace {

struct Digest {
  unsigned long long h = 1469598103934665603ull;
  void bytes(const void *p, size_t n) {
    // Each byte is mixed in before the multiplication, so the result depends on the order of the
    // bytes as well as their values. Unsigned overflow wraps by definition.
    for (size_t i = 0; i < n; i++) h = (h ^ static_cast<const unsigned char *>(p)[i]) * 1099511628211ull;
  }
  template <class T>
  void add(const T &v) {
    // Hashes the value's raw bytes, so it is meant for plain numbers only: a struct could bring in
    // padding bytes and a pointer would hash its address. 0 and -0 also hash differently, though
    // == finds them equal.
    bytes(&v, sizeof v);
  }
  void add(const std::string &s) {
    // The length goes in ahead of the text, so "ab" followed by "c" does not feed the same bytes
    // as "a" followed by "bc". The counts before the vertices, surfaces, corners and children do
    // the same for lists.
    add(s.size());
    bytes(s.data(), s.size());
  }
  void add(const SnapshotObject &o) {
    add(o.name), add(o.data), add(o.url), add(o.type), add(o.flags), add(o.selection_order);
    for (float f : o.loc) add(f);
    add(o.crease_angle), add(o.texture_index), add(o.has_texture);
    for (int i = 0; i < 2; i++) add(o.texture_repeat[i]), add(o.texture_offset[i]);
    add(o.subdivision_level);
    add(o.vertices.size());
    for (const SnapshotVertex &v : o.vertices) add(v.x), add(v.y), add(v.z), add(v.flags), add(v.selection_order);
    add(o.surfaces.size());
    for (const SnapshotSurface &f : o.surfaces) {
      add(f.material), add(f.type), add(f.flags), add(f.corners.size());
      for (const SnapshotCorner &c : f.corners)
        add(c.x), add(c.y), add(c.z), add(c.foreign), add(c.u), add(c.v), add(c.flags);
    }
    add(o.children.size());
    for (const SnapshotObject &k : o.children) add(k);
  }
};

}  // namespace

// Takes in the same values as scene_difference, so a field added to the snapshot belongs in both.
// Vertices and surfaces were sorted when the snapshot was taken, so their list order in the model
// does not change the digest.
unsigned long long scene_digest(const SceneSnapshot &s) {
  Digest d;
  d.add(s.world);
  d.add(s.select_mode), d.add(s.numvert), d.add(s.numsurface), d.add(s.numobjects), d.add(s.box_valid);
  for (int i = 0; i < 3; i++) d.add(s.box_min[i]), d.add(s.box_max[i]);
  return d.h;
}

// Counts the selected flags in the live scene and compares them with the totals the selection
// keeps. In the text the first number is the recount: "vertex marks vs count: 5 != 4" means five
// vertices are flagged while the selection holds four.
std::string selection_count_mismatch(void) {
  int v = 0, s = 0, o = 0;
  // A stack of pending objects replaces recursion. The visiting order is free because only sums
  // are built, and a null world is skipped, leaving all three at 0.
  std::vector<QBObject *> stack = {qb_get_world()};
  while (!stack.empty()) {
    QBObject *obj = stack.back();
    stack.pop_back();
    if (!obj) continue;
    if (obj->flags & OBJECT_SELECTED) o++;
    // Comparing with 0 makes each selected vertex add 1 and not the value of its flag bit.
    for (listitem *l = obj->geom.vertexlist; l; l = l->next) v += (static_cast<Vertex *>(l->data)->flags & VERTEX_SELECTED) != 0;
    for (listitem *l = obj->geom.surfacelist; l; l = l->next) s += (static_cast<Surface *>(l->data)->flags & SURFACE_SELECTED) != 0;
    for (listitem *k = obj->children; k; k = k->next) stack.push_back(static_cast<QBObject *>(k->data));
  }
  QBSelection *sel = qb_get_selection();
  if (v != sel->numvert) return num("vertex marks vs count", v, sel->numvert);
  if (s != sel->numsurface) return num("surface marks vs count", s, sel->numsurface);
  if (o != sel->numobjects) return num("object marks vs count", o, sel->numobjects);
  return "";
}

// Changes the object in place, so without_selection hands it a copy. Order numbers are cleared
// along with the flags, as they are compared too.
static void strip_object(SnapshotObject &o) {
  o.flags &= ~OBJECT_SELECTED;
  o.selection_order = 0;
  for (SnapshotVertex &v : o.vertices) {
    v.flags &= ~VERTEX_SELECTED;
    v.selection_order = 0;
  }
  for (SnapshotSurface &s : o.surfaces) s.flags &= ~SURFACE_SELECTED;
  // The items are kept sorted with their flags: without the selection bits
  // they sort again, or equal scenes would compare out of step.
  std::sort(o.vertices.begin(), o.vertices.end(), vertex_less);
  std::sort(o.surfaces.begin(), o.surfaces.end(), surface_less);
  for (SnapshotObject &k : o.children) strip_object(k);
}

SceneSnapshot without_selection(const SceneSnapshot &snapshot) {
  SceneSnapshot s = snapshot;
  strip_object(s.world);
  // Totals and box belong to the selection and go with it. The select mode stays, so two scenes in
  // different modes still differ after this.
  s.numvert = s.numsurface = s.numobjects = 0;
  s.box_valid = 0;
  for (int i = 0; i < 3; i++) s.box_min[i] = s.box_max[i] = 0;
  return s;
}
