// Shape templates of the nubble tool: four built-in unit shapes standing on
// the x-z plane (box, L, T, three bars) and shapes taken from custom objects
// whose data text has a line beginning "//CUSTOM_NUBBLE". A template holds
// its geometry twice: in a holder object outside the scene (which it owns
// and deletes), and in plain arrays that placement copies and transforms.
#ifndef NUBBLE_TEMPLATES_H
#define NUBBLE_TEMPLATES_H

#include <vector>

#include "quib/list.h"
#include "quib/vector.h"

class QBObject;
struct Vertex;

struct wynnubble_template_vertex {
  float x, y, z;
  // The holder's vertex after filling; in a working copy, the vertex made
  // for it at placement (null until then).
  Vertex *vertex;
};

struct wynnubble_template_corner {
  int index;  // into the template's vertex array
  float u, v;
};

struct wynnubble_template_face {
  std::vector<wynnubble_template_corner> corners;
  int length = 0;
};

struct wynnubble_template {
  std::vector<wynnubble_template_vertex> vertices;
  std::vector<wynnubble_template_face> faces;
  unsigned vertex_count = 0, face_count = 0;
  int texture_index = -1;  // the shape's own texture, -1 for none
  bool custom = true;
  Point3 box_min = {0, 0, 0}, box_max = {0, 0, 0}, centre = {0, 0, 0};
  QBObject *holder = nullptr;  // owned; never in the scene
  float height = 0;            // extent along y (1 for the built-in shapes)

  wynnubble_template() = default;
  wynnubble_template(const wynnubble_template &) = delete;
  wynnubble_template &operator=(const wynnubble_template &) = delete;
  // Destroying a template clears it (its holder is deleted).
  ~wynnubble_template();
};

// The number of built-in shapes: 0 box, 1 L, 2 T, 3 three bars.
enum { WYNNUBBLE_BUILTIN_SHAPES = 4 };

// Builds built-in shape k (0 .. 3) into the template.
void wynnubble_make_template(wynnubble_template *t, int k);
// Builds a template from a custom object: a deep copy stood on y = 0 and
// centred on x and z; the object itself is not changed.
void wynnubble_template_from_object(wynnubble_template *t, QBObject *object);
// Prepends to the list every custom object under the object: children with
// children of their own are searched, never taken.
void wynnubble_find_custom(listitem **list, QBObject *object);
// Whether the data text has a line that begins with the custom marker.
bool wynnubble_is_custom_data(const char *data);
// Reads the holder into the arrays and measures the box. Each corner refers
// to its vertex's entry through a map from vertex to entry: linear in the
// holder's size. A corner whose vertex the holder does not own is left out.
void wynnubble_template_fill(wynnubble_template *t);
// Deletes the holder and empties the arrays when there is a holder; the
// height becomes 0 in every case.
void wynnubble_template_clear(wynnubble_template *t);
// Copies the arrays, counts, texture index and custom flag (not the holder
// or the height) and measures the destination.
void wynnubble_template_copy(wynnubble_template *destination, const wynnubble_template *source);
// Measures the box and centre over the vertex entries (left as they were
// without vertices); with `shift`, then moves the shape so that x and z are
// centred on 0 and its base is at y 0, keeping the values measured before.
void wynnubble_template_bounds(wynnubble_template *t, bool shift);

#endif
