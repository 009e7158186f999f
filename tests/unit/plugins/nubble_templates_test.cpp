// The nubble tool's shape templates: the four built-in shapes, the custom
// marker in data texts, the search for custom objects, templates made from
// them, and the arrays the holder is read into.
#include <algorithm>
#include <map>

#include "nubble_fixtures.h"
#include "nubble_templates.h"
#include "quib/hierarchy.h"
#include "quib/primitives.h"

namespace {

// Builds templates from shape numbers or from scene objects and checks the arrays read out of each
// template's holder. The holder's linked lists are the reference: expect_faithful_arrays walks
// them in step with the arrays, so the tests depend on both having the same order. Other tests pin
// the sizes and boxes, the text that marks a custom object, the search through groups, and what
// copying and re-centring keep or change. Source objects are looked at again afterwards where a
// template must leave them alone.
struct BuiltinCase {
  int k;
  unsigned vertices, faces;
};

class NubbleTemplates : public NubbleTest {};

// Every corner refers to an entry whose vertex is the corner's vertex.
void expect_faithful_arrays(const wynnubble_template &t) {
  ASSERT_EQ(t.vertex_count, t.vertices.size());
  ASSERT_EQ(t.face_count, t.faces.size());
  // The nth face is compared with the nth surface and the nth corner with the nth list entry, so a
  // difference in order fails here even when the contents are the same.
  listitem *s = qb_object_get_surfacelist(t.holder);
  for (const wynnubble_template_face &f : t.faces) {
    const Surface *surface = (const Surface *)s->data;
    ASSERT_EQ(f.length, surface->numvert);
    listitem *c = surface->svlist;
    for (const wynnubble_template_corner &corner : f.corners) {
      // The index is checked before it is used below; as ASSERTs these leave the helper at once,
      // so the array is not read out of range.
      ASSERT_GE(corner.index, 0);
      ASSERT_LT(corner.index, (int)t.vertices.size());
      const SVertex *sv = (const SVertex *)c->data;
      EXPECT_EQ(t.vertices[corner.index].vertex, sv->vertex);
      EXPECT_EQ(corner.u, sv->u);
      EXPECT_EQ(corner.v, sv->v);
      c = c->next;
    }
    s = s->next;
  }
}

TEST_F(NubbleTemplates, BuiltinShapesHaveTheirCountsAndStandOnAUnitFootprint) {
  // Shape number, vertex count, face count. Shape 0 is a box: eight corners, and six faces less
  // the missing bottom make five.
  const BuiltinCase cases[] = {{0, 8, 5}, {1, 12, 8}, {2, 16, 11}, {3, 24, 15}};
  for (const BuiltinCase &c : cases) {
    SCOPED_TRACE(c.k);
    wynnubble_template t;
    wynnubble_make_template(&t, c.k);
    EXPECT_EQ(t.vertex_count, c.vertices);
    EXPECT_EQ(t.face_count, c.faces);
    EXPECT_FALSE(t.custom);
    EXPECT_EQ(t.height, 1);
    EXPECT_EQ(t.texture_index, -1);
    // The holder is not among the registered objects, yet its lists can still be read, as the next
    // check does.
    EXPECT_FALSE(object_exists(t.holder));
    EXPECT_EQ(t.box_min.y, 0);
    EXPECT_EQ(t.box_max.y, 1);
    // Inequalities, since a shape need not reach the edge of the unit square; the exact box is
    // pinned for shape 0 below.
    EXPECT_GE(t.box_min.x, -0.5f);
    EXPECT_LE(t.box_max.x, 0.5f);
    expect_faithful_arrays(t);
    // No bottom face: every face has a corner at y 1.
    for (const wynnubble_template_face &f : t.faces)
      EXPECT_TRUE(std::any_of(f.corners.begin(), f.corners.end(),
                              [&](const wynnubble_template_corner &c) { return t.vertices[c.index].y == 1; }));
  }
}

TEST_F(NubbleTemplates, BoxTemplateBoxCentreAndReversedOrder) {
  wynnubble_template t;
  wynnubble_make_template(&t, 0);
  EXPECT_EQ(t.box_min.x, -0.5f);
  EXPECT_EQ(t.box_min.y, 0);
  EXPECT_EQ(t.box_min.z, -0.5f);
  EXPECT_EQ(t.box_max.x, 0.5f);
  EXPECT_EQ(t.box_max.y, 1);
  EXPECT_EQ(t.box_max.z, 0.5f);
  // The centre is the middle of the box, so y gives (0 + 1) / 2 = 0.5 and not 0, although the
  // shape stands on y 0.
  EXPECT_EQ(t.centre.x, 0);
  EXPECT_EQ(t.centre.y, 0.5f);
  EXPECT_EQ(t.centre.z, 0);
  // Prepending leaves the last listed vertex (V7, top, at x -0.5 z -0.5) and
  // the last listed face (the top) first.
  EXPECT_EQ(t.vertices[0].x, -0.5f);
  EXPECT_EQ(t.vertices[0].y, 1);
  EXPECT_EQ(t.vertices[0].z, -0.5f);
  const wynnubble_template_face &top = t.faces[0];
  ASSERT_EQ(top.length, 4);
  for (const wynnubble_template_corner &c : top.corners) EXPECT_EQ(t.vertices[c.index].y, 1);
  // Corners 0 and 2 lie opposite each other on the quad, so their coordinates run from (0, 1) to
  // (1, 0) across the whole texture.
  EXPECT_EQ(top.corners[0].u, 0);
  EXPECT_EQ(top.corners[0].v, 1);
  EXPECT_EQ(top.corners[2].u, 1);
  EXPECT_EQ(top.corners[2].v, 0);
}

TEST_F(NubbleTemplates, CustomMarkerStartsALine) {
  // The marker counts at the very start of the text or right after a newline or carriage return.
  // Text may follow it, but a space before it, other letter case or a missing letter makes it
  // plain data, and so does a null pointer.
  const struct {
    const char *data;
    bool custom;
  } cases[] = {
      {"//CUSTOM_NUBBLE", true},
      {"a nubble\n//CUSTOM_NUBBLE", true},
      {"a nubble\r//CUSTOM_NUBBLE and more", true},
      {"text //CUSTOM_NUBBLE", false},
      {"//custom_nubble", false},
      {" //CUSTOM_NUBBLE", false},
      {"//CUSTOM_NUBBL", false},
      {"", false},
      {nullptr, false},
  };
  for (const auto &c : cases) EXPECT_EQ(wynnubble_is_custom_data(c.data), c.custom) << (c.data ? c.data : "null");
}

TEST_F(NubbleTemplates, FindCustomSearchesGroupsButNeverTakesThem) {
  QBObject *marked = add_cube("marked");
  qb_object_set_data(marked, "x\n//CUSTOM_NUBBLE");
  add_cube("plain");
  // The group carries the marker itself but must not be returned, while the marked cube inside it
  // must be. That leaves two results out of four objects.
  QBObject *group = (QBObject *)qb_new_group();
  qb_object_set_data(group, "//CUSTOM_NUBBLE");
  object_add_child(world, group);
  QBObject *inner = create_regular_cube();
  qb_object_set_data(inner, "//CUSTOM_NUBBLE");
  object_add_child(group, inner);
  listitem *found = nullptr;
  wynnubble_find_custom(&found, world);
  ASSERT_EQ(list_count(found), 2);
  EXPECT_EQ(found->data, inner);  // prepended: the last found first
  EXPECT_EQ(found->next->data, marked);
  list_free(&found);
}

TEST_F(NubbleTemplates, CustomObjectStandsOnZeroAndStaysUnmoved) {
  // The face spans x 1 to 3, y 2 to 5 and z 4 to 8. Centred in x and z and lowered to y 0, it
  // becomes -1 to 1, 0 to 3 and -2 to 2, with height 5 - 2 = 3.
  QBObject *o = add_faces("tower", {{{1, 2, 4}, {3, 2, 4}, {3, 5, 8}, {1, 5, 8}}});
  object_texture_set(o, 3);
  wynnubble_template t;
  wynnubble_template_from_object(&t, o);
  EXPECT_TRUE(t.custom);
  EXPECT_EQ(t.height, 3);
  EXPECT_EQ(t.texture_index, 3);
  EXPECT_EQ(t.vertex_count, 4u);
  EXPECT_EQ(t.face_count, 1u);
  EXPECT_EQ(t.box_min.y, 0);
  EXPECT_EQ(t.box_max.y, 3);
  EXPECT_EQ(t.box_min.x, -1);
  EXPECT_EQ(t.box_max.x, 1);
  EXPECT_EQ(t.box_min.z, -2);
  EXPECT_EQ(t.box_max.z, 2);
  expect_faithful_arrays(t);
  // The template was shifted down by 2, but the source object must still have its own y values of
  // 2 and 5.
  float ys[4];
  int i = 0;
  for (listitem *l = o->geom.vertexlist; l; l = l->next) ys[i++] = ((Vertex *)l->data)->y;
  EXPECT_EQ(ys[0], 2);
  EXPECT_EQ(ys[2], 5);
  EXPECT_FALSE(object_exists(t.holder));
}

TEST_F(NubbleTemplates, CustomObjectWithoutFacesGivesNoFaces) {
  QBObject *o = qb_new_object();
  // One vertex and no surface: the vertex still gets its entry and the face array stays empty.
  object_add_vertex(o, new_vertex_set(0, 0, 0));
  object_add_child(world, o);
  wynnubble_template t;
  wynnubble_template_from_object(&t, o);
  EXPECT_EQ(t.vertex_count, 1u);
  EXPECT_EQ(t.face_count, 0u);
}

// The arrays read through the vertex map equal those of a plain search for
// the first entry holding each corner's vertex.
TEST_F(NubbleTemplates, FillFindsTheFirstEntryOfEachCornersVertex) {
  std::vector<QBObject *> holders;
  holders.push_back(create_regular_cube());
  std::vector<std::vector<Point3>> grid;
  // Thirty squares give a vertex list long enough for a wrong index to show, which a single cube
  // might hide.
  for (int i = 0; i < 6; i++)
    for (int j = 0; j < 5; j++) grid.push_back(square(1, 0, (float)i, (float)j));
  holders.push_back(add_faces("grid", grid));
  for (QBObject *o : holders) {
    wynnubble_template t;
    wynnubble_template_from_object(&t, o);
    std::vector<Vertex *> order;
    for (listitem *l = qb_object_get_vertexlist(t.holder); l; l = l->next) order.push_back((Vertex *)l->data);
    size_t f = 0;
    for (listitem *s = qb_object_get_surfacelist(t.holder); s; s = s->next, f++) {
      size_t c = 0;
      for (listitem *k = ((Surface *)s->data)->svlist; k; k = k->next, c++) {
        // Plain linear search, stopping at the first match, as the slow but obvious reference for
        // the index stored in the template.
        int first = -1;
        for (size_t i = 0; i < order.size() && first < 0; i++)
          if (order[i] == ((SVertex *)k->data)->vertex) first = (int)i;
        EXPECT_EQ(t.faces[f].corners[c].index, first);
      }
    }
    // f has counted the holder's surfaces, so this also catches an array with more faces than the
    // list.
    EXPECT_EQ(f, t.face_count);
  }
  // The cube was not added to the world here, so the test deletes it itself.
  object_delete(holders[0]);
}

TEST_F(NubbleTemplates, CopyTakesArraysButNotHolderOrHeight) {
  wynnubble_template t, w;
  wynnubble_make_template(&t, 2);
  wynnubble_template_copy(&w, &t);
  // Holder and height stay at their empty values in the copy, so code that needs either must go
  // back to the source template.
  EXPECT_EQ(w.holder, nullptr);
  EXPECT_EQ(w.height, 0);
  EXPECT_FALSE(w.custom);
  EXPECT_EQ(w.vertex_count, 16u);
  EXPECT_EQ(w.faces.size(), 11u);
  EXPECT_EQ(w.box_max.y, 1);
  // The copied entries point at the same vertices as the source's, so they depend on the source's
  // holder staying alive.
  EXPECT_EQ(w.vertices[3].vertex, t.vertices[3].vertex);
}

TEST_F(NubbleTemplates, BoundsWithShiftCentresButKeepsTheMeasuredBox) {
  wynnubble_template t;
  wynnubble_make_template(&t, 0);
  // Moves the box to x 2.5 to 3.5 and y 2 to 3, so that the measured box and the shifted vertices
  // can be told apart.
  for (wynnubble_template_vertex &v : t.vertices) {
    v.x += 3;
    v.y += 2;
  }
  wynnubble_template_bounds(&t, true);
  EXPECT_EQ(t.box_min.x, 2.5f);
  EXPECT_EQ(t.box_min.y, 2);
  EXPECT_EQ(t.centre.x, 3);
  // The box keeps the values from before the shift, so the new position has to be measured from
  // the vertices: x from 2.5 - 3 = -0.5, y from 2 - 2 = 0. The start value 9 lies above both.
  float lo_x = 9, lo_y = 9;
  for (const wynnubble_template_vertex &v : t.vertices) {
    lo_x = std::min(lo_x, v.x);
    lo_y = std::min(lo_y, v.y);
  }
  EXPECT_EQ(lo_x, -0.5f);
  EXPECT_EQ(lo_y, 0);
}

}  // namespace
