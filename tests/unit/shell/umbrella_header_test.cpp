/*
 * Lists the directory quib under the include path and fails, naming in sorted order each .h file
 * there that quib.h has no include line for.
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Plug-ins include quib.h alone: every header of the exported interface
// must be in it.
TEST(UmbrellaHeader, IncludesEveryInterfaceHeader) {
  std::string include = QUIB_INCLUDE_DIR;
  std::ifstream in(include + "/quib.h");
  ASSERT_TRUE(in.good());
  std::stringstream text;
  text << in.rdbuf();

  std::vector<std::string> missing;
  DIR *dir = opendir((include + "/quib").c_str());
  ASSERT_NE(dir, nullptr);
  while (const dirent *e = readdir(dir)) {
    std::string name = e->d_name;
    // The length test comes first: for "." the start size() - 2 would wrap round and compare would
    // throw.
    if (name.size() < 3 || name.compare(name.size() - 2, 2, ".h") != 0) continue;
    // The quotes and single space must match exactly.
    if (text.str().find("#include \"quib/" + name + "\"") == std::string::npos)
      missing.push_back(name);
  }
  closedir(dir);
  std::sort(missing.begin(), missing.end());
  std::string names;
  for (const std::string &m : missing) names += " quib/" + m;
  EXPECT_TRUE(missing.empty()) << "quib.h lacks" << names;
}

}  // namespace
