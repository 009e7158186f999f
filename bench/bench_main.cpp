// The benchmark program's main: the library's console table with two more
// columns, the wall and CPU seconds each row took in all (set-up, peers and
// every iteration and repetition, not only the timed part), and at the end
// the total, the load and the slowest rows. With QUIB_BENCH_ROWS set to a
// file name, every row's times and the program's resident memory after it
// are written there as well, one row a line (after each row the freed heap
// and record-store pages are given back first). Scratch files of the run
// are removed however it ends (see watch_scratch).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <cerrno>
#include <unistd.h>
#include <vector>

#include "model/geometry_store.h"

namespace {

// CPU seconds of this program and of the programs it started and waited for
// (the rows that run the real program).
double cpu_seconds() {
  double total = 0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage use{};
    getrusage(who, &use);
    total += use.ru_utime.tv_sec + use.ru_utime.tv_usec * 1e-6 + use.ru_stime.tv_sec + use.ru_stime.tv_usec * 1e-6;
  }
  return total;
}

std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// Resident memory of this program now, in MB.
double resident_mb() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return (double)resident * (double)sysconf(_SC_PAGESIZE) / 1e6;
}

struct RowTime {
  std::string name;
  double wall, cpu, resident;
};

class RowTimeReporter : public benchmark::ConsoleReporter {
 public:
  using Clock = std::chrono::steady_clock;

  explicit RowTimeReporter(OutputOptions options) : ConsoleReporter(options) {}

  bool ReportContext(const Context &context) override {
    start_ = last_ = Clock::now();
    start_cpu_ = last_cpu_ = cpu_seconds();
    return ConsoleReporter::ReportContext(context);
  }

  // Called once a row has run all its repetitions: the time since the last
  // row is this row's.
  void ReportRuns(const std::vector<Run> &reports) override {
    // A family's complexity fit comes on its own after its last row.
    if (std::all_of(reports.begin(), reports.end(), [](const Run &run) { return run.report_big_o || run.report_rms; })) {
      ConsoleReporter::ReportRuns(reports);
      return;
    }
    const Clock::time_point now = Clock::now();
    const double cpu = cpu_seconds();
    const double wall = std::chrono::duration<double>(now - last_).count();
    const double used = cpu - last_cpu_;
    last_ = now;
    last_cpu_ = cpu;
    std::vector<Run> shown = reports;
    for (Run &run : shown) {
      run.counters["row_wall_s"] = benchmark::Counter(wall);
      run.counters["row_cpu_s"] = benchmark::Counter(used);
    }
    // What the row freed goes back to the system before its resident size
    // is read (the heap and the record stores keep freed pages otherwise).
    malloc_trim(0);
    geom_trim();
    if (!reports.empty()) rows_.push_back({reports.front().run_name.str(), wall, used, resident_mb()});
    ConsoleReporter::ReportRuns(shown);
    GetOutputStream().flush();
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    const double wall = std::chrono::duration<double>(Clock::now() - start_).count();
    const double cpu = cpu_seconds() - start_cpu_;
    std::ostream &out = GetOutputStream();
    char line[512];
    std::snprintf(line, sizeof line, "\n%zu rows in %.1f s wall (%.1f min), %.1f s CPU; load average at the end %s\n",
                  rows_.size(), wall, wall / 60, cpu, load_average().c_str());
    out << line;
    std::vector<RowTime> slowest = rows_;
    std::stable_sort(slowest.begin(), slowest.end(), [](const RowTime &a, const RowTime &b) { return a.wall > b.wall; });
    if (slowest.size() > 10) slowest.resize(10);
    out << "Slowest rows (wall s, CPU s):\n";
    for (const RowTime &row : slowest) {
      std::snprintf(line, sizeof line, "  %8.1f %8.1f  %s\n", row.wall, row.cpu, row.name.c_str());
      out << line;
    }
    out.flush();
    if (const char *path = std::getenv("QUIB_BENCH_ROWS"); path && *path) {
      std::ofstream file(path);
      file << "# wall_s cpu_s resident_MB_after row (in the order run)\n";
      for (const RowTime &row : rows_) {
        std::snprintf(line, sizeof line, "%8.2f %8.2f %8.0f  %s\n", row.wall, row.cpu, row.resident, row.name.c_str());
        file << line;
      }
      std::snprintf(line, sizeof line, "%8.2f %8.2f %8.0f  total of %zu rows\n", wall, cpu, resident_mb(), rows_.size());
      file << line;
      if (!file) std::cerr << "could not write the row times to " << path << "\n";
    }
  }

 private:
  Clock::time_point start_, last_;
  double start_cpu_ = 0, last_cpu_ = 0;
  std::vector<RowTime> rows_;
};

// The console table's options as the library would take them from the
// command line (read before the library takes its flags out of argv).
benchmark::ConsoleReporter::OutputOptions console_options(int argc, char **argv) {
  bool tabular = false;
  bool color = isatty(STDOUT_FILENO);
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const char *flag, bool &out) {
      const std::string name = std::string("--") + flag;
      if (arg == name) out = true;
      else if (arg.rfind(name + "=", 0) == 0) {
        const std::string v = arg.substr(name.size() + 1);
        if (v == "auto") out = isatty(STDOUT_FILENO);
        else out = v == "true" || v == "yes" || v == "1" || v == "on";
      }
    };
    value("benchmark_counters_tabular", tabular);
    value("benchmark_color", color);
  }
  int options = benchmark::ConsoleReporter::OO_None;
  if (tabular) options |= benchmark::ConsoleReporter::OO_Tabular;
  if (color) options |= benchmark::ConsoleReporter::OO_Color;
  return static_cast<benchmark::ConsoleReporter::OutputOptions>(options);
}

// The scratch files and folders of a run are named after its process:
// quib_bench_<pid>..., quib_exchange_bench_<pid>... in the temporary folder.
const char *const kScratchPrefixes[] = {"quib_bench_", "quib_exchange_bench_"};

// The process number a scratch name belongs to, or 0.
long scratch_owner(const std::string &name) {
  for (const char *prefix : kScratchPrefixes) {
    const size_t n = std::strlen(prefix);
    if (name.compare(0, n, prefix) != 0) continue;
    size_t end = n;
    while (end < name.size() && name[end] >= '0' && name[end] <= '9') end++;
    if (end == n || (end < name.size() && name[end] != '_')) return 0;
    return std::strtol(name.c_str() + n, nullptr, 10);
  }
  return 0;
}

// Removes the scratch files of the process (any process when `pid` is 0
// and it has ended).
void remove_scratch(long pid) {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error) return;
  std::vector<std::filesystem::path> gone;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const long owner = scratch_owner(it->path().filename().string());
    if (owner <= 0) continue;
    if (pid ? owner == pid : kill((pid_t)owner, 0) != 0 && errno == ESRCH) gone.push_back(it->path());
  }
  for (const auto &path : gone) std::filesystem::remove_all(path, error);
}

// A run killed before its end leaves gigabytes of scratch files: those of
// runs that have ended go at the start, and a small watcher process removes
// this run's when it ends however it ends (interrupted, terminated, killed).
// The watcher waits on a pipe whose writing end only this process holds.
void watch_scratch() {
  remove_scratch(0);
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return;
  const pid_t run = getpid();
  const pid_t watcher = fork();
  if (watcher < 0) {
    close(ends[0]);
    close(ends[1]);
    return;
  }
  if (watcher == 0) {
    // The terminal's interrupt and a terminate sent to the whole group
    // reach the watcher too: it stays to clean up after the run.
    signal(SIGINT, SIG_IGN);
    signal(SIGTERM, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
    close(ends[1]);
    char byte;
    while (read(ends[0], &byte, 1) < 0 && errno == EINTR) {
    }
    remove_scratch(run);
    _exit(0);
  }
  close(ends[0]);
  // The writing end stays open, unused, until this process ends.
}

}  // namespace

int main(int argc, char **argv) {
  watch_scratch();
  const benchmark::ConsoleReporter::OutputOptions options = console_options(argc, argv);
  // Another format on the console (JSON, CSV) is the library's own.
  bool console = true;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--benchmark_format=", 19) == 0) console = std::strcmp(argv[i] + 19, "console") == 0;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RowTimeReporter reporter(options);
  if (console) benchmark::RunSpecifiedBenchmarks(&reporter);
  else benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
