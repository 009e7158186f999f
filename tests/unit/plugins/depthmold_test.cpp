// The bas relief tool: the grid's size, spacing, heights and texture
// coordinates, the averaging of large images, its refusals, the texture
// list of its dialog, and its one undoable step.
#include <cstring>

#include "depthmold_command.h"
#include "depthmold_grid.h"
#include "quib/image.h"
#include "quib/texture.h"
#include "uv_tool_fixtures.h"

namespace {

// The texture of that name, appended to the table when it is not there (the
// table is emptied between tests).
int add_texture(const char *name, int w, int h, int depth, const std::vector<unsigned char> &pixels) {
  // A known name returns its existing id and ignores the size and pixels passed in, so different
  // contents need different names. This also lets a test call a texture helper again just to get
  // the id.
  if (int id = texture_find_by_name(name); id >= 0) return id;
  QBImage *image = new_qbimage(name);
  qb_image_set_dim(image, w, h, depth);
  // The image is given a myalloc block rather than the vector's own storage, which ends with the
  // caller. RefusalsAddNothing releases such a block with myfree, so the two allocators must stay
  // paired.
  unsigned char *data = (unsigned char *)myalloc((int)pixels.size());
  std::memcpy(data, pixels.data(), pixels.size());
  qb_image_set_data(image, data);
  return qb_append_texture(image, 0);
}

// A 4 x 3 RGB texture: row 0 black, white, green, grey 51; rows 1 and 2 black.
int small_texture() {
  // Width x height x bytes per pixel. The zero fill supplies the black rows, and the copy below
  // overwrites just the first 12 bytes, which are row 0.
  std::vector<unsigned char> p(4 * 3 * 3, 0);
  const unsigned char row0[] = {0, 0, 0, 255, 255, 255, 0, 255, 0, 51, 51, 51};
  std::memcpy(p.data(), row0, sizeof row0);
  return add_texture("small.png", 4, 3, 3, p);
}

// 256 x 256 grey: pixel (x, y) = (x / 4 + y / 4) % 256, so each 4 x 4 block is flat.
int blocks_texture() {
  // The largest value is 63 + 63 = 126, so the modulo never wraps. Flat blocks make a 4 x 4
  // average exact: block (i, j) averages to i + j.
  std::vector<unsigned char> p(256 * 256);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) p[y * 256 + x] = (unsigned char)((x / 4 + y / 4) % 256);
  return add_texture("blocks.png", 256, 256, 1, p);
}

// Fixture that swaps the tool's feedback hooks for recorders, so tests can read its dialogs,
// statuses and script calls as plain data.
class Depthmold : public UVToolTest {
 protected:
  DepthmoldFeedback saved;
  // Static because the recording lambda captures nothing and must reach the list without a fixture
  // instance.
  static std::vector<std::vector<std::string>> &calls() {
    static std::vector<std::vector<std::string>> c;
    return c;
  }
  void SetUp() override {
    UVToolTest::SetUp();
    // Saved before the hooks are replaced; otherwise TearDown would put the recorders back instead
    // of the real hooks.
    saved = depthmold_feedback;
    // The list outlives each fixture, so calls from an earlier test would shift the indexes
    // checked later.
    calls().clear();
    // Each script call is stored flat, with the command at index 0 and its words after it. In
    // ".dm.list insert end name" the name is therefore at index 3.
    depthmold_feedback = {record_dialog, record_status,
                          [](const char *command, const char *const *words, int count) {
                            std::vector<std::string> call = {command};
                            for (int i = 0; i < count; i++) call.push_back(words[i]);
                            calls().push_back(call);
                          },
                          [](const char *name) -> const char * {
                            // Only the list widget's variable has a value; a lookup of another
                            // name yields null.
                            return std::strcmp(name, "UI(wyndepthmoldlisttex)") == 0 ? ".dm.list" : nullptr;
                          }};
  }
  void TearDown() override {
    depthmold_feedback = saved;
    UVToolTest::TearDown();
  }
  // Numbers travel as text, so each run also goes through the command's own parsing. Word 0 is the
  // command's name.
  static void go(int id, const std::string &size, const std::string &height, const std::string &vertices) {
    run(wyndepthmold_go, {"wyndepthmold_go", std::to_string(id), size, height, vertices});
  }
  // The relief the last run added (last in the world).
  QBObject *relief() { return (QBObject *)list_last_item(world->children); }
};

TEST_F(Depthmold, GridSpacingHeightsAndCoordinates) {
  go(small_texture(), "8", "10", "1000");
  ASSERT_TRUE(dialogs().empty()) << dialogs()[0];
  QBObject *r = relief();
  ASSERT_NE(r, nullptr);
  // One vertex per pixel, 4 x 3, and one quad between each four neighbours, 3 x 2. The limit of
  // 1000 is well above 12, so nothing is averaged.
  EXPECT_EQ(qb_object_get_num_vertices(r), 12);
  EXPECT_EQ(qb_object_get_num_surfaces(r), 6);
  EXPECT_EQ(tool_record().statuses, std::vector<std::string>{"depthmold : creating 4x3 grid from texture."});
  // Row by row from (0, 0): spacing 2, x -3 .. 3, z 2 .. -2.
  const float heights[4] = {0, 10, 5.87f, 2};
  // Expected heights are brightness / 255 x 10: grey 51 gives 2, and pure green, weighted 0.587,
  // gives 5.87.
  int k = 0;
  for (listitem *l = r->geom.vertexlist; l; l = l->next, k++) {
    Vertex *v = (Vertex *)l->data;
    // For example k = 6 is column 2, row 1, expected at x = 1, z = 0.
    const int i = k % 4, j = k / 4;
    EXPECT_FLOAT_EQ(v->x, -3 + 2 * i) << k;
    EXPECT_FLOAT_EQ(v->z, 2 - 2 * j) << k;
    EXPECT_NEAR(v->y, j == 0 ? heights[i] : 0, 1e-5) << k;
  }
  // Quads face up; each corner's coordinates are (i / 4, j / 3).
  for (listitem *l = r->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    EXPECT_EQ(s->numvert, 4);
    // The bound is low because the relief is steep: a climb of 10 over a spacing of 2 tilts a
    // normal far from vertical.
    EXPECT_GT(s->normal.y, 0.1f);
    for (const CornerUV &c : corners(s)) {
      // The position is turned back into a column or row, then divided by the pixel count. The
      // last column, x = 3, gives 0.75 and not 1.
      EXPECT_FLOAT_EQ(c.u, (c.x + 3) / 2 / 4);
      EXPECT_FLOAT_EQ(c.v, (2 - c.z) / 2 / 3);
    }
  }
  EXPECT_FLOAT_EQ(qb_object_get_crease_angle(r), 180);
  EXPECT_TRUE(r->flags & OBJECT_SELECTED);
}

TEST_F(Depthmold, PixelFormatsGiveBrightness) {
  const struct {
    int depth;
    std::vector<unsigned char> pixel;
    float y;
  } cases[] = {
      {1, {200}, 200 * 10 / 255.f},
      {2, {100, 7}, 100 * 10 / 255.f},  // grey and alpha: the grey byte
      {3, {255, 255, 255}, 10},
      {3, {0, 255, 0}, 5.87f},
      {4, {0, 0, 255, 0}, 1.14f},
  };
  int n = 0;
  for (const auto &c : cases) {
    // A fresh name for each case, since add_texture would otherwise hand back the first case's
    // pixels.
    const std::string name = "pixel" + std::to_string(n++) + ".png";
    int id = add_texture(name.c_str(), 1, 1, c.depth, c.pixel);
    go(id, "1", "10", "10");
    ASSERT_NE(relief(), nullptr);
    // A 1 x 1 image gives a single vertex, so the first in the list is the whole relief. Pure
    // blue, weighted 0.114, gives 1.14.
    EXPECT_NEAR(((Vertex *)relief()->geom.vertexlist->data)->y, c.y, 1e-4) << "depth " << c.depth;
  }
}

TEST_F(Depthmold, LargeImagesAreAveragedDown) {
  // A height of 255 cancels the division by 255, so each y equals the averaged grey value and can
  // be compared with i + j.
  go(blocks_texture(), "64", "255", "4096");
  EXPECT_EQ(dialogs(), std::vector<std::string>{
                           "The number of pixels in the image (65536) exceeds the maximum number of vertices "
                           "allowed (4096).  The image data will be averaged down to 64 x 64 vertices."});
  QBObject *r = relief();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(qb_object_get_num_vertices(r), 64 * 64);
  EXPECT_EQ(qb_object_get_num_surfaces(r), 63 * 63);
  int k = 0;
  for (listitem *l = r->geom.vertexlist; l; l = l->next, k++) {
    const int i = k % 64, j = k / 64;
    ASSERT_FLOAT_EQ(((Vertex *)l->data)->y, (float)((i + j) % 256)) << i << "," << j;
  }
  // An odd reduction still averages whole windows inside the image.
  dialogs().clear();
  go(blocks_texture(), "64", "255", "1000");
  // 31 x 31 = 961 fits under 1000, while 32 x 32 = 1024 would not. 256 / 31 is not whole, so
  // windows cannot tile the image evenly.
  EXPECT_EQ(qb_object_get_num_vertices(relief()), 31 * 31);
  EXPECT_TRUE(all_finite(relief()));
}

TEST_F(Depthmold, RefusalsAddNothing) {
  const int tall = add_texture("tall.png", 1, 4, 1, {1, 2, 3, 4});
  // A texture whose pixels are gone.
  const int empty = add_texture("empty.png", 2, 2, 1, {1, 2, 3, 4});
  // The pointer is fetched before the image's data is set to null, as it is needed for the
  // release. The texture keeps its id, so this case differs from the unknown id 9999.
  unsigned char *pixels = qb_image_get_data(texture_id_to_image(empty));
  if (pixels) {
    qb_image_set_data(texture_id_to_image(empty), nullptr);
    myfree(pixels);
  }
  const std::string t = std::to_string(small_texture());
  // "nan" has its own case because a plain "<= 0" test is false for it. In the last case, scaling
  // 1 x 4 by sqrt(3 / 4) gives 0.87 x 3.46, which matches the 0x3 in the message.
  const struct {
    std::vector<std::string> words;
    const char *message;
  } cases[] = {
      {{"wyndepthmold_go", t, "8", "10"}, "depthmold : insufficient parameters"},
      {{"wyndepthmold_go", t, "wide", "10", "100"}, "depthmold : could not read maximum width/depth wide"},
      {{"wyndepthmold_go", t, "8", "tall", "100"}, "depthmold : could not read height tall"},
      {{"wyndepthmold_go", t, "0", "10", "100"}, "depthmold : distance must be greater than zero"},
      {{"wyndepthmold_go", t, "nan", "10", "100"}, "depthmold : distance must be greater than zero"},
      {{"wyndepthmold_go", t, "8", "-1", "100"}, "depthmold : height must be greater than zero"},
      {{"wyndepthmold_go", t, "8", "10", "many"}, "depthmold : could not read maximum number of vertices many"},
      {{"wyndepthmold_go", "9999", "8", "10", "100"},
       "depthmold : could not get image data from the specified texture."},
      {{"wyndepthmold_go", std::to_string(empty), "8", "10", "100"},
       "depthmold : could not get image data from the specified texture."},
      {{"wyndepthmold_go", t, "8", "10", "0"},
       "depthmold : a maximum of 0 vertices is too few for the 4x3 image: the grid would be 0x0."},
      {{"wyndepthmold_go", std::to_string(tall), "8", "10", "3"},
       "depthmold : a maximum of 3 vertices is too few for the 1x4 image: the grid would be 0x3."},
  };
  // Taken after the textures are set up. One snapshot serves every case, since each refusal must
  // leave the scene as it was.
  const SceneSnapshot before = take_scene_snapshot();
  const int undos = undo_count;
  for (const auto &c : cases) {
    dialogs().clear();
    run(wyndepthmold_go, c.words);
    EXPECT_EQ(dialogs(), std::vector<std::string>{c.message});
    EXPECT_EQ(scene_difference(before, take_scene_snapshot()), "") << c.message;
    EXPECT_EQ(undo_count, undos) << c.message;
  }
}

// Every texture's name goes into the list as one literal word.
TEST_F(Depthmold, DialogListsTexturesByIdWithNamesAsTyped) {
  small_texture();
  // Brackets, a dollar sign and quotes are what Tcl would substitute or regroup if the name were
  // pasted into a script as text.
  const char *odd = "x[exit 1]$HOME\"q\".png";
  int id = add_texture(odd, 1, 1, 1, {9});
  wyndepthmold_showwin();
  ASSERT_GE(calls().size(), 3u);
  EXPECT_EQ(calls()[0], std::vector<std::string>{"wyndepthmold_dialog"});
  EXPECT_EQ(calls()[1], (std::vector<std::string>{".dm.list", "delete", "0", "end"}));
  ASSERT_EQ((int)calls().size(), 2 + qb_get_num_textures());
  // Calls 0 and 1 open the dialog and empty the list; the inserts follow in id order, so texture
  // id is at 2 + id.
  EXPECT_EQ(calls()[2 + id], (std::vector<std::string>{".dm.list", "insert", "end", odd}));
  EXPECT_EQ(calls()[2 + small_texture()][3], "small.png");
}

TEST_F(Depthmold, UndoAndRedoKeepTheSameObjects) {
  // With the square already in the world, relief() still finds an object once the relief is
  // undone.
  QBObject *sq = add_faces("square", {square_xy()});
  const SceneSnapshot before = take_scene_snapshot();
  go(small_texture(), "8", "10", "1000");
  QBObject *r = relief();
  ASSERT_NE(r, sq);
  const SceneSnapshot after = take_scene_snapshot();
  UNDO();
  EXPECT_EQ(scene_difference(before, take_scene_snapshot()), "");
  EXPECT_EQ(relief(), sq);
  REDO();
  EXPECT_EQ(scene_difference(after, take_scene_snapshot()), "");
  // Compares pointers: redo must bring back the very object that undo took out, not an equal new
  // one.
  EXPECT_EQ(relief(), r);
}

TEST_F(Depthmold, InsideARunningStepNothingIsAdded) {
  QBObject *sq = add_faces("square", {square_xy()});
  const SceneSnapshot before = take_scene_snapshot();
  run_inside_a_step([this] { go(small_texture(), "8", "10", "1000"); });
  EXPECT_EQ(scene_difference(before, take_scene_snapshot()), "");
  // The square is still the last child, so the run inside another step added no relief.
  EXPECT_EQ(relief(), sq);
}

}  // namespace
