// Model files whose vertex lines and surface blocks are read over the
// cores: the same tree and the same messages as line by line, for a clean
// file and for faults placed inside long runs, at piece boundaries and at
// the end of a section.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qb_file_fixtures.h"

namespace {

// Three objects: a grid of quads, a strip of triangles with a closed line,
// and an object in a group; materials vary along the grid.
void build_scene(QBObject *world, int side) {
  QBObject *grid = qb_new_object();
  qb_object_set_name(grid, "grid");
  std::vector<Vertex *> v;
  for (int j = 0; j <= side; j++)
    for (int i = 0; i <= side; i++) {
      v.push_back(new_vertex_set(i * 0.5f, (float)((i * 7 + j * 3) % 5) * 0.25f, j * 0.5f));
      object_add_vertex(grid, v.back());
    }
  for (int j = 0; j < side; j++)
    for (int i = 0; i < side; i++) {
      size_t a = (size_t)j * (side + 1) + i;
      Surface *s = new_surface();
      surface_add_vertex(s, v[a], 0.125f * i, 0.25f * j);
      surface_add_vertex(s, v[a + 1], 0.125f * (i + 1), 0.25f * j);
      surface_add_vertex(s, v[a + side + 2], 0.125f * (i + 1), 0.25f * (j + 1));
      surface_add_vertex(s, v[a + side + 1], 0.125f * i, 0.25f * (j + 1));
      surface_set_col(s, 1 + (i + j) % 3);
      object_add_surface(grid, s);
    }
  object_add_child(world, grid);
  QBObject *strip = qb_new_object();
  qb_object_set_name(strip, "strip");
  std::vector<Vertex *> w;
  for (int i = 0; i < 2 * side; i++) {
    w.push_back(new_vertex_set((float)i, (float)(i % 2), 3));
    object_add_vertex(strip, w.back());
  }
  for (int i = 0; i + 2 < 2 * side; i++) {
    Surface *s = new_surface();
    surface_add_tri_refs(s, w[(size_t)i], w[(size_t)i + 1], w[(size_t)i + 2]);
    object_add_surface(strip, s);
  }
  Surface *line = new_surface();
  for (int i = 0; i < 5; i++) surface_add_vertex(line, w[(size_t)i], 0, 0);
  surface_set_type(line, SURFACE_CLOSED_LINE);
  object_add_surface(strip, line);
  object_add_child(world, strip);
  QBObject *group = (QBObject *)qb_new_group();
  qb_object_set_name(group, "group");
  object_add_child(world, group);
  object_add_child(group, create_regular_cube());
}

class QbParallelRead : public QbFileTest {
 protected:
  std::string clean;  // the file's text
  void SetUp() override {
    QbFileTest::SetUp();
    qb_object_set_name(world, "world");
    build_scene(world, 40);
    std::string name = path("clean.qb");
    ASSERT_EQ(write_qb_object(name.c_str(), world), 1);
    clean = read_bytes(name);
  }

  // The clean text with the n-th line (from 0) that starts with `prefix`
  // after the `after`-th occurrence of `anchor` replaced by `with`.
  std::string replace_line(const std::string &anchor, int n, const std::string &with) const {
    size_t p = clean.find(anchor);
    for (int i = 0; i < n && p != std::string::npos; i++) p = clean.find('\n', p) + 1;
    size_t e = clean.find('\n', p);
    return clean.substr(0, p) + with + clean.substr(e);
  }
};

TEST_F(QbParallelRead, CleanFileIsReadInPiecesAsLineByLine) {
  std::string name = path("clean.qb");
  long before = qb_section_options().items_in_pieces;
  ReadOutcome read = read_both_ways(readfile_qb2, name);
  ASSERT_NE(read.top, nullptr);
  // Line by line takes no piece; over the cores every vertex and surface
  // of the grid and the strip is read in pieces.
  long in_pieces = qb_section_options().items_in_pieces - before;
  EXPECT_GE(in_pieces, 41 * 41 + 40 * 40 + 80 + 79);
  EXPECT_EQ(read.messages.find("Quib Message:"), std::string::npos) << read.messages;
  object_free(read.top);
}

TEST_F(QbParallelRead, FaultsInsideLongRunsGiveTheSameTreeAndMessages) {
  struct {
    const char *what;
    std::string bytes;
  } cases[] = {
      {"a vertex index out of range mid-run", replace_line("refs 4\n", 2 + 700 * 7, "99999 0 0")},
      {"a short corner line", replace_line("refs 4\n", 3 + 300 * 7, "5 0.5")},
      {"a kids line inside a block", replace_line("refs 4\n", 1 + 1000 * 7, "kids 0")},
      {"a blank line between a block's lines", replace_line("SURF", 1 + 500 * 7, "")},
      {"a quoted word in a block", replace_line("SURF", 1 + 200 * 7, "mat \"1\"")},
      {"a block without its SURF line", replace_line("SURF", 900 * 7, "mat 0")},
      {"an unknown word in a block", replace_line("SURF", 1 + 123 * 7, "smooth 1")},
      {"a surface material out of range", replace_line("SURF", 1 + 1400 * 7, "mat 9")},
      {"a vertex line of two numbers", replace_line("numvert", 1 + 900, "1 2")},
      {"a NUL byte in a vertex line", replace_line("numvert", 1 + 400, std::string("1 2 3\0 4", 8))},
      {"CR LF line ends", [this] {
         std::string s;
         for (char c : clean) {
           if (c == '\n') s += '\r';
           s += c;
         }
         return s;
       }()},
      {"no line end after the last line", clean.substr(0, clean.size() - 1)},
      {"the file cut in the grid's surfaces", clean.substr(0, clean.find("numsurf") + (clean.size() / 5))},
      // Cut in the last vertex lines: the count still fits what is left.
      {"the file cut in the grid's vertices", clean.substr(0, clean.find("numsurf") - 40)},
  };
  for (auto &c : cases) {
    std::string name = path("faulty.qb");
    write_bytes(name, c.bytes);
    long before = qb_section_options().items_in_pieces;
    ReadOutcome read = read_both_ways(readfile_qb2, name);
    // The runs before the fault are still read in pieces.
    EXPECT_GT(qb_section_options().items_in_pieces - before, 500) << c.what;
    if (read.top) object_free(read.top);
    if (HasFailure()) {
      ADD_FAILURE() << "case: " << c.what;
      break;
    }
  }
}

}  // namespace
