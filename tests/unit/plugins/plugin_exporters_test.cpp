// What the four exporter plug-ins share: a write that fails half-way leaves
// the earlier file as it was and no temporary file beside it, and the
// exporter reports the failure.
#include "nmf_writer.h"
#include "exchange_fixtures.h"
#include "file_size_limit.h"
#include "plugin_format_fixtures.h"
#include "quib/file_registry.h"
#include "sculpt_fixtures.h"
#include "sculpt_map.h"
#include "skel_writer.h"
#include "t3d_writer.h"

namespace {

class PluginExporters : public ExchangeTest {};

TEST_F(PluginExporters, AFailedWriteKeepsTheEarlierFile) {
  struct Case {
    const char *name;
    exporter_write_func write;
  } cases[] = {
      {"out.tga", zalsculpties_export},
      {"out.txt", zalskelwriter_export},
      {"out.nmf", nmf_write_file},
      {"out.t3d", t3d_write_file},
  };
  for (int i = 0; i < 20; i++) add_uv_box(world, "box");
  for (const Case &c : cases) {
    std::string file = path(c.name), said;
    write_bytes(file, "earlier");
    int result;
    {
      FileSizeLimit limit(100);  // every one of these files is larger
      result = capture_console([&] { return c.write(file.c_str(), world); }, &said);
    }
    EXPECT_EQ(result, 0) << c.name;
    EXPECT_EQ(read_bytes(file), "earlier") << c.name;
    std::vector<std::string> left;
    for (const auto &e : std::filesystem::directory_iterator(dir)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{c.name}) << c.name;
    std::filesystem::remove(file);
  }
}

}  // namespace
