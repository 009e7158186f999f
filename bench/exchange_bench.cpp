// The exchange readers and writers of their own formats. Vector import of
// 10^4 to 10^6 points (points shared between polylines found by an exact
// position hash: the cost per point should stay near the model's own cost
// of making the vertices), MD2 export of 10^4
// to 32,000 vertices (vertex and texture-pair tables by hash: flat per
// vertex), and a real Quake 3 level read in MB/s against the import
// library reading the same level from its archive in the same iteration
// (counters ours_mb_s, library_mb_s and ratio = our time / the library's).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_scene.h"
#include "fileio/io/file_bytes.h"
#include "fileio/levels/quake3_bsp.h"
#include "fileio/drawings/vec.h"
#include "model/world.h"
#include "quib/entity.h"
#include "quib/exchange_files.h"
#include "quib/hierarchy.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/palette.h"
#include "quib/vertex.h"

namespace {

std::string scratch(const std::string &name) {
  return "/tmp/quib_exchange_bench_" + std::to_string(getpid()) + "_" + name;
}

// Polylines of 10 points along the rows of a grid, every row's last point
// the next row's first, so about one point in ten is shared.
std::string vec_text(int64_t points) {
  std::string text;
  int64_t lines = points / 10;
  char buf[64];
  for (int64_t l = 0; l < lines; l++) {
    text += "10\n";
    for (int k = 0; k < 10; k++) {
      int64_t i = l * 9 + k;
      std::snprintf(buf, sizeof buf, "%lld %lld\n", (long long)(i % 1000), (long long)(i / 1000));
      text += buf;
    }
  }
  return text;
}

// The same lines built with a new vertex for every point and no lookup:
// what making that many vertices and corners costs the model by itself.
QBObject *build_without_reuse(const VecLines &lines) {
  QBObject *o = qb_new_object();
  listitem *tail = nullptr;
  size_t at = 0;
  for (size_t count : lines.counts) {
    Surface *s = new_surface();
    for (size_t end = at + 2 * count; at < end; at += 2) {
      Vertex *v = new_vertex_set(lines.xz[at], 0, lines.xz[at + 1]);
      object_add_vertex_head(o, v);
      surface_add_vertex(s, v, 0, 0);
    }
    surface_set_type(s, SURFACE_LINE);
    tail = object_add_surface_fast(o, s, tail);
  }
  return o;
}

// Counters: our import (parse and build) per point, the model's own cost
// of the same vertices and lines without any lookup, and their ratio; a
// flat ratio while the sizes grow means the lookups add a constant cost
// per point.
void BM_VecImport(benchmark::State &state) {
  bench_scene_once();
  std::string text = vec_text(state.range(0));
  using Clock = std::chrono::steady_clock;
  double ours = 0, model = 0;
  for (auto _ : state) {
    // The model's run comes first, so both find the heap as the other left it.
    VecLines lines;
    std::string error;
    if (!parse_vec(text.data(), text.size(), &lines, &error)) state.SkipWithError("parse failed");
    auto t2 = Clock::now();
    QBObject *plain = build_without_reuse(lines);
    auto t3 = Clock::now();
    object_free(plain);
    auto t0 = Clock::now();
    VecLines parsed;
    parse_vec(text.data(), text.size(), &parsed, &error);
    QBObject *o = build_vec(parsed);
    auto t1 = Clock::now();
    object_free(o);
    double a = std::chrono::duration<double>(t1 - t0).count();
    ours += a;
    model += std::chrono::duration<double>(t3 - t2).count();
    state.SetIterationTime(a);
  }
  double points = (double)state.range(0) * (double)state.iterations();
  state.counters["ours_ns_pt"] = ours / points * 1e9;
  state.counters["model_ns_pt"] = model / points * 1e9;
  state.counters["ratio"] = ours / model;
}

// A grid object of about `vertices` vertices: quads with texture
// coordinates per corner, smooth.
QBObject *md2_grid(int64_t vertices) {
  int side = 1;
  while ((int64_t)(side + 1) * (side + 1) < vertices) side++;
  QBObject *o = qb_new_object();
  std::vector<Vertex *> v;
  listitem *tail = nullptr;
  for (int j = 0; j < side; j++)
    for (int i = 0; i < side; i++) {
      Vertex *x = new_vertex_set((float)i, 0.1f * (float)((i * 7 + j * 3) % 5), (float)j);
      tail = qb_object_add_vertex_fast(o, x, tail);
      v.push_back(x);
    }
  listitem *stail = nullptr;
  for (int j = 0; j + 1 < side; j++)
    for (int i = 0; i + 1 < side; i++) {
      Surface *s = new_surface();
      int c[4] = {j * side + i, j * side + i + 1, (j + 1) * side + i + 1, (j + 1) * side + i};
      for (int k : c) surface_add_vertex(s, v[(size_t)k], (float)(k % side) / side, (float)(k / side) / side);
      stail = object_add_surface_fast(o, s, stail);
    }
  object_calc_normals_force(o);
  return o;
}

void BM_Md2Export(benchmark::State &state) {
  bench_scene_once();
  QBWorld *top = qb_new_world();
  object_add_child((QBObject *)top, md2_grid(state.range(0)));
  std::string file = scratch("grid.md2");
  std::fflush(stdout);
  for (auto _ : state) {
    if (!write_md2(file.c_str(), (QBObject *)top)) state.SkipWithError("export failed");
  }
  std::remove(file.c_str());
  object_free((QBObject *)top);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

const char *const kArenaPak = "/usr/share/games/openarena/baseoa/pak6-patch088.pk3";
const char *const kArenaLevel = "maps/aggressor.bsp";

void BM_Quake3Level(benchmark::State &state) {
  bench_scene_once();
  if (!std::filesystem::exists(kArenaPak)) {
    state.SkipWithError("openarena-088-data is not installed");
    return;
  }
  std::string bsp = scratch("aggressor.bsp"), pk3 = scratch("aggressor.pk3");
  std::string command = std::string("python3 -c \"import sys, zipfile; d = zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]); "
                                    "open(sys.argv[3], 'wb').write(d); o = zipfile.ZipFile(sys.argv[4], 'w'); "
                                    "o.writestr(sys.argv[2], d); o.close()\" ") +
                        kArenaPak + " " + kArenaLevel + " " + bsp + " " + pk3;
  if (std::system(command.c_str()) != 0) {
    state.SkipWithError("could not take the level out of its archive");
    return;
  }
  double megabytes = (double)std::filesystem::file_size(bsp) / 1e6, ours = 0, theirs = 0;
  using Clock = std::chrono::steady_clock;
  for (auto _ : state) {
    auto t0 = Clock::now();
    QBObject *level = qb_import_quake3bsp(bsp.c_str());
    auto t1 = Clock::now();
    Assimp::Importer importer;
    const aiScene *scene = importer.ReadFile(pk3, 0);
    auto t2 = Clock::now();
    if (!level || !scene) state.SkipWithError("a reader failed");
    if (level) object_free(level);
    double a = std::chrono::duration<double>(t1 - t0).count(), b = std::chrono::duration<double>(t2 - t1).count();
    ours += a;
    theirs += b;
    state.SetIterationTime(a);
  }
  std::remove(bsp.c_str());
  std::remove(pk3.c_str());
  double runs = (double)state.iterations();
  state.counters["ours_mb_s"] = megabytes * runs / ours;
  state.counters["library_mb_s"] = megabytes * runs / theirs;
  state.counters["ratio"] = ours / theirs;
}

}  // namespace

BENCHMARK(BM_VecImport)->RangeMultiplier(10)->Range(10000, 1000000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Md2Export)->Arg(10000)->Arg(20000)->Arg(32000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Quake3Level)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
