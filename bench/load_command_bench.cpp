// Opening a model file in the program as a user does: the load_qb command
// run inside the real program (under a virtual X server, software GL),
// timed until every view has drawn the loaded scene, beside the command
// line tool of the import library reading the same grid of quads as binary
// PLY and as OBJ ("assimp info -r": read, no post-processing), at 10^4,
// 10^5 and 10^6 quads.
//
// Each size runs in a fresh program: the first load (the figure compared),
// then clear_all, then a number of further load/clear cycles (10, or
// QUIB_BENCH_LOAD_CYCLES). Counters: the program's start-up time (until
// every view has drawn the empty scene, counted from the process's start,
// to 10 ms) and resident memory at start, after the
// first load (bytes per quad, over the start) and after clearing it (over
// the start), the peak of the first load and clear, the peak after the
// cycles, and the second over the first (1.0 when the cycles do not raise
// it); redraw_s is one
// redraw of every view with the loaded scene. The program is killed after
// QUIB_BENCH_LOAD_TIMEOUT seconds (default 600) per size. With
// QUIB_BENCH_BASELINE set to another build folder (holding quib and home),
// BM_LoadQbCommandBaseline runs that build the same way in the same run.
//
// The edit rows (BM_EditCommand) time an extrusion and a move of every
// surface of the grid in the program, as the menus run them (see below).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_files.h"

extern char **environ;

namespace {

// The grid of qb_bench: side x side quads, heights in steps, texture
// coordinates following the grid.
float height(int i, int j) { return bench_grid_height(i, j); }

std::string grid_file(int side, const char *ext) {
  return (bench_folder() / ("command_grid" + std::to_string(side) + ext)).string();
}

void write_qb(const std::string &name, int side) {
  FILE *f = std::fopen(name.c_str(), "w");
  std::fprintf(f,
               "QUIBb\nMATERIAL \"quibmat1\" rgb 1 1 1  amb 0.2 0.2 0.2  emis 0 0 0  spec 0.2 0.2 0.2  shi 128  "
               "trans 0\nOBJECT world\nkids 1\nOBJECT poly\nname \"grid\"\ncrease 45.000000\n");
  std::fprintf(f, "numvert %d\n", (side + 1) * (side + 1));
  for (int j = 0; j <= side; j++)
    for (int i = 0; i <= side; i++) std::fprintf(f, "%g %g %g\n", i * 0.25f, j * 0.25f, height(i, j));
  std::fprintf(f, "numsurf %d\n", side * side);
  float st = 1.0f / (float)side;
  for (int j = 0; j < side; j++)
    for (int i = 0; i < side; i++) {
      int a = j * (side + 1) + i, b = a + 1, c = b + side + 1, d = a + side + 1;
      std::fprintf(f, "SURF 0x30\nmat 0\nrefs 4\n%d %g %g\n%d %g %g\n%d %g %g\n%d %g %g\n", a, i * st, j * st, b,
                   (i + 1) * st, j * st, c, (i + 1) * st, (j + 1) * st, d, i * st, (j + 1) * st);
    }
  std::fprintf(f, "kids 0\n");
  std::fclose(f);
}

void write_ply(const std::string &name, int side) {
  FILE *f = std::fopen(name.c_str(), "wb");
  std::fprintf(f,
               "ply\nformat binary_little_endian 1.0\nelement vertex %d\nproperty float x\nproperty float y\n"
               "property float z\nproperty float s\nproperty float t\nelement face %d\n"
               "property list uchar int vertex_indices\nend_header\n",
               (side + 1) * (side + 1), side * side);
  for (int j = 0; j <= side; j++)
    for (int i = 0; i <= side; i++) {
      float v[5] = {i * 0.25f, j * 0.25f, height(i, j), (float)i / side, (float)j / side};
      std::fwrite(v, sizeof v, 1, f);
    }
  for (int j = 0; j < side; j++)
    for (int i = 0; i < side; i++) {
      int a = j * (side + 1) + i, b = a + 1, c = b + side + 1, d = a + side + 1;
      unsigned char n = 4;
      int q[4] = {a, b, c, d};
      std::fwrite(&n, 1, 1, f);
      std::fwrite(q, sizeof q, 1, f);
    }
  std::fclose(f);
}

// The three files of one size, written once.
const std::string &files_for(int side, const char *ext) {
  static std::map<std::string, std::string> written;
  std::string key = std::to_string(side) + ext;
  auto it = written.find(key);
  if (it != written.end()) return it->second;
  std::string name = grid_file(side, ext);
  if (std::string(ext) == ".qb") write_qb(name, side);
  else if (std::string(ext) == ".ply") write_ply(name, side);
  else write_grid_obj(name, side);
  return written[key] = name;
}

long env_long(const char *name, long fallback) {
  const char *v = std::getenv(name);
  return v && *v ? std::atol(v) : fallback;
}

struct Run {
  int status = -1;  // exit status, -1 when it could not start or was killed
  double seconds = 0;
  long maxrss_kb = 0;
};

// Runs argv with the extra environment (NAME=value strings) in a process
// group of its own, killed as a group after timeout seconds.
Run run_process(const std::vector<std::string> &argv, const std::vector<std::string> &extra_env, double timeout) {
  std::vector<std::string> env_strings(extra_env);
  for (char **e = environ; *e; e++) {
    std::string s(*e);
    bool replaced = false;
    for (auto &x : extra_env)
      if (s.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0) replaced = true;
    if (!replaced) env_strings.push_back(s);
  }
  std::vector<char *> args, envp;
  for (auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  for (auto &e : env_strings) envp.push_back(const_cast<char *>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Run run;
  pid_t pid;
  auto start = std::chrono::steady_clock::now();
  int err = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (err != 0) return run;
  int status = 0;
  struct rusage usage {};
  for (;;) {
    pid_t r = wait4(pid, &status, WNOHANG, &usage);
    if (r == pid) break;
    if (bench_seconds_since(start) > timeout) {
      kill(-pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  run.seconds = bench_seconds_since(start);
  run.maxrss_kb = usage.ru_maxrss;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Runs the program of `build` under a virtual display with one of the
// benchmark scripts (bench/<script>.tcl, after bench/bench_driver.tcl), in a home folder of its own whose
// preferences hold `prefs`; the script writes its figures to
// <bench folder>/<script>.out, whose path goes to `out`.
Run run_bench_script(const std::string &home_name, const std::string &prefs, const std::string &script,
                     const std::string &build, std::vector<std::string> env, std::string &out) {
  auto home = bench_folder() / home_name;
  std::filesystem::create_directories(home);
  {
    std::ofstream file(home / "quibprefs8.txt");
    file << "QBPR 12\nshow_startup_tips FALSE\n" << prefs;
  }
  out = (bench_folder() / (script + ".out")).string();
  std::remove(out.c_str());
  env.insert(env.end(), {"HOME=" + home.string(), "QUIB_HOME=" + build + "/home",
                         "QUIB_USER_SCRIPTS=" QUIB_SOURCE_DIR "/bench/bench_driver.tcl:" QUIB_SOURCE_DIR "/bench/" + script + ".tcl", "QUIB_BENCH_OUT=" + out});
  return run_process({"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", build + "/quib"}, env,
                     (double)env_long("QUIB_BENCH_LOAD_TIMEOUT", 600));
}

struct CommandFigures {
  bool ok = false;
  std::string error;
  double first_s = 0, warm_s = 0, redraw_s = 0, start_s = 0;
  long start_kb = 0, load_kb = 0, clear_kb = 0, first_peak_kb = 0, cycles_peak_kb = 0;
  int cycles = 0;
};

std::map<int, CommandFigures> command_figures;
std::map<int, double> ply_seconds, obj_seconds;

// The folder of the program run: this build's, or the one named by
// QUIB_BENCH_BASELINE for the baseline rows (a build folder holding quib
// and home, for instance an older build kept to compare with).
CommandFigures run_program(const std::string &file, long cycles, const std::string &build) {
  CommandFigures fig;
  std::string out;
  Run run = run_bench_script("home", "", "load_command", build,
                             {"QUIB_BENCH_FILE=" + file, "QUIB_BENCH_CYCLES=" + std::to_string(cycles)}, out);
  std::ifstream in(out);
  std::string line;
  bool done = false;
  fig.warm_s = 1e30;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string what;
    words >> what;
    long hwm = 0;
    if (what == "start") words >> fig.start_kb >> fig.start_s;
    else if (what == "load") words >> fig.first_s >> fig.load_kb;
    else if (what == "redraw") words >> fig.redraw_s;
    else if (what == "clear") words >> fig.clear_kb >> fig.first_peak_kb;
    else if (what == "cycle") {
      double s = 0;
      long rss = 0;
      words >> s >> rss >> hwm;
      fig.warm_s = std::min(fig.warm_s, s);
      fig.cycles_peak_kb = hwm;
      fig.cycles++;
    } else if (what == "done") done = true;
    else if (what == "error") fig.error = line;
  }
  if (fig.cycles == 0) fig.warm_s = 0;
  fig.ok = done && fig.first_s > 0;
  if (!fig.ok && fig.error.empty())
    fig.error = run.status < 0 ? "the program did not finish in time" : "the program gave no figures";
  return fig;
}

void load_qb_command(benchmark::State &state, const std::string &build, bool baseline) {
  int side = (int)state.range(0);
  double quads = (double)side * side;
  const std::string &file = files_for(side, ".qb");
  long cycles = env_long("QUIB_BENCH_LOAD_CYCLES", 10);
  CommandFigures fig;
  for (auto _ : state) {
    fig = run_program(file, cycles, build);
    if (!fig.ok) {
      state.SkipWithError(fig.error.c_str());
      return;
    }
    state.SetIterationTime(fig.first_s);
  }
  if (!baseline) command_figures[side] = fig;
  double mb = (double)std::filesystem::file_size(file) / 1e6;
  state.counters["quads"] = quads;
  state.counters["file_MB"] = mb;
  state.counters["first_s"] = fig.first_s;
  state.counters["warm_s"] = fig.warm_s;
  state.counters["redraw_s"] = fig.redraw_s;
  state.counters["MB/s"] = mb / fig.first_s;
  state.counters["start_MB"] = fig.start_kb / 1024.0;
  state.counters["start_s"] = fig.start_s;
  state.counters["load_MB"] = fig.load_kb / 1024.0;
  state.counters["B/quad"] = (double)(fig.load_kb - fig.start_kb) * 1024.0 / quads;
  state.counters["clear/start"] = (double)fig.clear_kb / (double)fig.start_kb;
  state.counters["cycles"] = fig.cycles;
  state.counters["peak_first_MB"] = fig.first_peak_kb / 1024.0;
  state.counters["peak_cycles_MB"] = fig.cycles_peak_kb / 1024.0;
  state.counters["peak_cycles/first"] =
      fig.cycles > 0 && fig.first_peak_kb > 0 ? (double)fig.cycles_peak_kb / (double)fig.first_peak_kb : 0;
}

void BM_LoadQbCommand(benchmark::State &state) { load_qb_command(state, QUIB_BINARY_DIR, false); }

// Registers `name` for each side, run by `row` on the build named by
// QUIB_BENCH_BASELINE, when it is set: the baseline beside this build's rows.
bool register_baseline_rows(const char *name, std::initializer_list<int> sides,
                            void (*row)(benchmark::State &, const std::string &)) {
  const char *build = std::getenv("QUIB_BENCH_BASELINE");
  if (!build || !*build) return false;
  std::string dir = build;
  for (int side : sides)
    benchmark::RegisterBenchmark(name, [dir, row](benchmark::State &state) { row(state, dir); })
        ->Arg(side)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  return true;
}

const bool baseline_registered = register_baseline_rows(
    "BM_LoadQbCommandBaseline", {100, 316, 1000},
    [](benchmark::State &state, const std::string &dir) { load_qb_command(state, dir, true); });

// ---- Editing in the program ----
//
// An extrusion and a move of every surface of a side x side grid, as the
// menus run them, in a fresh program per size (bench/edit_command.tcl):
// medians over the rounds (3, one at 10^6 quads) of the command alone, the
// command until every view has drawn it, the undo until drawn, and one
// redraw of every view. With QUIB_BENCH_BASELINE the baseline build runs
// the same rows in the same run.

struct EditFigures {
  bool ok = false;
  std::string error;
  std::vector<std::vector<double>> rounds;  // the figures of each round
};

// The rounds of a run's figures file: lines "round" and their numbers.
EditFigures read_rounds(const std::string &out, const Run &run) {
  EditFigures fig;
  std::ifstream in(out);
  std::string line;
  bool done = false;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string what;
    words >> what;
    if (what == "round") {
      std::vector<double> r;
      for (double x; words >> x;) r.push_back(x);
      fig.rounds.push_back(r);
    } else if (what == "done") {
      done = true;
    } else if (what == "error") {
      fig.error = line;
    }
  }
  fig.ok = done && !fig.rounds.empty();
  if (!fig.ok && fig.error.empty())
    fig.error = run.status < 0 ? "the program did not finish in time" : "the program gave no figures";
  return fig;
}

EditFigures run_edits(const std::string &file, int rounds, const std::string &build) {
  std::string out;
  Run run = run_bench_script("home", "", "edit_command", build,
                             {"QUIB_BENCH_FILE=" + file, "QUIB_BENCH_ROUNDS=" + std::to_string(rounds)}, out);
  return read_rounds(out, run);
}

double median_of(const EditFigures &fig, size_t k) {
  std::vector<double> v;
  for (const auto &r : fig.rounds) v.push_back(r[k]);
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void edit_command(benchmark::State &state, const std::string &build) {
  const int side = (int)state.range(0);
  const std::string &file = files_for(side, ".qb");
  EditFigures fig;
  for (auto _ : state) {
    fig = run_edits(file, side >= 1000 ? 1 : 3, build);
    if (!fig.ok) {
      state.SkipWithError(fig.error.c_str());
      return;
    }
    state.SetIterationTime(median_of(fig, 1));
  }
  const char *names[7] = {"extrude_ms", "extrude_drawn_ms", "undo_drawn_ms", "move_ms",
                          "move_drawn_ms", "undo_move_drawn_ms", "redraw_ms"};
  state.counters["quads"] = (double)side * side;
  for (size_t k = 0; k < 7; k++) state.counters[names[k]] = median_of(fig, k) * 1e3;
}

void BM_EditCommand(benchmark::State &state) { edit_command(state, QUIB_BINARY_DIR); }

const bool edit_baseline_registered =
    register_baseline_rows("BM_EditCommandBaseline", {32, 100, 316, 1000}, edit_command);

// ---- Steps, their undo and redo in the program ----
//
// One undoable step on every surface of a side x side grid (surface mode,
// all selected), run as a user runs it, then Edit > Undo, Redo and Undo
// again, in a fresh program per size (bench/step_command.tcl): medians over
// the rounds (3; one at 10^6 quads but for the copy and paste). The kinds:
//   0 Edit > Copy, then Edit > Paste (the copy is the preparing step);
//   1 Tools > Divide loop;
//   2 Surface > Extrude as its dialog's OK runs it (0 0 1, one section).
// Each is timed as the program's commands alone (ms) and until every view
// has drawn the result (drawn_ms); the copy and the paste also per surface
// of the grid (ns), which should stay flat over the sizes. An undo or a
// redo should cost no more than the step. With QUIB_BENCH_BASELINE the
// baseline build runs the same rows in the same run.

struct StepKind {
  const char *prep, *step;
};
const StepKind step_kinds[] = {{"bench_menu edit Copy", "bench_menu edit Paste"},
                               {"", "bench_menu tools {Divide loop}"},
                               {"", "qb_edit_run extrude_dist 0 0 1 1"}};

void step_command(benchmark::State &state, const std::string &build) {
  const int side = (int)state.range(0);
  const StepKind &kind = step_kinds[state.range(1)];
  const std::string &file = files_for(side, ".qb");
  EditFigures fig;
  for (auto _ : state) {
    std::string out;
    Run run = run_bench_script("home", "", "step_command", build,
                               {"QUIB_BENCH_FILE=" + file, "QUIB_BENCH_ROUNDS=" + std::to_string(side >= 1000 && state.range(1) != 0 ? 1 : 3),
                                "QUIB_BENCH_MODE=2", std::string("QUIB_BENCH_PREP=") + kind.prep,
                                std::string("QUIB_BENCH_STEP=") + kind.step},
                               out);
    fig = read_rounds(out, run);
    if (fig.ok && fig.rounds[0].size() != 10) fig = EditFigures{false, "the rounds have not ten figures", {}};
    if (!fig.ok) {
      state.SkipWithError(fig.error.c_str());
      return;
    }
    state.SetIterationTime(median_of(fig, 3));
  }
  const double quads = (double)side * side;
  const char *names[10] = {"prep_ms", "prep_drawn_ms", "step_ms", "step_drawn_ms", "undo_ms",
                           "undo_drawn_ms", "redo_ms", "redo_drawn_ms", "undo2_ms", "undo2_drawn_ms"};
  state.counters["quads"] = quads;
  for (size_t k = 0; k < 10; k++)
    if (*kind.prep || k >= 2) state.counters[names[k]] = median_of(fig, k) * 1e3;
  if (*kind.prep) state.counters["prep_ns/quad"] = median_of(fig, 0) * 1e9 / quads;
  state.counters["step_ns/quad"] = median_of(fig, 2) * 1e9 / quads;
  // The first round writes into fresh memory; later ones reuse what the
  // round before gave back.
  if (*kind.prep) state.counters["first_prep_ns/quad"] = fig.rounds[0][0] * 1e9 / quads;
  state.counters["first_step_ns/quad"] = fig.rounds[0][2] * 1e9 / quads;
}

void BM_StepCommand(benchmark::State &state) { step_command(state, QUIB_BINARY_DIR); }

#define STEP_ARGS                                                                                             \
  ->Args({32, 0})->Args({100, 0})->Args({316, 0})->Args({1000, 0})->Args({32, 1})->Args({100, 1})->Args({316, 1}) \
      ->Args({1000, 1})->Args({32, 2})->Args({100, 2})->Args({316, 2})->Args({1000, 2})

const bool step_baseline_registered = [] {
  const char *build = std::getenv("QUIB_BENCH_BASELINE");
  if (!build || !*build) return false;
  std::string dir = build;
  benchmark::RegisterBenchmark("BM_StepCommandBaseline", [dir](benchmark::State &state) { step_command(state, dir); })
      STEP_ARGS->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  return true;
}();

// ---- Subdivision levels in the program ----
//
// The Object menu's Subdivision Level Up twice and Level Down twice on a
// side x side grid, in a fresh program (bench/subdiv_level_command.tcl),
// each until every view has drawn the result, and one redraw of every view
// at level 2. The surface limit of the settings is raised, as a user
// would. The time of the row is the step to level 2.

struct LevelFigures {
  bool ok = false;
  std::string error;
  double up1 = 0, up2 = 0, down1 = 0, down0 = 0, redraw = 0;
};

LevelFigures run_levels(const std::string &file, const std::string &build) {
  LevelFigures fig;
  std::string out;
  Run run = run_bench_script("home_levels", "subdivision_max_polys 100000000\n", "subdiv_level_command", build,
                             {"QUIB_BENCH_FILE=" + file}, out);
  std::ifstream in(out);
  std::string line;
  bool done = false;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string what;
    words >> what;
    if (what == "levels") words >> fig.up1 >> fig.up2 >> fig.down1 >> fig.down0 >> fig.redraw;
    else if (what == "done") done = true;
    else if (what == "error") fig.error = line;
  }
  fig.ok = done && fig.up2 > 0;
  if (!fig.ok && fig.error.empty())
    fig.error = run.status < 0 ? "the program did not finish in time" : "the program gave no figures";
  return fig;
}

void subdiv_level_command(benchmark::State &state, const std::string &build) {
  const int side = (int)state.range(0);
  const std::string &file = files_for(side, ".qb");
  LevelFigures fig;
  for (auto _ : state) {
    fig = run_levels(file, build);
    if (!fig.ok) {
      state.SkipWithError(fig.error.c_str());
      return;
    }
    state.SetIterationTime(fig.up2);
  }
  state.counters["quads"] = (double)side * side;
  state.counters["up_0_1_ms"] = fig.up1 * 1e3;
  state.counters["up_1_2_ms"] = fig.up2 * 1e3;
  state.counters["down_2_1_ms"] = fig.down1 * 1e3;
  state.counters["down_1_0_ms"] = fig.down0 * 1e3;
  state.counters["redraw_2_ms"] = fig.redraw * 1e3;
}

void BM_SubdivLevelMenu(benchmark::State &state) { subdiv_level_command(state, QUIB_BINARY_DIR); }

const bool levels_baseline_registered =
    register_baseline_rows("BM_SubdivLevelMenuBaseline", {79, 316}, subdiv_level_command);

// The library's tool reading the same grid: the fastest of the runs.
void BM_AssimpInfo(benchmark::State &state) {
  int side = (int)state.range(0);
  bool ply = state.range(1) == 0;
  const std::string &file = files_for(side, ply ? ".ply" : ".obj");
  double fastest = 1e30;
  long maxrss = 0;
  for (auto _ : state) {
    Run run = run_process({"assimp", "info", file, "-r"}, {}, 600);
    if (run.status != 0) {
      state.SkipWithError("assimp info failed (is assimp-utils installed?)");
      return;
    }
    state.SetIterationTime(run.seconds);
    fastest = std::min(fastest, run.seconds);
    maxrss = std::max(maxrss, run.maxrss_kb);
  }
  (ply ? ply_seconds : obj_seconds)[side] = fastest;
  double quads = (double)side * side;
  state.counters["quads"] = quads;
  state.counters["file_MB"] = (double)std::filesystem::file_size(file) / 1e6;
  state.counters["fastest_s"] = fastest;
  state.counters["peak_MB"] = maxrss / 1024.0;
  state.counters["B/quad"] = maxrss * 1024.0 / quads;
}

// Our first load, drawn, over the tool's read of PLY and of OBJ (the goal
// is at most 1.0 against PLY), and the warm load over PLY.
void BM_LoadCommandRatio(benchmark::State &state) {
  int side = (int)state.range(0);
  for (auto _ : state) benchmark::DoNotOptimize(side);
  const CommandFigures &fig = command_figures[side];
  double ply = ply_seconds[side], obj = obj_seconds[side];
  state.counters["quads"] = (double)side * side;
  state.counters["first/ply"] = ply > 0 ? fig.first_s / ply : 0;
  state.counters["first/obj"] = obj > 0 ? fig.first_s / obj : 0;
  state.counters["warm/ply"] = ply > 0 ? fig.warm_s / ply : 0;
}

}  // namespace

#define LOAD_SIZES ->Arg(100)->Arg(316)->Arg(1000)
BENCHMARK(BM_LoadQbCommand) LOAD_SIZES->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AssimpInfo)
    ->Args({100, 0})->Args({316, 0})->Args({1000, 0})->Args({100, 1})->Args({316, 1})->Args({1000, 1})
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadCommandRatio) LOAD_SIZES->Iterations(1);
// It needs an X display and xvfb-run, as the load rows.
BENCHMARK(BM_EditCommand)->Arg(32)->Arg(100)->Arg(316)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StepCommand) STEP_ARGS->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
// About 6,250 and 10^5 quads (1.6 * 10^6 at level 2).
BENCHMARK(BM_SubdivLevelMenu)->Arg(79)->Arg(316)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
