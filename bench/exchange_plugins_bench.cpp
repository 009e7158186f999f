// The exchange plug-ins on grids of 10^3 to 10^6 quads (one-sided, a wavy
// height field), each against the import library on the same mesh as an
// OBJ file in the same iteration:
// - .x export (default options) against the library exporting the OBJ it
//   read to .x (the read not timed);
// - MSH export and MSH import against the library reading the OBJ.
// Counters: seconds of ours and of the library, their ratio (goal: within
// 2x, growing near-linearly).
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <assimp/Exporter.hpp>
#include <assimp/Importer.hpp>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "bench_files.h"
#include "bench_keep.h"
#include "model/world.h"
#include "msh_reader.h"
#include "msh_writer.h"
#include "quib/entity.h"
#include "quib/hierarchy.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/palette.h"
#include "quib/vertex.h"
#include "xdx_export.h"

namespace {

std::filesystem::path folder() {
  static std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("quib_exchange_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    std::atexit([] {
      std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                  ("quib_exchange_bench_" + std::to_string(getpid())));
    });
    return d;
  }();
  return dir;
}

float height(int i, int j) { return 0.25f * std::sin(0.1f * (float)i) * std::cos(0.13f * (float)j); }

int side_of(int64_t quads) { return (int)std::lround(std::sqrt((double)quads)); }

// The grid as an OBJ file of quads.
std::string obj_file(int64_t quads) {
  static std::map<int64_t, std::string> made;
  if (made.count(quads)) return made[quads];
  int k = side_of(quads), n = k + 1;
  std::string name = (folder() / ("grid_" + std::to_string(quads) + ".obj")).string();
  FILE *f = std::fopen(name.c_str(), "wb");
  std::fprintf(f, "o grid\n");
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++) std::fprintf(f, "v %d %g %d\n", i, height(i, j), j);
  for (int j = 0; j < k; j++)
    for (int i = 0; i < k; i++) {
      int a = j * n + i + 1;
      std::fprintf(f, "f %d %d %d %d\n", a, a + n, a + n + 1, a + 1);
    }
  std::fclose(f);
  return made[quads] = name;
}

// The same grid in a world of its own (built once per size and kept until
// another size or another kept scene is asked for).
QBWorld *kept_world = nullptr;
int64_t kept_quads = 0;

void release_kept_world() {
  if (kept_world) object_delete(kept_world);
  kept_world = nullptr;
}

QBWorld *scene_with_grid(int64_t quads) {
  init_classes();
  static bool palette = [] {
    create_palette();
    return true;
  }();
  (void)palette;
  bench_keep(release_kept_world);
  if (kept_world && kept_quads == quads) return kept_world;
  release_kept_world();
  QBWorld *world = qb_new_world();
  QBObject *o = qb_new_object();
  qb_object_set_name(o, "grid");
  int k = side_of(quads), n = k + 1;
  std::vector<Vertex *> v((size_t)n * n);
  listitem *tail = nullptr;
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++) {
      v[(size_t)j * n + i] = new_vertex_set((float)i, height(i, j), (float)j);
      tail = qb_object_add_vertex_fast(o, v[(size_t)j * n + i], tail);
    }
  tail = nullptr;
  for (int j = 0; j < k; j++)
    for (int i = 0; i < k; i++) {
      size_t a = (size_t)j * n + i;
      Surface *s = new_surface();
      surface_add_quad_refs(s, v[a], v[a + n], v[a + n + 1], v[a + 1]);
      surface_set_twosided(s, 0);
      tail = object_add_surface_fast(o, s, tail);
    }
  object_add_child(world, o);
  object_calc_normals_force(o);
  kept_quads = quads;
  return kept_world = world;
}

// Ours against the library (bench_files.h), with the grid's size.
template <typename Ours, typename Library>
void against_library(benchmark::State &state, Ours ours_step, Library library_step) {
  time_against_library(state, ours_step, library_step);
  state.counters["quads"] = (double)state.range(0);
}

bool library_reads(const std::string &file) {
  Assimp::Importer importer;
  return importer.ReadFile(file, 0) != nullptr;
}

void BM_XExport(benchmark::State &state) {
  QBWorld *world = scene_with_grid(state.range(0));
  Assimp::Importer importer;
  const aiScene *scene = importer.ReadFile(obj_file(state.range(0)), 0);
  std::string ours = (folder() / "ours.x").string(), theirs = (folder() / "theirs.x").string();
  against_library(
      state,
      [&] {
        FILE *f = std::fopen(ours.c_str(), "wb");
        XdxResult r = xdx_write_scene(f, world, XdxOptions(), XdxHeaderTexts{"bench", ""}, XdxHooks(), nullptr);
        return std::fclose(f) == 0 && r == XDX_WRITTEN;
      },
      [&] {
        Assimp::Exporter exporter;
        return exporter.Export(scene, "x", theirs) == AI_SUCCESS;
      });
}

void BM_MshExport(benchmark::State &state) {
  QBWorld *world = scene_with_grid(state.range(0));
  std::string obj = obj_file(state.range(0)), out = (folder() / "ours.msh").string();
  against_library(
      state, [&] { return msh_write_file(out.c_str(), world) == 1; }, [&] { return library_reads(obj); });
}

void BM_MshImport(benchmark::State &state) {
  QBWorld *world = scene_with_grid(state.range(0));
  std::string obj = obj_file(state.range(0));
  std::string msh = (folder() / ("grid_" + std::to_string(state.range(0)) + ".msh")).string();
  if (!std::filesystem::exists(msh)) msh_write_file(msh.c_str(), world);
  against_library(
      state,
      [&] {
        QBObject *top = msh_read_file(msh.c_str());
        if (top) object_delete(top);
        return top != nullptr;
      },
      [&] { return library_reads(obj); });
}

// At 10^6 one iteration (seconds each) keeps the whole benchmark run short.
BENCHMARK(BM_XExport)->RangeMultiplier(10)->Range(1000, 100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_XExport)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MshExport)->RangeMultiplier(10)->Range(1000, 100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MshExport)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MshImport)->RangeMultiplier(10)->Range(1000, 100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MshImport)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
