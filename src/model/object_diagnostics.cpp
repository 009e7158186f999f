// Console diagnostics of the object tree: counts against list lengths,
// owner links and null entries.
#include <cstdio>

#include "quib/object.h"

// Walks an object tree depth first, printing a line per object and comparing the stored counts
// with the real list lengths; mismatches are reported, not repaired. object_validate and
// print_objects both add to the three totals below, which take the counted lengths and not the
// stored ones. list_objects is what zeroes and prints them, so a walk started directly adds to
// whatever an earlier one left. object_validate also checks owner links and null entries, while
// print_objects keeps to the counts.
static int count_objects = 0, count_surfaces = 0, count_vertices = 0;

// Four spaces a level, so depth 2 starts at column 8.
static void indent(int depth) {
  for (int i = 0; i < depth * 4; i++) std::putchar(' ');
}

// The world is recognised by its pointer, so it shows as WORLD whatever its name field holds. A
// null name becomes an empty string because %s needs a valid pointer.
static void object_line(QBObject *object, int depth) {
  indent(depth);
  const char *name = object == (QBObject *)qb_get_world() ? "WORLD" : (object->name ? object->name : "");
  std::printf("Object \"%s\", %p, v %d, s %d, kids %d, parent %p ", name, (void *)object,
              object->geom.numvert, object->geom.numsurface, object->numchildren,
              (void *)object->parent);
  std::printf((object->flags & OBJECT_SELECTED) ? "*\n" : "\n");
}

static const char *numvert_warning =
    "**** warning - numvert count is different to number of actual vertices - Please report this "
    "problem to Velmor.\n";
static const char *numsurface_warning =
    "**** warning - numsurface count is different to number of actual surfaces - Please report "
    "this problem to Velmor.\n";
static const char *children_warning =
    "**** warning - numchildren count is different to number of actual children - Please report "
    "this problem to Velmor.\n";
static const char *surface_warning =
    "**** warning - surface numvert count is different to number of actual vert - Please report "
    "this problem to Velmor\n";

// The object must not be null, as object_line reads it at once. depth only sets the indentation.
void object_validate(QBObject *object, int depth) {
  object_line(object, depth);
  count_objects++;
  int nv = list_count(object->geom.vertexlist), ns = list_count(object->geom.surfacelist);
  int nk = list_count(object->children);
  count_vertices += nv;
  count_surfaces += ns;
  if (nv == object->geom.numvert)
    std::printf("numvert = %d\n", nv);
  else
    std::printf("%s", numvert_warning);
  if (ns == object->geom.numsurface)
    std::printf("numsurface = %d\n", ns);
  else
    std::printf("%s", numsurface_warning);
  if (nk == object->numchildren)
    std::printf("children = %d\n", nk);
  else
    std::printf("%s", children_warning);
  // Null surfaces still advance i, because continue runs the loop's increment; a reported position
  // is therefore the zero-based place in the list.
  int i = 0;
  for (listitem *l = object->geom.surfacelist; l; l = l->next, i++) {
    Surface *s = (Surface *)l->data;
    if (!s) {
      std::printf("**** NULL Surface in position %d in object %p\n", i, (void *)object);
      continue;
    }
    int corners = list_count(s->svlist);
    std::printf("surface %d (%p) has %d vertex refs\n", i, (void *)s, corners);
    // corners counts list nodes, so a vertex used by two corners counts twice.
    if (corners != s->numvert) std::printf("%s", surface_warning);
    if (s->owner != object)
      std::printf("**** surface %p, owner object doesn't match real owner (%p should be %p)\n",
                  (void *)s, (void *)s->owner, (void *)object);
    int j = 0;
    for (listitem *c = s->svlist; c; c = c->next, j++) {
      SVertex *sv = (SVertex *)c->data;
      // Each test guards the dereference in the next one: corner, then its vertex, then that
      // vertex's owner.
      if (!sv)
        std::printf("**** NULL SVertex in position %d on surface %p\n", j, (void *)s);
      else if (!sv->vertex)
        std::printf("**** NULL Vertex in SVertex position %d on surface %p\n", j, (void *)s);
      else if (sv->vertex->owner != object)
        std::printf("**** svertex %p for vertex %p , owner object doesn't match real owner (%p "
                    "should be %p)\n",
                    (void *)sv, (void *)sv->vertex, (void *)sv->vertex->owner, (void *)object);
    }
  }
  for (listitem *k = object->children; k; k = k->next) {
    if (!k->data)
      std::printf("**** NULL kid of object %p\n", (void *)object);
    else
      object_validate((QBObject *)k->data, depth + 1);
  }
}

// Matching counts print nothing here, and null surfaces and null kids are passed over without a
// message.
void print_objects(QBObject *object, int depth) {
  object_line(object, depth);
  count_objects++;
  int nv = list_count(object->geom.vertexlist), ns = list_count(object->geom.surfacelist);
  count_vertices += nv;
  count_surfaces += ns;
  if (nv != object->geom.numvert) std::printf("%s", numvert_warning);
  if (ns != object->geom.numsurface) std::printf("%s", numsurface_warning);
  if (list_count(object->children) != object->numchildren) std::printf("%s", children_warning);
  if (qb_debug_mode()) {
    int i = 0;
    for (listitem *l = object->geom.surfacelist; l; l = l->next, i++) {
      Surface *s = (Surface *)l->data;
      if (!s) continue;
      int corners = list_count(s->svlist);
      std::printf("surface %d has %d vertex refs\n", i, corners);
      if (corners != s->numvert) std::printf("%s", surface_warning);
    }
  }
  for (listitem *k = object->children; k; k = k->next)
    if (k->data) print_objects((QBObject *)k->data, depth + 1);
}

void list_objects(void) {
  // Without this reset a second listing would include the first. A bare world with two kids of 4
  // vertices and 1 surface each prints 3 objects, 2 surfaces, 8 vertices.
  count_objects = count_surfaces = count_vertices = 0;
  std::printf("\nObject hierarchy:\n");
  if (qb_get_world()) print_objects(qb_get_world(), 0);
  std::printf("\nObjects: %d   Surfaces: %d   Vertices: %d\n", count_objects, count_surfaces,
              count_vertices);
}
