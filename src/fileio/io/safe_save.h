// The save path of every writer: a temporary file beside the file being
// replaced, renamed over it once complete (include/quib/safe_save.h is the
// same for plug-ins and says what it guarantees).
#ifndef QUIB_FILEIO_SAFE_SAVE_H
#define QUIB_FILEIO_SAFE_SAVE_H

#include <cstdio>
#include <string>

class SafeSave {
 public:
  SafeSave() = default;
  ~SafeSave() { cancel(); }
  SafeSave(const SafeSave &) = delete;
  SafeSave &operator=(const SafeSave &) = delete;

  // Checks that the target may be replaced and creates the temporary file;
  // false (and error() says why) when refused or impossible.
  bool open(const char *name);
  FILE *stream() const { return file; }
  // The temporary file's name and the file that commit() replaces (the
  // target of a symbolic link, else the name given).
  const std::string &temp_name() const { return temp; }
  const std::string &target() const { return real_target; }
  // Flush, sync, close, rename over the target; false (error() says why)
  // when anything failed, and the temporary file is gone then.
  bool commit();
  // commit() in two halves, for a save of several files that replaces none
  // unless all were written: finish() flushes, syncs and closes the
  // temporary file, rename_over() then renames it over the target. Each is
  // false (error() says why, the temporary file gone) when it failed.
  bool finish();
  bool rename_over();
  // Removes the temporary file; nothing happens to the target.
  void cancel();
  // Marks the save failed, with a reason found by the writer itself or ""
  // to let commit() report what the system said (the earlier file is kept).
  void fail(const std::string &reason);
  bool failed() const;
  // Empty, or what went wrong, for a message.
  const std::string &error() const { return reason; }
  // Whether open() found a file of that name to replace (a failed save
  // leaves it as it was); false for a new file.
  bool replaces_file() const { return existed; }

 private:
  void fail_errno(int error);
  std::string real_target, temp, reason;
  FILE *file = nullptr;
  void *cookie_ = nullptr;
  bool broken = false;  // the stream's descriptor and its last write error
  bool existed = false;
};

// The reason text of an errno value from writing a file ("the disk is
// full", "the file is larger than the file-size limit allows", ...).
std::string save_error_text(int error);
// Makes writes past the file-size limit fail with an error instead of
// ending the program (SIGXFSZ ignored). Start-up calls it, and every open()
// again in case something restored the default.
void ignore_file_size_signal(void);

#endif
