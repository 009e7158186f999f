// A limit on the size of files the test process writes, for making a save
// fail half-way: while it lives, writing past `bytes` fails (the signal that
// would end the process is ignored); it restores both on leaving.
#ifndef QUIB_TESTS_FILE_SIZE_LIMIT_H
#define QUIB_TESTS_FILE_SIZE_LIMIT_H

#include <signal.h>
#include <sys/resource.h>

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_limit);
    struct rlimit small = {bytes, old_limit.rlim_max};
    old_handler = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_limit);
    signal(SIGXFSZ, old_handler);
  }
  FileSizeLimit(const FileSizeLimit &) = delete;
  FileSizeLimit &operator=(const FileSizeLimit &) = delete;

 private:
  struct rlimit old_limit;
  sighandler_t old_handler;
};

#endif
