// Fuzz target: the brick-model reader on one file taken as a multi-part
// file (split into sections, then read with its references), silently.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "brixel_reader.h"
#include "exchange_fuzz_scene.h"

namespace {

struct SilentHooks : BrixelHooks {
  void message(const std::string &) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static std::string folder = [] {
    fuzz_scene_once();
    char pattern[] = "/tmp/brixel_fuzz_XXXXXX";
    return std::string(mkdtemp(pattern) ? pattern : "/tmp");
  }();
  std::string file = folder + "/input.mpd";
  FILE *f = std::fopen(file.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  SilentHooks hooks;
  BrixelPaths paths{"", folder + "/BRIXEL_MPD"};
  QBObject *world = brixel_read(file.c_str(), BrixelOptions{"0000000000000000000000"}, paths, hooks);
  if (world) object_free(world);
  return 0;
}
