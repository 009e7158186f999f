// The arrays the selected surfaces are drawn from keep room for the next
// batch, but not the room a batch of huge polygons took.
#include <gtest/gtest.h>

#include <vector>

#include "object_fixtures.h"
#include "quib/vertex.h"
#include "view/selected_arrays.h"

namespace {

class SelectedArraysTest : public SceneTest {};

// A polygon of n corners along a zigzag; `tail` is the last node of the
// object's vertex list (null for an empty list), kept across calls so that
// no call walks the list.
Surface *polygon(QBObject *o, int n, listitem **tail) {
  Surface *s = new_surface();
  listitem *last = nullptr;
  for (int i = 0; i < n; i++) {
    Vertex *v = new_vertex_set((float)i, (float)(i % 7), 0.0f);
    *tail = qb_object_add_vertex_fast(o, v, *tail);
    last = list_add_item_fast(&s->svlist, last, new_svertex(v, 0, 0));
    s->numvert++;
  }
  object_add_surface(o, s);
  return s;
}

TEST_F(SelectedArraysTest, RoomOfAHugeBatchIsGivenBackAndAUsualOneKept) {
  QBObject *o = qb_new_object();
  object_add_child(world, o);
  listitem *tail = nullptr;
  struct Case {
    const char *what;
    int polygons, corners;
    bool stipple;
    size_t most_kept;  // bytes
  } cases[] = {
      {"polygons of 60,000 corners", 5, 60000, false, 1u << 20},
      {"the same, filled", 5, 60000, true, 1u << 20},
      {"a batch of quads", (int)SelectedArrays::kSurfaces, 4, true, 1u << 20},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Surface *> surfaces;
    for (int i = 0; i < c.polygons; i++) surfaces.push_back(polygon(o, c.corners, &tail));
    SelectedArrays arrays;
    arrays.stipple = c.stipple;
    // Short of a full batch, so that adding does not draw it.
    for (size_t i = 0; i + 1 < surfaces.size(); i++) arrays.add(surfaces[i], false);
    const size_t used = arrays.bytes_kept();
    EXPECT_GT(used, 0u);
    arrays.reset();
    EXPECT_LE(arrays.bytes_kept(), c.most_kept);
    if (c.corners == 4) {
      EXPECT_EQ(arrays.bytes_kept(), used);  // the usual room stays for the next frame
    }
  }
}

}  // namespace
