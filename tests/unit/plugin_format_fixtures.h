// Shared pieces of the tests of the readers and the writer that only
// plug-ins reach: fixture folders written once per run by the Python
// scripts beside the fixtures, and a read with the console captured.
#ifndef QUIB_TESTS_PLUGIN_FORMAT_FIXTURES_H
#define QUIB_TESTS_PLUGIN_FORMAT_FIXTURES_H

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "exchange_fixtures.h"

// Debian's own interpreter: the fixture scripts need its packages (ezdxf).
#define SYSTEM_PYTHON "/usr/bin/python3"

// The folder that `script` (under tests/fixtures) wrote its files into,
// made once per test run; empty after a failure (the test then fails with
// the script's output in `*why`).
inline std::string generated_fixtures(const std::string &script, std::string *why) {
  static std::map<std::string, std::pair<std::string, std::string>> made;
  auto it = made.find(script);
  if (it == made.end()) {
    std::filesystem::path dir = std::filesystem::path(testing::TempDir()) /
                                ("quib_gen_" + std::to_string(getpid()) + "_" + std::to_string(made.size()));
    std::filesystem::remove_all(dir);
    CommandResult r = run_command(std::string(SYSTEM_PYTHON) + " " +
                                  shell_quote(std::string(QUIB_FIXTURES) + "/" + script) + " " +
                                  shell_quote(dir.string()));
    it = made.emplace(script, std::make_pair(r.status == 0 ? dir.string() : std::string(), r.output)).first;
  }
  *why = it->second.second;
  return it->second.first;
}

// The console (both streams) of one call.
template <typename Call>
auto capture_console(Call call, std::string *console) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  auto result = call();
  std::fflush(stdout);
  *console = testing::internal::GetCapturedStdout();
  *console += testing::internal::GetCapturedStderr();
  return result;
}

// The corners of a surface: positions and texture coordinates.
struct CornerData {
  Point3 p;
  float u, v;
};
inline std::vector<CornerData> corners_of(Surface *s) {
  std::vector<CornerData> out;
  for (listitem *c = s->svlist; c; c = c->next) {
    SVertex *sv = (SVertex *)c->data;
    out.push_back({*(Point3 *)sv->vertex, sv->u, sv->v});
  }
  return out;
}
inline bool same_point(const Point3 &a, const Point3 &b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

#endif
