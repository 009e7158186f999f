/*
 * Writes to a temporary file beside the target: open hands out its stream, and commit renames it
 * over the target or removes it on failure. The stream and the temporary name are cleared once
 * dealt with, so discard can run at any time, even twice.
 */
#include "save_beside.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

SaveBeside::~SaveBeside() { discard(); }

FILE *SaveBeside::open(const char *target) {
  discard();
  target_name = target;
  std::vector<char> pattern(target_name.begin(), target_name.end());
  const char suffix[] = ".XXXXXX";
  // sizeof counts the terminating zero, which mkstemp needs.
  pattern.insert(pattern.end(), suffix, suffix + sizeof suffix);
  int fd = mkstemp(pattern.data());
  if (fd < 0) return nullptr;
  temp_name = pattern.data();
  // mkstemp makes the file private; a new file gets the usual mode.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  file = fdopen(fd, "w");
  if (!file) {
    close(fd);
    unlink(temp_name.c_str());
    temp_name.clear();
    return nullptr;
  }
  return file;
}

bool SaveBeside::commit() {
  if (!file) return false;
  bool good = std::fflush(file) == 0 && !std::ferror(file) && fsync(fileno(file)) == 0;
  // fclose stands first so that the stream is closed even after a failed flush.
  good = std::fclose(file) == 0 && good;
  file = nullptr;
  if (good && std::rename(temp_name.c_str(), target_name.c_str()) != 0) good = false;
  if (!good) unlink(temp_name.c_str());
  temp_name.clear();
  return good;
}

void SaveBeside::discard() {
  if (file) {
    std::fclose(file);
    file = nullptr;
  }
  if (!temp_name.empty()) {
    unlink(temp_name.c_str());
    temp_name.clear();
  }
}
