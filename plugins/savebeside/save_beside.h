// A file written beside its target and renamed over it once complete, so
// that a writer that fails or is cancelled midway leaves an earlier file of
// that name as it was.
#ifndef QUIB_PLUGINS_SAVE_BESIDE_H
#define QUIB_PLUGINS_SAVE_BESIDE_H

#include <cstdio>
#include <string>

class SaveBeside {
 public:
  SaveBeside() = default;
  // An output that was not committed is removed.
  ~SaveBeside();
  SaveBeside(const SaveBeside &) = delete;
  SaveBeside &operator=(const SaveBeside &) = delete;

  // Creates "<target>.XXXXXX" in the target's folder and returns its stream
  // (null when the folder cannot take it). The stream stays this object's.
  FILE *open(const char *target);
  FILE *stream() const { return file; }
  // Flushes, syncs and renames the file over the target; false on any
  // write or rename failure (the target is then untouched and the
  // temporary file gone).
  bool commit();
  // Closes and removes the temporary file.
  void discard();

 private:
  std::string target_name, temp_name;
  FILE *file = nullptr;
};

#endif
