// Vertices and surface corners.
#include <cmath>
#include <cstdio>

#include <cstdlib>
#include <cstring>
#include <new>

#include "model/geometry_store.h"
#include "quib/edge.h"
#include "quib/object.h"
#include "quib/vertex.h"

// Makes, frees and edits vertices, their weight lists and the corners that tie surfaces to them.
// Vertex and corner records come from the geometry store. A vertex's weights sit in one separate
// block, taken from the heap or from that store; a bit in the block's capacity tells which, and
// release follows it. The store is also told of heap blocks gained and given up, so that count
// must stay balanced. The searches work on the lists of an object, two of them going down through
// its children.
int qb_vertex_is_live(void *address) { return geom_is_live(address, GEOM_VERTEX) ? 1 : 0; }

Vertex *new_vertex(void) {
  Vertex *v = new (geom_alloc(GEOM_VERTEX)) Vertex();  // every field zero or null
  v->flags = VERTEX_BOUNDARY | VERTEX_NORMALS_DIRTY;
  v->alive = 1;
  return v;
}

Vertex *new_vertex_set(float x, float y, float z) {
  Vertex *v = new_vertex();
  v->x = x;
  v->y = y;
  v->z = z;
  return v;
}

// Copies the position alone: weights, joint, index, owner and flags are those of a new vertex.
Vertex *vertex_clone(Vertex *vertex) { return new_vertex_set(vertex->x, vertex->y, vertex->z); }

void vertex_free(Vertex *vertex) {
  if (!vertex) return;
  // An address the store does not know as a record is reported and left alone.
  if (!geom_is_record(vertex)) {
    std::printf("vertex_free: %p was not made by new_vertex - not freed\n", (void *)vertex);
    return;
  }
  // The weights go first, because their block is reached through the record about to be freed. A
  // record no longer marked alive has its weights left untouched.
  if (vertex->alive) vertex->weights.clear();
  geom_free(vertex);
}

// ---- Weights ----

struct VertexWeights::Block {
  // The weights lie directly behind this header in the same allocation. The top bit of capacity is
  // not part of the number, so read it through capacity_of.
  unsigned count, capacity;
  VertexWeight *items() { return reinterpret_cast<VertexWeight *>(this + 1); }
};

static_assert(sizeof(VertexWeights::Block) % alignof(VertexWeight) == 0, "weights follow the block header");

VertexWeights::VertexWeights(const VertexWeights &other) { *this = other; }

VertexWeights &VertexWeights::operator=(const VertexWeights &other) {
  // Without this test, clear would destroy the weights about to be copied.
  if (this == &other) return *this;
  clear();
  for (const VertexWeight &w : other) push_back(w);
  return *this;
}

VertexWeights::~VertexWeights() { clear(); }

size_t VertexWeights::size() const { return block ? block->count : 0; }

// A block cut from the vertex's store (see geom_store_block) carries this
// bit in its capacity: it is never freed on its own.
static const unsigned kKeptBlock = 1u << 31;

static unsigned capacity_of(const VertexWeights::Block *block) { return block ? block->capacity & ~kKeptBlock : 0; }

// Gives the block back to where it came from.
static void release_weights(VertexWeights *weights, VertexWeights::Block *block) {
  // A store block is only reported as done; a heap block is freed and its note withdrawn, matching
  // the +1 made in grow_weights.
  if (block->capacity & kKeptBlock) {
    geom_store_block_done(weights);
  } else {
    std::free(block);
    geom_note_extra_block(weights, -1);
  }
}

// Moves the weights into a heap block of the given capacity.
static VertexWeights::Block *grow_weights(VertexWeights *weights, VertexWeights::Block *block,
                                          unsigned capacity) {
  VertexWeights::Block *grown =
      (VertexWeights::Block *)std::malloc(sizeof(VertexWeights::Block) + capacity * sizeof(VertexWeight));
  // Running out of memory ends the program, so callers use the result without a test.
  if (!grown) std::abort();
  grown->count = block ? block->count : 0;
  grown->capacity = capacity;
  if (block) {
    // The weights are copied as raw bytes, and the old block is released after that. The new
    // capacity lacks the kept bit, so a list that outgrows its store block moves to the heap.
    std::memcpy(grown->items(), block->items(), block->count * sizeof(VertexWeight));
    release_weights(weights, block);
  }
  geom_note_extra_block(weights, 1);  // the vertex's store must free it
  return grown;
}

void VertexWeights::push_back(const VertexWeight &weight) {
  // A list without a block starts with room for 4, then doubles: the fifth weight moves it to a
  // block of 8, the ninth to 16. Pointers taken from begin or end do not survive such a move.
  if (!block || block->count == capacity_of(block)) block = grow_weights(this, block, block ? capacity_of(block) * 2 : 4);
  block->items()[block->count++] = weight;
}

void VertexWeights::reserve(size_t count) {
  // Reserving never shrinks the block, and reserving 0 on an empty list allocates nothing.
  if (count <= capacity_of(block)) return;
  // The count must leave the top bit free for the mark. When the store gives no block, the heap
  // call below serves instead.
  if (!block && count < kKeptBlock) {
    // A vertex of a store of its own (a big subdivided copy's) takes its
    // first block from the store: no heap call per vertex, and the store
    // can still be emptied in one go.
    if (void *p = geom_store_block(this, sizeof(Block) + count * sizeof(VertexWeight))) {
      block = (Block *)p;
      block->count = 0;
      block->capacity = (unsigned)count | kKeptBlock;
      return;
    }
  }
  // Room is made for exactly this count: after reserving 6 on the heap, a seventh weight doubles
  // it to 12.
  block = grow_weights(this, block, (unsigned)count);
}

void VertexWeights::clear() {
  if (!block) return;
  release_weights(this, block);
  // With the pointer null, a second clear does nothing and push_back starts a new block.
  block = nullptr;
}

// Without a block begin and end are both null, so a loop over the weights runs zero times.
VertexWeight *VertexWeights::begin() { return block ? block->items() : nullptr; }
VertexWeight *VertexWeights::end() { return block ? block->items() + block->count : nullptr; }
const VertexWeight *VertexWeights::begin() const { return block ? block->items() : nullptr; }
const VertexWeight *VertexWeights::end() const { return block ? block->items() + block->count : nullptr; }

void qb_vertexlist_free(listitem **list) { geom_free_lists(nullptr, list); }

int qb_vertexarray_free(QBArray *array) {
  int n = 0;
  // Frees the vertices but not the array, whose entries are stale afterwards. Null entries are
  // counted too.
  for (void **v = array->begin; v != array->end; v++, n++) vertex_free((Vertex *)*v);
  return n;
}

void qb_vertex_translate(Vertex *vertex, Point3 *offset) {
  vertex->x += offset->x;
  vertex->y += offset->y;
  vertex->z += offset->z;
  // The move makes the normals stale, so the flag is set before the owner is told of the change.
  vertex->flags |= VERTEX_NORMALS_DIRTY;
  qb_object_touch(vertex->owner);
}

int qb_vertex_get_index(Vertex *vertex) { return vertex->index; }
void qb_vertex_set_index(Vertex *vertex, int index) { vertex->index = index; }
QBJoint *qb_vertex_get_joint(Vertex *vertex) { return vertex->joint; }
void qb_vertex_set_joint(Vertex *vertex, QBJoint *joint) { vertex->joint = joint; }

Vertex *qb_vertex_get_proxy(Vertex *vertex) {
  if (!vertex) {
    std::printf("ERROR - qb_vertex_get_proxy passed NULL vertex\n");
    return nullptr;
  }
  return vertex->proxy;
}

int qb_vertex_is_used_by_surface(Vertex *vertex) {
  // A vertex without an owner counts as unused; otherwise the owner's surfaces are searched one by
  // one until the first hit.
  if (!vertex->owner) return 0;
  for (listitem *s = vertex->owner->geom.surfacelist; s; s = s->next)
    if (surface_contains_vertex((Surface *)s->data, vertex)) return 1;
  return 0;
}

listitem *surfaces_of_vertex(Vertex *vertex) {
  if (!vertex->owner) {
    std::printf("vertex %p not found in whole world!\n", (void *)vertex);
    return nullptr;
  }
  return surfaces_of_object_vertex(vertex->owner, vertex);
}

void object_get_marked_vertices(QBObject *object, listitem **list) {
  // Adds to the front of the caller's list without emptying it, so vertices of children end up
  // ahead of the object's own.
  for (listitem *l = object->geom.vertexlist; l; l = l->next)
    if (((Vertex *)l->data)->flags & VERTEX_MARKED) list_add_item_head(list, l->data);
  for (listitem *k = object->children; k; k = k->next)
    object_get_marked_vertices((QBObject *)k->data, list);
}

static void nearest_in(QBObject *object, Point3 *p, float *best, Vertex **found) {
  // Children are searched first, and a later vertex must be strictly nearer to win, so on a tie
  // the child's vertex stays.
  for (listitem *k = object->children; k; k = k->next)
    nearest_in((QBObject *)k->data, p, best, found);
  for (listitem *l = object->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    // Vertices exactly at the point are passed over: asking with a vertex's own position finds a
    // neighbour, not itself.
    if (v->x == p->x && v->y == p->y && v->z == p->z) continue;
    float dx = v->x - p->x, dy = v->y - p->y, dz = v->z - p->z;
    float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (d < *best) {
      *best = d;
      *found = v;
    }
  }
}

Vertex *find_nearest_vertex(QBObject *object, Point3 *point, float *distance) {
  // This start value is also what the caller gets as distance when no vertex qualifies; the null
  // result tells that case apart.
  float best = 3.4028e38f;
  Vertex *found = nullptr;
  nearest_in(object, point, &best, &found);
  if (distance) *distance = best;
  return found;
}

// ---- Corners ----

SVertex *new_svertex(Vertex *vertex, float u, float v) {
  SVertex *c = (SVertex *)geom_alloc(GEOM_CORNER);
  if (!c) {
    debugf("new_svertex failed to allocate svertex\n");
    return nullptr;
  }
  // No constructor runs for a corner, so its fields are assigned by hand. It refers to the vertex
  // and makes no copy of it.
  c->vertex = vertex;
  c->u = u;
  c->v = v;
  c->normal = Point3{0, 1, 0};
  c->edge = nullptr;
  c->flags = 0;
  return c;
}

SVertex *svertex_clone(SVertex *corner) {
  SVertex *c = new_svertex(corner->vertex, corner->u, corner->v);
  // The copy shares the vertex and keeps position on the texture and normal, but starts with no
  // edge and no flags.
  if (c) c->normal = corner->normal;
  return c;
}

void svertex_free(SVertex *corner) { myfree(corner); }

listitem *qb_surface_clone_svlist(listitem **list) {
  listitem *copy = nullptr, *tail = nullptr;
  // Carrying the tail along keeps the corners in order without walking the copy for each one.
  for (listitem *l = *list; l; l = l->next)
    tail = list_add_item_fast(&copy, tail, svertex_clone((SVertex *)l->data));
  return copy;
}

void qb_svlist_free(listitem **list) { list_free_all(list); }
