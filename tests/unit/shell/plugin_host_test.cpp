/*
 * Checks how plug-in files are found, how their paths are split and what happens when loading
 * fails, using throwaway folders in place of a real plug-in folder. TempFolder makes and fills
 * such a folder, and its destructor deletes it with everything inside. No working library is ever
 * loaded, so the loading tests cover the refusals and the empty lists that remain after them.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "quib/list.h"
#include "quib/plugin.h"
#include "shell/plugin_host.h"

namespace {

// A fresh folder under the system's temporary folder, removed afterwards.
struct TempFolder {
  std::string path;
  TempFolder() {
    char name[] = "/tmp/quib_plugins_XXXXXX";
    // mkdtemp writes the final name over the X's, so the template has to be a writable array.
    path = mkdtemp(name);
  }
  ~TempFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
  void file(const std::string &name, const char *text = "not a library\n") const {
    FILE *f = std::fopen((path + "/" + name).c_str(), "w");
    std::fputs(text, f);
    std::fclose(f);
  }
};

TEST(PluginHost, FilesAreTakenInNameOrderWhateverTheFolderOrder) {
  TempFolder t;
  for (const char *n : {"zeta.p", "b.p", "a.p", "B.p", "notes.txt", "old.p.bak", "caps.P", ".p"})
    t.file(n);
  // A folder whose name ends in .p must not be listed as a plug-in file.
  mkdir((t.path + "/folder.p").c_str(), 0755);
  // The order is by character code: '.' comes before 'B', and 'B' before 'a'. The suffix match
  // respects case, so caps.P is left out.
  EXPECT_EQ(plugin_file_names(t.path.c_str()),
            (std::vector<std::string>{".p", "B.p", "a.p", "b.p", "zeta.p"}));
}

TEST(PluginHost, MissingFolderHasNoPlugins) {
  EXPECT_TRUE(plugin_file_names("/nonexistent/quib/plugins").empty());
  EXPECT_EQ(load_all_plugins_from_dir("/nonexistent/quib/plugins"), 0);
}

TEST(PluginHost, PathsAndTheirParts) {
  struct Case {
    const char *path, *forward, *file, *folder;
  } cases[] = {
      {"/home/q/plugins/texbake.p", "/home/q/plugins/texbake.p", "texbake.p", "/home/q/plugins"},
      {"C:\\quib\\plugins\\knife.p", "C:/quib/plugins/knife.p", "knife.p", "C:/quib/plugins"},
      {"plugins/knife.p", "plugins/knife.p", "knife.p", "plugins"},
      {"knife.p", "knife.p", "knife.p", ""},
      {"/knife.p", "/knife.p", "knife.p", ""},
  };
  for (const Case &c : cases) {
    std::string forward = plugin_forward_slashes(c.path);
    EXPECT_EQ(forward, c.forward) << c.path;
    EXPECT_EQ(plugin_path_file(forward), c.file) << c.path;
    EXPECT_EQ(plugin_path_folder(forward), c.folder) << c.path;
  }
}

TEST(PluginHost, PluginFolderOfHome) {
  EXPECT_EQ(plugin_folder_of_home("/opt/quib"), "/opt/quib/plugins");
  EXPECT_EQ(plugin_folder_of_home("/opt/quib/"), "/opt/quib/plugins");
  EXPECT_EQ(plugin_folder_of_home("C:\\quib\\"), "C:\\quib\\plugins");
}

// Files that are not plug-ins are skipped, and the list stays empty.
TEST(PluginHost, FilesThatDoNotLoadAreSkipped) {
  TempFolder t;
  t.file("bad.p");
  t.file("empty.p", "");
  // The result is 1 although neither file loads; 0 is what the missing folder above gives.
  EXPECT_EQ(load_all_plugins_from_dir(t.path.c_str()), 1);
  EXPECT_EQ(plugin_load((t.path + "/bad.p").c_str()), 0);
  EXPECT_EQ(plugin_load((t.path + "/missing.p").c_str()), 0);
  EXPECT_EQ(plugin_load(nullptr), 0);

  char *list = qb_get_plugin_list();
  EXPECT_STREQ(list, "\n");
  myfree(list);
  char *all = qb_get_plugin_info_all();
  EXPECT_STREQ(all, "\"");
  myfree(all);
  EXPECT_EQ(qb_get_plugin_about((t.path + "/bad.p").c_str()), nullptr);
  EXPECT_EQ(qb_get_plugin_info(nullptr), nullptr);
  unload_plugins();
}

}  // namespace
