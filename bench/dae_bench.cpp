// Reading COLLADA documents: our own reader (parse, records, objects with
// joined vertices, palette material and texture, normals) against the
// import library's COLLADA import of the same file, in the same iteration.
// The documents are textured grids of 10^4 to 10^6 triangles, written as
// OBJ with texture coordinates and exported to COLLADA by the library's
// command, into a temporary folder on first use. Counters: seconds of the
// library, of ours, and their ratio (goal: 1 or under).
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <assimp/Importer.hpp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "bench_files.h"
#include "bench_scene.h"
#include "fileio/collada/dae_reader.h"
#include "quib/object.h"
#include "quib/texture_loader.h"

namespace {

// A 2x2 uncompressed TGA for the grid's texture.
void write_texture(const std::string &name) {
  const unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0};
  const unsigned char pixels[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  FILE *f = std::fopen(name.c_str(), "wb");
  std::fwrite(header, 1, sizeof header, f);
  std::fwrite(pixels, 1, sizeof pixels, f);
  std::fclose(f);
}

// A wavy, textured grid of about `triangles` triangles as COLLADA.
std::string grid_document(int64_t triangles) {
  static std::map<int64_t, std::string> made;
  if (made.count(triangles)) return made[triangles];
  int k = (int)std::lround(std::sqrt((double)triangles / 2));
  std::string base = (bench_folder() / ("dae_grid_" + std::to_string(triangles))).string();
  write_texture((bench_folder() / "dae_wood.tga").string());
  FILE *m = std::fopen((base + ".mtl").c_str(), "w");
  std::fprintf(m, "newmtl wood\nKd 1 1 1\nmap_Kd dae_wood.tga\n");
  std::fclose(m);
  FILE *f = std::fopen((base + ".obj").c_str(), "w");
  std::fprintf(f, "mtllib dae_grid_%lld.mtl\no grid\nusemtl wood\n", (long long)triangles);
  bench_write_grid_obj(f, k);
  std::fclose(f);
  std::string dae = base + ".dae";
  std::string command = "assimp export '" + base + ".obj' '" + dae + "' -fcollada >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return "";
  return made[triangles] = dae;
}

void BM_DaeRead(benchmark::State &state) {
  bench_scene_once();
  if (!qb_get_texture_loaders()) qb_register_builtin_texture_loaders();
  std::string file = grid_document(state.range(0));
  if (file.empty()) {
    state.SkipWithError("assimp export failed");
    return;
  }
  QBWorld *world = nullptr;
  double surfaces = 0;
  time_against_library(
      state,
      [&] {
        dae_read_context ctx;
        ctx.quiet = true;
        return (world = dae_read_file(ctx, file.c_str())) != nullptr;
      },
      [&] {
        Assimp::Importer importer;
        return importer.ReadFile(file, 0) != nullptr;
      },
      [&] {
        surfaces = 0;
        for (listitem *l = world ? world->children : nullptr; l; l = l->next)
          surfaces += ((QBObject *)l->data)->geom.numsurface;
        if (world) object_free(world);
        world = nullptr;
      });
  state.counters["surfaces"] = surfaces;
}

// The small grid reads in tens of milliseconds: more iterations steady its figure.
BENCHMARK(BM_DaeRead)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_DaeRead)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
// At 10^6 one iteration (seconds each) keeps the whole benchmark run short.
BENCHMARK(BM_DaeRead)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
