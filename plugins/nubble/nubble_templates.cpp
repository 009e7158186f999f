// Building, filling, copying and measuring shape templates.
#include "nubble_templates.h"

#include <cstring>
#include <unordered_map>

#include "quib/hierarchy.h"
#include "quib/object.h"
#include "quib/texture.h"
#include "quib/vertex.h"

namespace {

const char kCustomMarker[] = "//CUSTOM_NUBBLE";

struct Corner2 {
  float x, z;
};

// `corners` index the shape's vertices, where the bottoms of all outlines are counted first: the
// box has four outline points, so its tops are 4 to 7.
struct TopFace {
  int corners[4];
  float uv[4][2];
};

// A built-in shape: outlines whose bottoms (y 0) and then tops (y 1) are
// the vertices, one side face per outline edge, then the top faces.
struct BuiltinShape {
  std::vector<std::vector<Corner2>> outlines;
  std::vector<TopFace> tops;
};

// Matches the corner order of the side faces, bottom a, bottom b, top b, top a: v is 1 at the base
// and 0 at the top.
const float kSideUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};

TopFace quad_top(int a, int b, int c, int d) { return {{a, b, c, d}, {{0, 1}, {1, 1}, {1, 0}, {0, 0}}}; }

// The table is built on the first call and shared after that; `k` must be in range, which
// wynnubble_make_template checks. The concave tops of the L and the T are cut into quads whose
// texture positions are x + 0.5 and z + 0.5, so one image spans the whole top, while each of the
// three bars carries the full image.
const BuiltinShape &builtin_shape(int k) {
  static const BuiltinShape shapes[WYNNUBBLE_BUILTIN_SHAPES] = {
      // Box.
      {{{{-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}}}, {quad_top(4, 5, 6, 7)}},
      // L.
      {{{{-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0}, {0, 0}, {0, -0.5f}, {-0.5f, -0.5f}}},
       {{{6, 7, 8, 9}, {{0, 1}, {1, 1}, {1, 0.5f}, {0.5f, 0.5f}}},
        {{9, 10, 11, 6}, {{0.5f, 0.5f}, {0.5f, 0}, {0, 0}, {0, 1}}}}},
      // T.
      {{{{-0.16666666f, 0.5f},
         {0.16666666f, 0.5f},
         {0.16666666f, 0},
         {0.5f, 0},
         {0.5f, -0.5f},
         {-0.5f, -0.5f},
         {-0.5f, 0},
         {-0.16666666f, 0}}},
       {{{8, 9, 10, 15}, {{0.33333334f, 1}, {0.6666666f, 1}, {0.6666666f, 0.5f}, {0.33333334f, 0.5f}}},
        {{10, 11, 12, 13}, {{0.6666666f, 0.5f}, {1, 0.5f}, {1, 0}, {0, 0}}},
        {{13, 14, 15, 10}, {{0, 0}, {0, 0.5f}, {0.33333334f, 0.5f}, {0.6666666f, 0.5f}}}}},
      // Three bars.
      {{{{-0.4f, 0.4f}, {-0.2f, 0.4f}, {-0.2f, -0.4f}, {-0.4f, -0.4f}},
        {{-0.1f, 0.4f}, {0.1f, 0.4f}, {0.1f, -0.4f}, {-0.1f, -0.4f}},
        {{0.2f, 0.4f}, {0.4f, 0.4f}, {0.4f, -0.4f}, {0.2f, -0.4f}}},
       {quad_top(12, 13, 14, 15), quad_top(16, 17, 18, 19), quad_top(20, 21, 22, 23)}},
  };
  return shapes[k];
}

Surface *holder_face(QBObject *holder) {
  Surface *s = new_surface();
  object_add_surface_head(holder, s);
  return s;
}

}  // namespace

wynnubble_template::~wynnubble_template() { wynnubble_template_clear(this); }

// The entries point at the holder's vertices, so they must go when it is deleted. A working copy
// without a holder keeps its arrays and loses only its height.
void wynnubble_template_clear(wynnubble_template *t) {
  if (t->holder) {
    object_delete(t->holder);
    t->holder = nullptr;
    t->vertices.clear();
    t->faces.clear();
    t->vertex_count = t->face_count = 0;
  }
  t->height = 0;
}

void wynnubble_make_template(wynnubble_template *t, int k) {
  wynnubble_template_clear(t);
  t->custom = false;
  if (k < 0 || k >= WYNNUBBLE_BUILTIN_SHAPES) return;
  const BuiltinShape &shape = builtin_shape(k);
  QBObject *holder = qb_new_object();
  t->holder = holder;
  std::vector<Vertex *> made;
  // All bottoms are made before the first top, so vertex tops + i stands right above vertex i. The
  // side faces and the corner numbers in the shape table both rely on this.
  for (float y : {0.0f, 1.0f})
    for (const std::vector<Corner2> &outline : shape.outlines)
      for (const Corner2 &c : outline) {
        Vertex *v = new_vertex_set(c.x, y, c.z);
        object_add_vertex_head(holder, v);
        made.push_back(v);
      }
  const int tops = (int)made.size() / 2;
  int first = 0;
  for (const std::vector<Corner2> &outline : shape.outlines) {
    const int n = (int)outline.size();
    for (int i = 0; i < n; i++) {
      // The remainder closes the outline, and `first` keeps each outline to its own vertices. For
      // the last edge of the second bar, first is 4 and i is 3, so a = 7 and b = 4; with 12
      // bottoms the ring is 7, 4, 16, 19.
      const int a = first + i, b = first + (i + 1) % n;
      Surface *s = holder_face(holder);
      const int ring[4] = {a, b, tops + b, tops + a};
      for (int c = 0; c < 4; c++) surface_add_vertex(s, made[ring[c]], kSideUV[c][0], kSideUV[c][1]);
    }
    first += n;
  }
  for (const TopFace &top : shape.tops) {
    Surface *s = holder_face(holder);
    for (int c = 0; c < 4; c++) surface_add_vertex(s, made[top.corners[c]], top.uv[c][0], top.uv[c][1]);
  }
  // The fill measures the box but does not set the height, which clearing has just made 0.
  t->height = 1;
  wynnubble_template_fill(t);
}

bool wynnubble_is_custom_data(const char *data) {
  if (!data) return false;
  const size_t n = sizeof kCustomMarker - 1;
  // A marker in the middle of a line does not count. Testing p == data first keeps p[-1] from
  // reaching before the text, and strncmp stops at the closing zero.
  for (const char *p = data; *p; p++)
    if ((p == data || p[-1] == '\n' || p[-1] == '\r') && std::strncmp(p, kCustomMarker, n) == 0) return true;
  return false;
}

// The starting object itself is not tested. Since finds are prepended, the one met last comes
// first in the list.
void wynnubble_find_custom(listitem **list, QBObject *object) {
  for (listitem *l = qb_object_get_childrenlist(object); l; l = l->next) {
    QBObject *child = (QBObject *)l->data;
    if (qb_object_get_childrenlist(child))
      wynnubble_find_custom(list, child);
    else if (wynnubble_is_custom_data(qb_object_get_data(child)))
      list_add_item_head(list, child);
  }
}

void wynnubble_template_from_object(wynnubble_template *t, QBObject *object) {
  wynnubble_template_clear(t);
  t->custom = true;
  QBObject *copy = object_clone(object);
  t->holder = copy;
  listitem *vertices = qb_object_get_vertexlist(copy);
  Point3 lo = {0, 0, 0}, hi = {0, 0, 0};
  bool first = true;
  for (listitem *l = vertices; l; l = l->next) {
    const Vertex *v = (const Vertex *)l->data;
    // The first vertex sets both ends of the box; growing it from 0 would stretch it to the origin
    // for a shape that stands elsewhere.
    if (first) {
      lo = hi = *v;
      first = false;
      continue;
    }
    if (v->x < lo.x) lo.x = v->x;
    if (v->y < lo.y) lo.y = v->y;
    if (v->z < lo.z) lo.z = v->z;
    if (v->x > hi.x) hi.x = v->x;
    if (v->y > hi.y) hi.y = v->y;
    if (v->z > hi.z) hi.z = v->z;
  }
  t->height = hi.y - lo.y;
  // With x from 2 to 6 and y from 1 to 4 the shift is -4 in x and -1 in y, and the height is 3. A
  // copy without vertices has height 0 and nothing to move.
  Point3 shift = {-(lo.x + (hi.x - lo.x) * 0.5f), -lo.y, -(lo.z + (hi.z - lo.z) * 0.5f)};
  for (listitem *l = vertices; l; l = l->next) qb_vertex_translate((Vertex *)l->data, &shift);
  t->texture_index = qb_object_has_texture(object) ? qb_object_get_texture_index(object) : -1;
  // This has to follow the shift, because the fill copies the vertex positions into the arrays.
  wynnubble_template_fill(t);
}

void wynnubble_template_fill(wynnubble_template *t) {
  t->vertices.clear();
  t->faces.clear();
  t->vertex_count = t->face_count = 0;
  if (!t->holder) return;
  std::unordered_map<const Vertex *, int> index;
  for (listitem *l = qb_object_get_vertexlist(t->holder); l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    index.emplace(v, (int)t->vertices.size());
    t->vertices.push_back({v->x, v->y, v->z, v});
  }
  for (listitem *l = qb_object_get_surfacelist(t->holder); l; l = l->next) {
    const Surface *s = (const Surface *)l->data;
    wynnubble_template_face face;
    for (listitem *c = s->svlist; c; c = c->next) {
      const SVertex *corner = (const SVertex *)c->data;
      auto found = index.find(corner->vertex);
      // The face itself stays even when corners are left out, so the entries match the holder's
      // faces one for one and `length` counts the corners kept.
      if (found == index.end()) continue;
      face.corners.push_back({found->second, corner->u, corner->v});
    }
    face.length = (int)face.corners.size();
    t->faces.push_back(std::move(face));
  }
  t->vertex_count = (unsigned)t->vertices.size();
  t->face_count = (unsigned)t->faces.size();
  wynnubble_template_bounds(t, false);
}

// Assigning into the existing vectors lets a reused destination keep its storage. The vertex
// entries bring along their pointers to the source holder's vertices.
void wynnubble_template_copy(wynnubble_template *d, const wynnubble_template *s) {
  d->vertices = s->vertices;
  d->faces.resize(s->faces.size());
  for (size_t i = 0; i < s->faces.size(); i++) {
    d->faces[i].corners = s->faces[i].corners;
    d->faces[i].length = s->faces[i].length;
  }
  d->vertex_count = s->vertex_count;
  d->face_count = s->face_count;
  d->texture_index = s->texture_index;
  d->custom = s->custom;
  wynnubble_template_bounds(d, false);
}

void wynnubble_template_bounds(wynnubble_template *t, bool shift) {
  if (t->vertices.empty()) return;
  Point3 lo = {t->vertices[0].x, t->vertices[0].y, t->vertices[0].z}, hi = lo;
  for (const wynnubble_template_vertex &v : t->vertices) {
    if (v.x < lo.x) lo.x = v.x;
    if (v.y < lo.y) lo.y = v.y;
    if (v.z < lo.z) lo.z = v.z;
    if (v.x > hi.x) hi.x = v.x;
    if (v.y > hi.y) hi.y = v.y;
    if (v.z > hi.z) hi.z = v.z;
  }
  t->box_min = lo;
  t->box_max = hi;
  t->centre = {lo.x + (hi.x - lo.x) * 0.5f, lo.y + (hi.y - lo.y) * 0.5f, lo.z + (hi.z - lo.z) * 0.5f};
  // The shift moves the array entries alone, not the holder's vertices. With y from 2 to 5 the
  // entries end at 0 to 3 while box_min.y stays 2.
  if (!shift) return;
  const Point3 c = t->centre;
  for (wynnubble_template_vertex &v : t->vertices) {
    v.x -= c.x;
    v.y -= lo.y;
    v.z -= c.z;
  }
}
