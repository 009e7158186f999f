// The built-in command table against its fixture: every command in its
// place with its template, the word-count check on every templated row, and
// no row left without a handler beyond the commands still to come.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "quib/command.h"
#include "shell/command_table.h"

namespace {

// Checks the table that builtin_commands returns, first against a text fixture and then by calling
// into it. One test walks fixture rows and table rows with the same index, so order counts as much
// as content. The other two leave the fixture alone: one looks up rows without a handler in a
// fixed set of names, the other sends made-up command lines through do_command and reads the
// answer back with command_result_get.
struct Row {
  std::string name, args;  // args "-" for none
};

std::vector<Row> fixture_rows() {
  std::ifstream in(std::string(QUIB_FIXTURES) + "/command_table.txt");
  std::vector<Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    Row r;
    // Only the first two words of a line count. A command without arguments needs an explicit "-",
    // since a missing second word leaves args empty.
    words >> r.name >> r.args;
    rows.push_back(r);
  }
  return rows;
}

// Commands whose operations are still being built: their rows may have no
// handler yet.
const std::set<std::string> kStillToCome = {
    "add_new_texture", "boolean", "calc_surface_area", "combine_surfaces", "convexhull", "create_quad",
    "createsurface", "exp", "file_select_background_image", "file_select_texture", "fill_holes",
    "flatten_surfaces", "flip_edge", "hide_selected", "hide_unselected", "inituv", "insert_vertex", "keypress",
    "keypresswin", "lock_selected", "lock_unselected", "mirror", "object_explode", "object_fragment",
    "object_lscm", "object_merge", "object_mirror", "object_snap_together_by_vertices", "optimize",
    "optimize_surfaces", "quad_from_triangle_pair", "removesurface", "revolve", "search_and_set_new_texture",
    "search_and_set_texture", "select_boundary_vertices", "select_loop", "select_outer_vertices",
    "select_surfaces_by_material", "select_surfaces_by_type", "select_surfaces_connected", "selected_texture_off",
    "selected_thicken", "set_col", "set_no_texture", "set_surface_type", "set_texture", "set_texture_offsets",
    "set_texture_repeats", "smooth_vertices", "snaptofirst", "snaptogether", "snaptogetherdistance", "snaptogrid",
    "spherize", "surface_bevel", "surface_change_vertex_order", "surface_create_object", "surface_flip_normals",
    "surface_indent", "surface_make_hole", "surface_orient_adjacent", "surface_randomize_normals",
    "surface_set_shaded", "surface_set_twosided", "surface_slice", "surface_spike", "surface_spline",
    "surface_triangulate", "surfaces_hide_selected", "surfaces_lscm", "surfaces_unhide_all", "texture_set",
    "unhide", "unlock", "unshare_vertices", "vertices_set_uv_seam"};

TEST(CommandTable, HoldsEveryCommandInOrderWithItsTemplate) {
  std::vector<Row> rows = fixture_rows();
  ASSERT_EQ(rows.size(), 277u);
  int n = 0;
  command_t *table = builtin_commands(&n);
  // Stops the test on a mismatch, because the loop uses one index for both sequences.
  ASSERT_EQ(n, (int)rows.size());
  for (int i = 0; i < n; i++) {
    SCOPED_TRACE(rows[i].name);
    EXPECT_EQ(table[i].name, rows[i].name) << "row " << i;
    EXPECT_EQ(table[i].args ? table[i].args : "-", rows[i].args);
    // Each character of a template stands for one word, so a template of three characters needs
    // nargs 3. The length of "argv" is no word count, hence the exception.
    if (table[i].args && rows[i].args != "argv") EXPECT_EQ(table[i].nargs, (int)rows[i].args.size());
  }
}

TEST(CommandTable, OnlyCommandsStillToComeLackAHandler) {
  int n = 0;
  command_t *table = builtin_commands(&n);
  // The check runs one way: a listed command that already has a handler passes too.
  for (int i = 0; i < n; i++)
    if (!table[i].handler) EXPECT_TRUE(kStillToCome.count(table[i].name)) << table[i].name << " has no handler";
}

// A templated row called with one word too few or too many answers with the
// dispatcher's message (its handler never sees the words).
TEST(CommandTable, TemplatedRowsRefuseWrongWordCounts) {
  int n = 0;
  command_t *table = builtin_commands(&n);
  for (int i = 0; i < n; i++) {
    const command_t &c = table[i];
    if (!c.handler || !c.args || std::string(c.args) == "argv") continue;
    SCOPED_TRACE(c.name);
    // With nargs 2 this tries 1 and 3 words; with nargs 0 the lower count is -1 and is skipped.
    for (int words : {c.nargs - 1, c.nargs + 1}) {
      if (words < 0) continue;
      std::vector<std::string> line{c.name};
      for (int k = 0; k < words; k++) line.push_back("1");
      std::vector<char *> argv;
      // The pointers lead into the strings of line, so line must be full before the first is
      // taken: growing it could move them.
      for (std::string &w : line) argv.push_back(&w[0]);
      EXPECT_EQ(do_command((int)argv.size(), argv.data()), 0);
      const char *result = command_result_get();
      std::string expected = "incorrect number of args for " + std::string(c.name) + " (should be " +
                             std::to_string(c.nargs) + ", got " + std::to_string(words) + ")";
      // Only the beginning is compared, so the message may go on after the counts.
      EXPECT_EQ(std::string(result ? result : "").substr(0, expected.size()), expected);
    }
  }
}

}  // namespace
