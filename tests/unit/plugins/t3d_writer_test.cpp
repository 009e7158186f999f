// The T3D writer: a box against a golden file written from the format's
// layout and reviewed by hand, one brush per object with triangles (groups
// and line-only objects give none), signed six-decimal numbers.
#include "exchange_fixtures.h"
#include "plugin_format_fixtures.h"
#include "sculpt_fixtures.h"
#include "t3d_writer.h"

namespace {

// Objects are added under the fixture's `world`, written as T3D text and read back, then compared
// whole or by counting and extracting the brush and polygon markers. `written` expects the export
// to return 1 and can hand the captured console text to the caller.
class T3dWriter : public ExchangeTest {
 protected:
  std::string written(QBObject *top, std::string *console = nullptr) {
    std::string file = path("out.t3d"), said;
    EXPECT_EQ(capture_console([&] { return t3d_write_file(file.c_str(), top); }, &said), 1) << said;
    if (console) *console = said;
    return read_bytes(file);
  }
  static int count_of(const std::string &text, const std::string &what) {
    int n = 0;
    // Stepping by one character also counts overlapping matches; the markers searched for here
    // cannot overlap themselves.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
  }
};

TEST_F(T3dWriter, ABoxIsOneBrushOfTwelvePolygons) {
  add_triangle_box(world, "Box");
  std::string console;
  std::string text = written(world, &console);
  EXPECT_EQ(text, read_bytes(std::string(QUIB_FIXTURES) + "/t3d/box.t3d"));
  EXPECT_EQ(count_of(text, "Begin Polygon Flags=32768 Link=0\n"), 12);
  EXPECT_NE(console.find("outputing Box\n"), std::string::npos) << console;
}

TEST_F(T3dWriter, ATriangleAtTheOriginHasItsFirstCornerAsOrigin) {
  add_uv_mesh(world, "tri", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{{0, 0, 0}, {1, 1, 0}, {2, 0, 1}}});
  // The edges (1, 0, 0) and (0, 1, 0) have the cross product (0, 0, 1), the normal expected here.
  // Zeros must carry a plus sign too, so a negative zero would fail the comparison.
  EXPECT_EQ(written(world),
            "Begin Brush Name=tri\nBegin PolyList\nBegin Polygon Flags=32768 Link=0\n"
            "Origin +0.000000,+0.000000,+0.000000\nNormal +0.000000,+0.000000,+1.000000\n"
            "TextureU -1.000000,+0.000000,+0.000000\nTextureV +0.000000,+0.000000,-1.000000\n"
            "Vertex +0.000000,+0.000000,+0.000000\nVertex +1.000000,+0.000000,+0.000000\n"
            "Vertex +0.000000,+1.000000,+0.000000\nEnd Polygon\nEnd PolyList\nEnd Brush\n");
}

TEST_F(T3dWriter, BrushesComeFromObjectsWithTrianglesOnly) {
  struct Case {
    const char *what;
    std::function<void(QBObject *)> build;
    // Names in the order they appear in the file; `polygons` is the total over all brushes.
    std::vector<std::string> brushes;
    int polygons;
  } cases[] = {
      {"a quad", [](QBObject *w) { add_uv_square(w, "quad"); }, {"quad"}, 2},
      {"a group of two",
       [](QBObject *w) {
         QBObject *g = (QBObject *)qb_new_group();
         qb_object_set_name(g, "group");
         object_add_child(w, g);
         add_uv_square(g, "left");
         add_uv_square(g, "right");
       },
       {"left", "right"}, 4},
      {"lines only",
       [](QBObject *w) {
         QBObject *o = add_uv_mesh(w, "lines", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}});
         // The three corners do not lie on one line and would make a proper triangle, so the
         // surface type alone keeps this object out.
         surface_set_type((Surface *)o->geom.surfacelist->data, SURFACE_LINE);
       },
       {}, 0},
  };
  for (const Case &c : cases) {
    // Empties `world` between cases. The head is read again each time because deleting a child
    // takes it off this list.
    for (listitem *k; (k = world->children);) object_delete((QBObject *)k->data);
    c.build(world);
    std::string text = written(world);
    std::vector<std::string> brushes;
    // The marker is 17 characters long, so the name runs from there to the newline: with the
    // marker at 0 and "quad" after it, the newline is at 21 and 21 - 0 - 17 = 4.
    for (size_t at = text.find("Begin Brush Name="); at != std::string::npos; at = text.find("Begin Brush Name=", at + 1))
      brushes.push_back(text.substr(at + 17, text.find('\n', at) - at - 17));
    EXPECT_EQ(brushes, c.brushes) << c.what;
    // "Begin PolyList" does not contain this text, so only polygons are counted.
    EXPECT_EQ(count_of(text, "Begin Polygon"), c.polygons) << c.what;
    EXPECT_EQ(count_of(text, "End Brush\n"), (int)c.brushes.size()) << c.what;
  }
}

TEST_F(T3dWriter, AFileThatCannotBeOpenedIsReported) {
  add_uv_square(world, "quad");
  // The folder does not exist, so opening fails whatever the scene holds.
  std::string file = path("missing/out.t3d"), said;
  EXPECT_EQ(capture_console([&] { return t3d_write_file(file.c_str(), world); }, &said), 0);
  EXPECT_NE(said.find("T3D EXporter: can't open file '" + file + "' for writing"), std::string::npos) << said;
}

}  // namespace
