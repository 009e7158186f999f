// The readers that only plug-ins reach, against a peer on the same file in
// the same iteration:
// - 3DS: grids of 10^4 to 10^6 triangles written by write_3ds in objects
//   under the format's 16-bit limits; our chunk reader's parse against
//   lib3ds's load, and our whole import (parse, objects, shared vertices
//   with optimize_3ds_import on) against the lib3ds importer's. Goal: at or
//   under 1x lib3ds.
// - DXF: drawings of 10^4 to 10^6 3DFACE triangles written by ezdxf; our
//   import against the import library's DXF import. Goal: within 1.5x.
// Counters: seconds of each side and their ratio.
#include <assimp/scene.h>
#include <benchmark/benchmark.h>
#include <lib3ds/file.h>
#include <unistd.h>

#include <assimp/Importer.hpp>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "bench_files.h"
#include "bench_scene.h"
#include "fileio/studio3ds/chunk3ds.h"
#include "fileio/io/file_bytes.h"
#include "fileio/studio3ds/lib3ds_io.h"
#include "quib/hierarchy.h"
#include "quib/object.h"
#include "quib/plugin_formats.h"
#include "quib/pref_values.h"
#include "quib/vertex.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// A wavy grid patch of k x k cells (two triangles each) at column `part`.
QBObject *grid_patch(int k, int part) {
  QBObject *o = qb_new_object();
  qb_object_set_name(o, ("part" + std::to_string(part)).c_str());
  const int n = k + 1;
  std::vector<Vertex *> v((size_t)n * n);
  listitem *tail = nullptr;
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++) {
      float x = (float)(part * k + i), z = (float)j;
      v[(size_t)j * n + i] = new_vertex_set(x, 0.25f * std::sin(0.1f * x) * std::cos(0.13f * z), z);
      tail = qb_object_add_vertex_fast(o, v[(size_t)j * n + i], tail);
    }
  for (int j = 0; j < k; j++)
    for (int i = 0; i < k; i++) {
      Vertex *a = v[(size_t)j * n + i], *b = v[(size_t)j * n + i + 1], *c = v[(size_t)(j + 1) * n + i],
             *d = v[(size_t)(j + 1) * n + i + 1];
      Surface *s = new_surface();
      surface_add_vertex(s, a, 0, 0), surface_add_vertex(s, c, 0, 0), surface_add_vertex(s, b, 0, 0);
      object_add_surface_head(o, s);
      s = new_surface();
      surface_add_vertex(s, b, 0, 0), surface_add_vertex(s, c, 0, 0), surface_add_vertex(s, d, 0, 0);
      object_add_surface_head(o, s);
    }
  return o;
}

// A 3DS file of about `triangles` triangles in patches of at most 65,522.
std::string grid_3ds(int64_t triangles) {
  static std::map<int64_t, std::string> made;
  if (made.count(triangles)) return made[triangles];
  bench_scene_once();
  const int64_t per_part = 2 * 181 * 181;
  int parts = (int)((triangles + per_part - 1) / per_part);
  int k = (int)std::lround(std::sqrt((double)triangles / parts / 2));
  QBObject *world = (QBObject *)qb_new_world();
  for (int p = 0; p < parts; p++) object_add_child(world, grid_patch(k, p));
  std::string name = (bench_folder() / ("grid_" + std::to_string(triangles) + ".3ds")).string();
  if (!write_3ds(name.c_str(), world)) std::abort();
  object_delete(world);
  return made[triangles] = name;
}

void BM_Chunk3dsRead(benchmark::State &state) {
  std::string file = grid_3ds(state.range(0));
  prefs_optimize_3ds_import = 1;
  double parse = 0, lib_load = 0, import = 0, lib_import = 0;
  long surfaces = 0;
  for (auto _ : state) {
    auto t = std::chrono::steady_clock::now();
    {
      std::vector<unsigned char> bytes = read_file_bytes(file.c_str());
      Chunk3dsFile parsed;
      std::string error;
      if (!parse_3ds_chunks(bytes.data(), bytes.size(), &parsed, &error)) state.SkipWithError("parse failed");
    }
    parse += seconds_since(t);
    t = std::chrono::steady_clock::now();
    Lib3dsFile *lib = lib3ds_file_load(file.c_str());
    lib_load += seconds_since(t);
    lib3ds_file_free(lib);
    t = std::chrono::steady_clock::now();
    QBObject *ours = qb_import_3ds(file.c_str());
    double ours_s = seconds_since(t);
    import += ours_s;
    surfaces = 0;
    for (listitem *l = ours->children; l; l = l->next) surfaces += ((QBObject *)l->data)->geom.numsurface;
    object_delete(ours);
    t = std::chrono::steady_clock::now();
    QBObject *theirs = do_lib3ds_load(file.c_str());
    lib_import += seconds_since(t);
    object_delete(theirs);
    state.SetIterationTime(ours_s);
  }
  double n = (double)state.iterations();
  state.counters["parse_s"] = parse / n;
  state.counters["lib3ds_load_s"] = lib_load / n;
  state.counters["parse_ratio"] = parse / lib_load;
  state.counters["import_s"] = import / n;
  state.counters["lib3ds_import_s"] = lib_import / n;
  state.counters["import_ratio"] = import / lib_import;
  state.counters["surfaces"] = (double)surfaces;
}

// A DXF drawing of `faces` 3DFACE triangles, written by ezdxf.
std::string faces_dxf(int64_t faces) {
  static std::map<int64_t, std::string> made;
  if (made.count(faces)) return made[faces];
  std::string name = (bench_folder() / ("faces_" + std::to_string(faces) + ".dxf")).string();
  std::string command = std::string("/usr/bin/python3 ") + QUIB_SOURCE_DIR "/tests/fixtures/dxf/make_dxf.py faces " +
                        std::to_string(faces) + " " + name;
  if (std::system(command.c_str()) != 0) return made[faces] = "";
  return made[faces] = name;
}

void BM_DxfRead(benchmark::State &state) {
  bench_scene_once();
  std::string file = faces_dxf(state.range(0));
  if (file.empty()) {
    state.SkipWithError("ezdxf (python3-ezdxf) could not write the drawing");
    return;
  }
  double ours = 0, library = 0;
  long surfaces = 0, library_faces = 0;
  for (auto _ : state) {
    auto t = std::chrono::steady_clock::now();
    QBObject *world = qb_import_dxf(file.c_str());
    double ours_s = seconds_since(t);
    ours += ours_s;
    surfaces = world && world->children ? ((QBObject *)world->children->data)->geom.numsurface : 0;
    object_delete(world);
    t = std::chrono::steady_clock::now();
    {
      Assimp::Importer importer;
      const aiScene *scene = importer.ReadFile(file, 0);
      library_faces = 0;
      for (unsigned m = 0; scene && m < scene->mNumMeshes; m++) library_faces += scene->mMeshes[m]->mNumFaces;
    }
    library += seconds_since(t);
    state.SetIterationTime(ours_s);
  }
  double n = (double)state.iterations();
  state.counters["ours_s"] = ours / n;
  state.counters["library_s"] = library / n;
  state.counters["ratio"] = ours / library;
  state.counters["surfaces"] = (double)surfaces;
  state.counters["library_faces"] = (double)library_faces;
}

// At 10^6 one iteration (seconds each) keeps the whole benchmark run short.
BENCHMARK(BM_Chunk3dsRead)->RangeMultiplier(10)->Range(10000, 100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Chunk3dsRead)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DxfRead)->RangeMultiplier(10)->Range(10000, 100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DxfRead)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
