// Third-party decoding (the import library, lib3ds, DevIL) runs in a reader
// process of its own, so that a crash, a hang or runaway memory in a library
// ends only that process. The program supervises it: a time limit and a
// memory limit (the preferences reader_time_limit, in seconds, and
// reader_memory_limit, in megabytes), the progress bar while it runs and
// Escape to stop it. The result comes back as a stream that our own checked
// code decodes.
#ifndef QUIB_FILEIO_READER_PROCESS_H
#define QUIB_FILEIO_READER_PROCESS_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

enum class ReaderStatus {
  Done,         // the result is in `data`
  Refused,      // the library could not read the file; `reason` has its words
  Crashed,      // the reader died
  TimedOut,     // the time limit was reached
  OutOfMemory,  // the memory limit was reached
  Cancelled,    // the user pressed Escape
  NotStarted,   // the reader program could not be run
};

struct ReaderResult {
  ReaderStatus status = ReaderStatus::NotStarted;
  // The result when it came through the pipe...
  std::vector<unsigned char> data;
  // ... or mapped, read-only, from the shared file the reader left it in
  // (sealed: its bytes cannot change while the mapping lives).
  std::shared_ptr<const unsigned char> mapped;
  size_t mapped_size = 0;
  const unsigned char *bytes() const { return mapped ? mapped.get() : data.data(); }
  size_t size() const { return mapped ? mapped_size : data.size(); }
  // What happened, as a short text for a message ("the reader crashed
  // (Segmentation fault)", "the reader stopped after 60 s").
  std::string reason;
};

constexpr int kReaderDefaultSeconds = 60;
constexpr int kReaderDefaultMegabytes = 4096;

// Runs the reader on the file (job: READER_JOB_* of reader_protocol.h) and
// waits for it. The progress bar shows after a quarter of a second; Escape
// then ends the reader.
ReaderResult run_reader(const char *job, const char *file_name);
// Starts a reader that waits for the next job (done again after each read,
// and at start-up), so that the next read does not wait for the reader
// program to start. Not for a program set by set_reader_program.
void prepare_reader(void);
// The process id of the reader waiting for a job (0: none yet), for tests.
int waiting_reader_pid(void);
// Notes a failed read for the import message (a cancel as a cancel).
void note_reader_failure(const ReaderResult &read);
// For importers: runs the reader and decodes its answer with `decode` (one
// of the stream decoders). Null when the reader failed or the answer is
// damaged: `reason` says why, and the failure (or the user's cancel) is
// noted for the import message (fileio/import_failure.h).
template <typename Decoded>
Decoded *read_for_import(const char *job, const char *file_name,
                         Decoded *(*decode)(const unsigned char *, size_t, std::string *), std::string *reason) {
  ReaderResult read = run_reader(job, file_name);
  Decoded *result = nullptr;
  if (read.status == ReaderStatus::Done) {
    std::string fault;
    result = decode(read.bytes(), read.size(), &fault);
    if (!result) read.reason = "the reader's answer was damaged: " + fault;
  }
  if (!result) note_reader_failure(read);
  *reason = read.reason;
  return result;
}
// Where the reader program is: beside the running program, else in the
// build folder (for tests and benchmarks).
std::string reader_program_path(void);
// Runs another program in the reader's place (tests of the supervision);
// an empty path goes back to the reader.
void set_reader_program(const std::string &path);
// Adds the two limit preferences (start-up, after the built-in importers).
void register_reader_prefs(void);
// The limits in force (the preferences, or the defaults before they exist;
// values below 1 count as the defaults).
int reader_time_limit(void);
long reader_memory_limit(void);

#endif
