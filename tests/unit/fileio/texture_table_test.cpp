// The texture table, textures on objects, the texture search (a fresh
// folder tree per case) and the texture commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "quib/command.h"
#include "image_fixtures.h"
#include "quib/entity.h"
#include "quib/hierarchy.h"
#include "quib/image.h"
#include "quib/object.h"
#include "quib/texture.h"
#include "quib/texture_loader.h"
#include "shell/startup.h"
#include "fileio/textures/texture_url.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder for one test case, removed at the end.
struct TempTree {
  fs::path root;
  explicit TempTree(const char *label) {
    static int serial = 0;
    root = fs::path(testing::TempDir()) /
           ("quib_tex_" + std::to_string(getpid()) + "_" + label + std::to_string(serial++));
    fs::remove_all(root);
    fs::create_directories(root);
  }
  ~TempTree() { fs::remove_all(root); }
  // Puts a copy of a fixture at the relative path; returns the full name.
  std::string put(const std::string &relative, const char *fixture_name = "rgb.png") {
    fs::path p = root / relative;
    fs::create_directories(p.parent_path());
    fs::copy_file(image_fixture(fixture_name), p, fs::copy_options::overwrite_existing);
    return p.string();
  }
  std::string path(const std::string &relative) const { return (root / relative).string(); }
};

// The home folder the search looks in, set for one scope.
struct HomeFolder {
  char *saved;
  std::string text;
  explicit HomeFolder(const std::string &folder) : saved(*home_folder_storage()), text(folder) {
    *home_folder_storage() = &text[0];
  }
  ~HomeFolder() { *home_folder_storage() = saved; }
};

std::string run(std::vector<std::string> words) {
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(&w[0]);
  do_command((int)argv.size(), argv.data());
  const char *r = command_result_get();
  return r ? r : "";
}

TEST(TextureTable, SameFileSameIdAndReloadInPlace) {
  setup_textures();
  TempTree tree("table");
  std::string wood = tree.put("wood.png", "rgb.png");
  int before = qb_get_num_textures();
  int id = add_new_texture_opt(wood.c_str(), "wood.png");
  ASSERT_EQ(id, before);
  EXPECT_EQ(add_new_texture_opt(wood.c_str(), "other"), id);
  EXPECT_EQ(qb_get_num_textures(), before + 1);
  EXPECT_EQ(texture_find_by_name(wood.c_str()), id);
  EXPECT_STREQ(texture_id_to_name(id), wood.c_str());
  EXPECT_STREQ(texture_id_to_origname(id), "wood.png");
  EXPECT_EQ(texture_id_to_image(id)->depth, 3);

  // Reloading rereads the pixels under the same id and GL texture name.
  texture_id_to_image(id)->index = 77;
  tree.put("wood.png", "rgba.png");
  EXPECT_EQ(add_new_texture_reload(wood.c_str(), wood.c_str()), id);
  EXPECT_EQ(qb_get_num_textures(), before + 1);
  QBImage *reloaded = texture_id_to_image(id);
  EXPECT_EQ(reloaded->depth, 4);
  EXPECT_EQ(reloaded->index, 77u);
  EXPECT_EQ(reloaded->data[3], 128);  // bottom-left alpha of rgba.png

  // A failed reload keeps the old image.
  fs::resize_file(wood, 10);
  EXPECT_EQ(add_new_texture_reload(wood.c_str(), wood.c_str()), id);
  EXPECT_EQ(texture_id_to_image(id), reloaded);

  EXPECT_EQ(add_new_texture_opt(tree.path("missing.png").c_str(), "missing.png"), -1);
  EXPECT_EQ(qb_get_num_textures(), before + 1);
}

TEST(TextureTable, IdsOutsideTheTable) {
  setup_textures();
  int count = qb_get_num_textures();
  EXPECT_EQ(texture_id_to_image(-1), nullptr);
  EXPECT_EQ(texture_id_to_image(count), nullptr);
  EXPECT_EQ(texture_id_to_name(count), nullptr);
  EXPECT_EQ(texture_id_to_name(-3), nullptr);
  EXPECT_EQ(texture_id_to_origname(count + 5), nullptr);
  EXPECT_EQ(texture_find_by_name("/no/such/texture.png"), -1);
}

// ---------------------------------------------------------------- search

TEST(TextureSearch, EachStepInOrder) {
  setup_textures();
  struct {
    const char *what;
    std::vector<const char *> files;  // under the case's root
    const char *name;                 // as the model names it ("@" = the root)
    const char *found;                // relative to the root, or null
  } cases[] = {
      {"path below the model", {"models/tex/wood.png", "models/wood.png"}, "tex/wood.png",
       "models/tex/wood.png"},
      {"bare name beside the model",
       {"models/wood.png", "models/textures/wood.png", "home/textures/wood.png"}, "wood.png",
       "models/wood.png"},
      {"the model's textures folder", {"models/textures/wood.png", "home/textures/wood.png"},
       "wood.png", "models/textures/wood.png"},
      {"the home folder's textures", {"home/textures/wood.png"}, "wood.png",
       "home/textures/wood.png"},
      {"absolute name that exists", {"elsewhere/wood.png", "models/wood.png"},
       "@/elsewhere/wood.png", "elsewhere/wood.png"},
      {"absolute name gone: found by its bare name", {"models/wood.png"}, "/gone/away/wood.png",
       "models/wood.png"},
      {"relative path gone: found by its bare name", {"models/textures/wood.png"},
       "old/maps/wood.png", "models/textures/wood.png"},
      {"nowhere", {"models/other.png"}, "wood.png", nullptr},
      // Names written where case does not matter find files in other
      // capitals; the exact name wins, then the first in byte order.
      {"other capitals beside the model", {"models/IMAGE2.jpg"}, "IMAGE2.JPG", "models/IMAGE2.jpg"},
      {"the exact capitals first", {"models/Wood.png", "models/wood.png"}, "wood.png",
       "models/wood.png"},
      {"of several, the first in byte order", {"models/Wood.png", "models/WOOD.png"}, "wood.PNG",
       "models/WOOD.png"},
      {"other capitals in the model's textures folder", {"models/textures/Wood.PNG"}, "WOOD.png",
       "models/textures/Wood.PNG"},
      {"other capitals below the model", {"models/tex/Wood.png"}, "tex/WOOD.PNG",
       "models/tex/Wood.png"},
      {"other capitals in the home folder's textures", {"home/textures/wood.png"}, "Wood.png",
       "home/textures/wood.png"},
      {"a longer name is another file", {"models/wood.png.bak"}, "WOOD.png", nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree("search");
    for (const char *f : c.files) tree.put(f);
    HomeFolder home(tree.path("home"));
    std::string name = c.name;
    if (name[0] == '@') name = tree.root.string() + name.substr(1);
    const char *found = search_texture(tree.path("models/scene.qb").c_str(), name.c_str());
    if (!c.found) {
      EXPECT_EQ(found, nullptr);
    } else {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(std::string(found), tree.path(c.found));
    }
  }
}

// COLLADA names its images as file URLs: relative to the model (".."
// included), with backslashes or percent escapes, or absolute. The search
// answers for the name as written come first.
TEST(TextureSearch, FileUrlsFindTheFileTheyName) {
  setup_textures();
  struct Case {
    const char *what;
    std::vector<const char *> files;
    const char *name;   // '@' stands for the test folder
    const char *found;  // relative to the test folder; null for none
  } cases[] = {
      {"relative URL with backslashes", {"maps/wood.png"}, "file://..\\maps\\wood.png", "maps/wood.png"},
      {"relative path with backslashes", {"maps/wood.png"}, "..\\maps\\wood.png", "maps/wood.png"},
      {"escapes decoded", {"maps/wood grain.png"}, "file:../maps/wood%20grain.png", "maps/wood grain.png"},
      {"below the model", {"models/tex/wood.png"}, "file://tex/wood.png", "models/tex/wood.png"},
      {"absolute URL with escapes", {"elsewhere/a b.png"}, "file:///@/elsewhere/a%20b.png", "elsewhere/a b.png"},
      {"gone: found by its bare name", {"models/wood grain.png"}, "file:///gone/wood%20grain.png",
       "models/wood grain.png"},
      {"beside the model first", {"maps/wood.png", "models/wood.png"}, "file://..\\maps\\wood.png",
       "models/wood.png"},
      {"nowhere", {"models/other.png"}, "file://..\\maps\\wood.png", nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree("url");
    fs::create_directories(tree.path("models"));
    for (const char *f : c.files) tree.put(f);
    HomeFolder home(tree.path("home"));
    std::string name = c.name;
    size_t at = name.find('@');
    if (at != std::string::npos) name = name.substr(0, at) + tree.root.string().substr(1) + name.substr(at + 1);
    const char *found = search_texture_url(tree.path("models/scene.dae").c_str(), name.c_str());
    if (!c.found) {
      EXPECT_EQ(found, nullptr);
    } else if (!found) {
      ADD_FAILURE() << "not found";
    } else {
      EXPECT_TRUE(fs::equivalent(found, tree.path(c.found))) << found;
    }
  }
}

const char *hook_answer = nullptr;
const char *test_hook(const char *, const char *) { return hook_answer; }

TEST(TextureSearch, HooksAnswerFirst) {
  setup_textures();
  TempTree tree("hooks");
  tree.put("models/wood.png");
  std::string model = tree.path("models/scene.qb");
  qb_set_search_texture_load_callback(test_hook);
  qb_set_search_texture_save_callback(test_hook);
  hook_answer = "/from/the/hook.png";  // used even though no such file exists
  EXPECT_STREQ(search_texture(model.c_str(), "wood.png"), "/from/the/hook.png");
  EXPECT_STREQ(search_texture_save(model.c_str(), "wood.png"), "/from/the/hook.png");
  hook_answer = nullptr;  // the built-in search runs
  EXPECT_EQ(std::string(search_texture(model.c_str(), "wood.png")), tree.path("models/wood.png"));
  EXPECT_STREQ(search_texture_save(model.c_str(), tree.path("models/wood.png").c_str()), "wood.png");
  qb_set_search_texture_load_callback(nullptr);
  qb_set_search_texture_save_callback(nullptr);
}

TEST(TextureSearch, NamesToStore) {
  setup_textures();
  TempTree tree("save");
  std::string model = tree.path("models/scene.qb");
  EXPECT_STREQ(search_texture_save(model.c_str(), tree.path("models/tex/wood.png").c_str()),
               "tex/wood.png");
  // models2 only begins like models: not below it. Its bare name is stored
  // when the search finds it from the model, else the full name.
  std::string beside = tree.path("models2/wood.png");
  EXPECT_EQ(std::string(search_texture_save(model.c_str(), beside.c_str())), beside);
  tree.put("models/wood.png");
  EXPECT_STREQ(search_texture_save(model.c_str(), beside.c_str()), "wood.png");
}

TEST(TextureSearch, OldBackslashNamesLoad) {
  setup_textures();
  TempTree tree("backslash");
  std::string full = tree.put("models/tex/brick.tga", "rgb.tga");
  std::string model = tree.path("models/scene.qb");
  int id = search_and_load_texture(model.c_str(), "tex\\brick.tga");
  ASSERT_GE(id, 0);
  EXPECT_STREQ(texture_id_to_name(id), full.c_str());
  EXPECT_STREQ(texture_id_to_origname(id), "tex/brick.tga");
  EXPECT_EQ(search_and_load_texture(model.c_str(), "tex/brick.tga"), id);
  EXPECT_EQ(search_and_load_texture(model.c_str(), "tex\\nothing.tga"), -1);
}

// ---------------------------------------------------------------- objects

struct Scene {
  QBObject *group = new_object(1);
  QBObject *a = qb_new_object();
  QBObject *b = qb_new_object();
  QBObject *copy = qb_new_object();  // stands for b's subdivided copy
  Scene() {
    object_add_child(group, a);
    object_add_child(group, b);
    b->subdivisions[0] = copy;
  }
  ~Scene() {
    b->subdivisions[0] = nullptr;
    object_free(copy);
    object_free(group);
  }
};

TEST(ObjectTexture, GroupsPassTexturesToEveryLeaf) {
  setup_textures();
  Scene s;
  object_texture_set(s.group, 3);
  for (QBObject *o : {s.a, s.b, s.copy}) {
    EXPECT_EQ(o->has_texture, 1);
    EXPECT_EQ(o->texture_index, 3);
  }
  EXPECT_EQ(s.group->has_texture, 0);  // the group itself holds none
  object_texture_set(s.group, -1);
  for (QBObject *o : {s.a, s.b, s.copy}) EXPECT_EQ(o->has_texture, 0);

  object_texture_set(s.a, 255);
  EXPECT_EQ(s.a->texture_index, 255);
  // Ids an object cannot hold are refused, never wrapped to another texture.
  for (int bad : {256, 300, 511, -2}) {
    SCOPED_TRACE(bad);
    object_texture_set(s.a, bad);
    EXPECT_EQ(s.a->has_texture, 1);
    EXPECT_EQ(s.a->texture_index, 255);
  }

  s.group->has_texture = 1;
  object_texture_set(s.b, 7);
  object_texture_clear(s.group);
  for (QBObject *o : {s.group, s.a, s.b, s.copy}) EXPECT_EQ(o->has_texture, 0);
}

TEST(ObjectTexture, SearchAndSet) {
  setup_textures();
  TempTree tree("set");
  std::string full = tree.put("models/textures/stone.png");
  std::string model = tree.path("models/scene.qb");
  Scene s;
  ASSERT_EQ(search_and_set_texture(s.a, model.c_str(), "C:\\art\\stone.png"), 1);
  int id = texture_find_by_name(full.c_str());
  ASSERT_GE(id, 0);
  EXPECT_EQ(s.a->has_texture, 1);
  EXPECT_EQ(s.a->texture_index, id);
  // Already loaded: the same id.
  ASSERT_EQ(search_and_set_texture(s.b, model.c_str(), "stone.png"), 1);
  EXPECT_EQ(s.b->texture_index, id);
  EXPECT_EQ(qb_get_num_textures(), id + 1);
  // Not found: nothing changes.
  EXPECT_EQ(search_and_set_texture(s.b, model.c_str(), "granite.png"), 0);
  EXPECT_EQ(s.b->texture_index, id);
  // Found but unreadable.
  fs::path junk = tree.root / "models/junk.png";
  fs::copy_file(image_fixture("rgb.gif"), junk);
  EXPECT_EQ(search_and_set_texture(s.b, model.c_str(), "junk.png"), 0);
  EXPECT_EQ(s.b->texture_index, id);
}

// ---------------------------------------------------------------- commands

TEST(TextureCommands, LoadListAndAsk) {
  setup_textures();
  TempTree tree("commands");
  std::string full = tree.put("models/tex/cmd.png");
  EXPECT_EQ(run({"file_is_recognized_image", "photo.JPG"}), "yes");
  EXPECT_EQ(run({"file_is_recognized_image", "notes.txt"}), "no");
  EXPECT_EQ(run({"add_new_texture", full, full}), "");
  int id = texture_find_by_name(full.c_str());
  ASSERT_GE(id, 0);
  EXPECT_EQ(run({"search_and_set_new_texture", tree.path("models/scene.qb"), "tex\\cmd.png"}),
            std::to_string(id));
  EXPECT_EQ(run({"search_and_set_new_texture", tree.path("models/scene.qb"), "none.png"}), "-1");

  std::string handles = run({"get_textures"});
  std::vector<std::string> words;
  size_t at = 0, blank;
  while ((blank = handles.find(' ', at)) != std::string::npos) {
    words.push_back(handles.substr(at, blank - at));
    at = blank + 1;
  }
  EXPECT_EQ(at, handles.size());  // every handle is followed by a blank
  ASSERT_EQ((int)words.size(), qb_get_num_textures());
  EXPECT_EQ(words[(size_t)id], std::to_string((long long)(intptr_t)texture_id_to_image(id)));
  // The handles name live entities of class "image".
  EXPECT_EQ(run({"entity_get_class_name", words[(size_t)id]}), "image");
  EXPECT_EQ(run({"entity_get_value", words[(size_t)id], "width"}), "3");
}

// Fills the table past what objects can name: keep this the last test of
// the file, as ids from here on no longer fit an object.
TEST(ObjectTexture, TexturesBeyond255AreNotSetOnObjects) {
  setup_textures();
  while (qb_get_num_textures() <= QB_MAX_OBJECT_TEXTURE_ID) {
    std::string name = "generated/" + std::to_string(qb_get_num_textures()) + ".png";
    qb_append_texture(new_qbimage(name.c_str()), 0);
  }
  TempTree tree("many");
  std::string full = tree.put("models/late.png");
  Scene s;
  object_texture_set(s.a, 5);
  EXPECT_EQ(search_and_set_texture(s.a, tree.path("models/scene.qb").c_str(), "late.png"), 0);
  int id = texture_find_by_name(full.c_str());
  EXPECT_GT(id, QB_MAX_OBJECT_TEXTURE_ID);  // loaded, but not set
  EXPECT_EQ(s.a->texture_index, 5);
  EXPECT_EQ(object_set_init_texture(s.b, full.c_str(), "late.png"), 0);
  EXPECT_EQ(s.b->has_texture, 0);
}

}  // namespace
