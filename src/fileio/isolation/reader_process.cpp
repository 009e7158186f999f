// Supervising the reader process: start it with the file and the limits,
// read its frames as they come, show progress, end it on Escape, when it
// outlives the time limit or outgrows the memory limit, and say what
// happened.
#include "fileio/isolation/reader_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

#include "fileio/isolation/import_failure.h"
#include "fileio/isolation/reader_protocol.h"
#include "quib/list.h"
#include "quib/messages.h"
#include "quib/prefs.h"

extern char **environ;

namespace {

const char kTimePref[] = "reader_time_limit";
const char kMemoryPref[] = "reader_memory_limit";

double seconds_now(void) {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

int pref_int(const char *name, int fallback) {
  prefspec *p = qb_prefs_get_spec(name);
  if (!p || !(p->flags & PREF_INT) || !p->value) return fallback;
  int v = *static_cast<int *>(p->value);
  return v >= 1 ? v : fallback;
}

// Resident memory of the process in bytes (0 when it cannot be read).
long long resident_bytes(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/statm", (int)pid);
  FILE *f = std::fopen(path, "r");
  if (!f) return 0;
  long long size = 0, resident = 0;
  int n = std::fscanf(f, "%lld %lld", &size, &resident);
  std::fclose(f);
  return n == 2 ? resident * (long long)sysconf(_SC_PAGESIZE) : 0;
}

// Size of the open file (0 for none).
long long file_bytes(int fd) {
  struct stat st;
  return fd >= 0 && fstat(fd, &st) == 0 ? (long long)st.st_size : 0;
}

bool exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The frames read so far, taken apart as they complete.
struct Frames {
  std::vector<unsigned char> buffer;
  size_t parsed = 0;          // bytes of whole frames looked at
  int progress = 0;
  bool have_result = false, have_error = false, have_shared = false;
  size_t result_at = 0, result_size = 0;
  unsigned long long shared_size = 0;  // of the result left in the shared file
  std::string error;

  // False when a frame is malformed or larger than `limit` bytes.
  bool parse(unsigned long long limit) {
    while (buffer.size() - parsed >= (size_t)kFrameHeader) {
      const unsigned char *h = buffer.data() + parsed;
      unsigned long long length = 0;
      for (int i = 8; i >= 1; i--) length = length << 8 | h[i];
      if (length > limit) return false;
      if (h[0] == kFrameResult && buffer.capacity() < parsed + kFrameHeader + length)
        buffer.reserve(parsed + kFrameHeader + (size_t)length);
      if (buffer.size() - parsed - kFrameHeader < length) return true;
      const unsigned char *payload = h + kFrameHeader;
      switch (h[0]) {
        case kFrameProgress:
          if (length == 1 && payload[0] <= 100) progress = payload[0];
          break;
        case kFrameResult:
          have_result = true;
          result_at = parsed + kFrameHeader;
          result_size = (size_t)length;
          break;
        case kFrameShared:
          if (length != 8) return false;
          shared_size = 0;
          for (int i = 7; i >= 0; i--) shared_size = shared_size << 8 | payload[i];
          if (shared_size > limit) return false;
          have_shared = true;
          break;
        case kFrameError:
          have_error = true;
          error.assign(reinterpret_cast<const char *>(payload), (size_t)length);
          break;
        default: return false;
      }
      parsed += kFrameHeader + (size_t)length;
    }
    return true;
  }
};

// A shared-memory file for the reader's result, at a descriptor clear of
// the ones the reader is given (the reader gets it as kReaderResultFile);
// -1 when the system has none to give.
int make_result_file() {
  int fd = memfd_create("quib-reader-result", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  int high = fcntl(fd, F_DUPFD_CLOEXEC, 10);
  close(fd);
  return high;
}

// The first `size` bytes of the shared file: mapped read-only, with its
// pages mapped at once, once the file is sealed so that nothing (the reader
// included) can change, shrink or grow it while the program reads; when it
// cannot be sealed, a copy in `copy`. False (and `fault` set) when the
// file holds fewer bytes or cannot be read.
bool take_result(int fd, size_t size, std::shared_ptr<const unsigned char> *mapped, std::vector<unsigned char> *copy,
                 std::string *fault) {
  const int wanted = F_SEAL_SHRINK | F_SEAL_WRITE;
  bool sealed = fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) == 0;
  if (!sealed) {
    const int seals = fcntl(fd, F_GET_SEALS);  // -1 when they cannot be read: not sealed
    sealed = seals >= 0 && (seals & wanted) == wanted;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || (unsigned long long)st.st_size < size) {
    *fault = "the reader's answer was damaged";
    return false;
  }
  static const unsigned char empty = 0;
  if (size == 0) {
    *mapped = std::shared_ptr<const unsigned char>(&empty, [](const unsigned char *) {});
    return true;
  }
  if (sealed) {
    void *p = mmap(nullptr, size, PROT_READ, MAP_SHARED | MAP_POPULATE, fd, 0);
    if (p != MAP_FAILED) {
      *mapped = std::shared_ptr<const unsigned char>(static_cast<const unsigned char *>(p),
                                                     [size](const unsigned char *q) { munmap((void *)q, size); });
      return true;
    }
  }
  copy->resize(size);
  for (size_t at = 0; at < size;) {
    ssize_t n = pread(fd, copy->data() + at, size - at, (off_t)at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *fault = n < 0 ? std::string("the reader's answer could not be read: ") + std::strerror(errno)
                     : "the reader's answer was damaged";
      copy->clear();
      return false;
    }
    at += (size_t)n;
  }
  return true;
}

}  // namespace

int reader_time_limit(void) { return pref_int(kTimePref, kReaderDefaultSeconds); }
long reader_memory_limit(void) { return pref_int(kMemoryPref, kReaderDefaultMegabytes); }

void register_reader_prefs(void) {
  int seconds = kReaderDefaultSeconds, megabytes = kReaderDefaultMegabytes;
  if (!qb_prefs_get_spec(kTimePref)) qb_create_and_link_pref(kTimePref, PREF_INT, &seconds);
  if (!qb_prefs_get_spec(kMemoryPref)) qb_create_and_link_pref(kMemoryPref, PREF_INT, &megabytes);
}

// Never destroyed, as the spare reader below: the thread that starts spare
// readers reads it and may still run while the program exits.
static std::string &program_override = *new std::string;



std::string reader_program_path(void) {
  if (!program_override.empty()) return program_override;
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    std::string path(exe, (size_t)n);
    size_t slash = path.rfind('/');
    path = path.substr(0, slash + 1) + READER_PROGRAM_NAME;
    if (exists(path)) return path;
  }
#ifdef QUIB_READER_BUILD_PATH
  if (exists(QUIB_READER_BUILD_PATH)) return QUIB_READER_BUILD_PATH;
#endif
  return std::string(READER_PROGRAM_NAME);
}

void note_reader_failure(const ReaderResult &read) {
  if (read.status == ReaderStatus::Cancelled) note_import_cancelled();
  else note_import_failure(read.reason);
}

namespace {

// A reader process as started: its pid, our end of its frame pipe and the
// shared file for its result (-1: none).
struct Started {
  pid_t pid = 0;
  int channel = -1;
  int result_file = -1;
};

// The reader's environment: ours, with the C library asked to back the
// heap with huge pages (a fresh process spends much of a large import
// faulting in small pages). Taken on the main thread only: plug-ins and
// scripts there may change the environment.
std::vector<std::string> reader_environment() {
  std::vector<std::string> env_texts;
  bool tuned = false;
  for (char **e = environ; e && *e; e++) {
    std::string entry = *e;
    if (entry.rfind("GLIBC_TUNABLES=", 0) == 0) {
      entry += ":glibc.malloc.hugetlb=1";
      tuned = true;
    }
    env_texts.push_back(entry);
  }
  if (!tuned) env_texts.push_back("GLIBC_TUNABLES=glibc.malloc.hugetlb=1");
  return env_texts;
}

// Starts the program with the arguments and the environment `env_texts`;
// standard input is `input` (-1: /dev/null). False with `error` set when it
// cannot be started.
bool start_reader(const std::string &program, const std::vector<const char *> &args,
                  std::vector<std::string> env_texts, int input, Started *out, std::string *error) {
  std::vector<char *> envp;
  for (std::string &e : env_texts) envp.push_back(&e[0]);
  envp.push_back(nullptr);
  std::vector<const char *> argv = args;
  argv.push_back(nullptr);

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    *error = std::string("the reader could not be started: ") + std::strerror(errno);
    return false;
  }
  // The result comes back in a shared file when there is one, so that it
  // is neither copied through the pipe nor gathered here.
  const int result_file = make_result_file();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (input >= 0)
    posix_spawn_file_actions_adddup2(&actions, input, 0);
  else
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], kReaderChannel);
  if (result_file >= 0) posix_spawn_file_actions_adddup2(&actions, result_file, kReaderResultFile);
  posix_spawn_file_actions_addclosefrom_np(&actions, (result_file >= 0 ? kReaderResultFile : kReaderChannel) + 1);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, const_cast<char **>(argv.data()), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    if (result_file >= 0) close(result_file);
    *error = "the reader program " + program + " could not be started: " + std::strerror(spawned);
    return false;
  }
  fcntl(fds[0], F_SETPIPE_SZ, 1 << 20);  // fewer switches between the two for a large answer
  out->pid = pid;
  out->channel = fds[0];
  out->result_file = result_file;
  return true;
}

// A reader started ahead of need: it has loaded its libraries and waits on
// its standard input (`job`, our end of a socket) for the job, so that an
// import does not wait for a program to start. Used once, like any reader.
// Never destroyed: the thread that starts spares (below) may still be
// filling it in while the program exits.
struct Spare {
  Started started;
  int job = -1;
  std::string program;
};
Spare &spare = *new Spare;

// Readers that answered and were still exiting when we went on.
std::vector<pid_t> exiting_readers;

void reap_exited_readers() {
  std::vector<pid_t> left;
  for (pid_t pid : exiting_readers) {
    int status;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == 0 || (r < 0 && errno == EINTR)) left.push_back(pid);
  }
  exiting_readers.swap(left);
}

void close_if_open(int fd) {
  if (fd >= 0) close(fd);
}

// `reaped`: the spare has already been waited for, so its pid may be
// another process's by now: it is neither killed nor waited for again.
void discard_spare(bool reaped = false) {
  if (!spare.started.pid) return;
  if (!reaped) kill(spare.started.pid, SIGKILL);
  close_if_open(spare.job);
  close_if_open(spare.started.channel);
  close_if_open(spare.started.result_file);
  int status;
  while (!reaped && waitpid(spare.started.pid, &status, 0) < 0 && errno == EINTR) {
  }
  spare = Spare();
}

// Hands the job to the spare reader when one is waiting, alive, for the
// same program; true when it took it (the spare is then the caller's).
bool give_job_to_spare(const std::string &program, const std::vector<std::string> &fields, Started *out) {
  if (!spare.started.pid) return false;
  if (spare.program != program) {
    discard_spare();
    return false;
  }
  int status;
  const pid_t ended = waitpid(spare.started.pid, &status, WNOHANG);
  if (ended != 0) {  // it died while waiting (reaped now), or is not ours to wait for
    discard_spare(ended == spare.started.pid || (ended < 0 && errno == ECHILD));
    return false;
  }
  std::string message;
  for (const std::string &f : fields) message.append(f).push_back('\0');
  const char *p = message.data();
  size_t left = message.size();
  while (left) {
    ssize_t n = send(spare.job, p, left, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      discard_spare();
      return false;
    }
    p += n, left -= (size_t)n;
  }
  close(spare.job);
  *out = spare.started;
  spare = Spare();
  return true;
}

}  // namespace

namespace {

// Spare readers are started on a thread of their own, so that starting one
// (the system copies and runs a program) costs the caller nothing; the
// thread lives as long as the program, as a reader's parent must.
// `spare_mutex` guards the spare, the wish for one and the reader program.
// (Never destroyed: the thread may still wait on them while the program
// exits.)
std::mutex &spare_mutex = *new std::mutex;
std::condition_variable &spare_wish = *new std::condition_variable;
bool spare_wanted = false;
// The environment for the next spare, taken by prepare_reader.
std::vector<std::string> &spare_environment = *new std::vector<std::string>;

// Starts a spare unless there is one (called and returning with the lock
// held; the lock is let go while the program starts, so that a read can
// take the spare there was, or start its own, meanwhile).
void start_spare(std::unique_lock<std::mutex> &lock) {
  if (!program_override.empty() || spare.started.pid) return;
  const std::string program = reader_program_path();
  std::vector<std::string> env = spare_environment;
  lock.unlock();
  int pair[2];
  Started started;
  std::string error;
  bool ok = socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0;
  if (ok) {
    ok = start_reader(program, {program.c_str(), READER_WAIT_FOR_JOB}, std::move(env), pair[1], &started, &error);
    close(pair[1]);
    if (!ok) close(pair[0]);
  }
  lock.lock();
  if (!ok) return;
  Spare made;
  made.started = started;
  made.job = pair[0];
  made.program = program;
  if (spare.started.pid || program_override != "" || reader_program_path() != program) {
    // Not wanted any more: the reader program changed, or another spare came.
    Spare kept = spare;
    spare = made;
    discard_spare();
    spare = kept;
    return;
  }
  spare = made;
}

void spare_starter() {
  std::unique_lock<std::mutex> lock(spare_mutex);
  for (;;) {
    spare_wish.wait(lock, [] { return spare_wanted; });
    spare_wanted = false;
    start_spare(lock);
  }
}

}  // namespace

void set_reader_program(const std::string &path) {
  std::lock_guard<std::mutex> lock(spare_mutex);
  program_override = path;
  discard_spare();
}

int waiting_reader_pid(void) {
  std::lock_guard<std::mutex> lock(spare_mutex);
  return (int)spare.started.pid;
}

void prepare_reader(void) {
  static std::once_flag thread_started;
  std::call_once(thread_started, [] { std::thread(spare_starter).detach(); });
  {
    std::lock_guard<std::mutex> lock(spare_mutex);
    spare_environment = reader_environment();
    spare_wanted = true;
  }
  spare_wish.notify_one();
}

namespace {

// One run; with `may_use_spare` a waiting reader may take the job, and
// `spare_lost` tells when it died before it took it (it says so first).
ReaderResult run_reader_once(const char *job, const char *file_name, bool may_use_spare, bool *spare_lost) {
  reap_exited_readers();
  ReaderResult result;
  const int seconds = reader_time_limit();
  const long megabytes = reader_memory_limit();
  const unsigned long long byte_limit = (unsigned long long)megabytes << 20;
  const std::string program = reader_program_path();
  const std::string mb = std::to_string(megabytes), secs = std::to_string(seconds);
  std::vector<std::string> fields = {job, file_name, mb, secs};
  if (qb_debug_mode()) fields.push_back("debug");

  // A waiting reader takes the job (relative file names are read from our
  // folder); else one is started with it.
  Started started;
  bool given = false;
  char folder[PATH_MAX];
  if (getcwd(folder, sizeof folder)) {
    std::vector<std::string> with_folder = {folder};
    with_folder.insert(with_folder.end(), fields.begin(), fields.end());
    std::lock_guard<std::mutex> lock(spare_mutex);
    if (may_use_spare && program_override.empty()) given = give_job_to_spare(program, with_folder, &started);
  }
  if (!given) {
    std::vector<const char *> args = {program.c_str()};
    for (const std::string &f : fields) args.push_back(f.c_str());
    if (!start_reader(program, args, reader_environment(), -1, &started, &result.reason)) return result;
  }
  // The next import's reader starts now, while this one works.
  prepare_reader();
  const pid_t pid = started.pid;
  const int result_file = started.result_file;
  const int channel = started.channel;
  fcntl(channel, F_SETFL, fcntl(channel, F_GETFL) | O_NONBLOCK);

  Frames frames;
  std::vector<unsigned char> chunk(1 << 20);
  const double start = seconds_now();
  bool bar_shown = false, killed = false, bad_frame = false, answered = false;
  ReaderStatus stop = ReaderStatus::Crashed;
  for (;;) {
    pollfd p{channel, POLLIN, 0};
    poll(&p, 1, 100);
    bool closed = false;
    for (;;) {
      ssize_t n = read(channel, chunk.data(), chunk.size());
      if (n > 0) {
        frames.buffer.insert(frames.buffer.end(), chunk.data(), chunk.data() + n);
        continue;
      }
      if (n == 0) closed = true;
      else if (errno == EINTR) continue;
      break;
    }
    if (!frames.parse(byte_limit)) {
      killed = true;
      bad_frame = true;
    }
    double elapsed = seconds_now() - start;
    if (!killed && elapsed > seconds) {
      killed = true;
      stop = ReaderStatus::TimedOut;
    }
    if (!killed && (resident_bytes(pid) > (long long)byte_limit || frames.buffer.size() > byte_limit ||
                    file_bytes(result_file) > (long long)byte_limit)) {
      killed = true;
      stop = ReaderStatus::OutOfMemory;
    }
    if (!killed && !closed && elapsed > 0.25) {
      // Showing the bar also keeps the window drawn and lets Escape in. It
      // moves with the library's own progress or, failing that, with the
      // time used of the time limit.
      int by_time = (int)(elapsed * 100.0 / seconds);
      int percent = std::max(frames.progress, by_time);
      percent = percent < 1 ? 1 : percent > 99 ? 99 : percent;
      if (!bar_shown) {
        const char *base = std::strrchr(file_name, '/');
        display_message("reading %s - press Escape to stop", base ? base + 1 : file_name);
      }
      set_progress_bar(percent);
      bar_shown = true;
      if (check_escape_pressed()) {
        killed = true;
        stop = ReaderStatus::Cancelled;
      }
    }
    if (killed) {
      kill(pid, SIGKILL);
      break;
    }
    // A result left in the shared file is whole once it is announced: the
    // reader's own exit (giving back all its memory) is not waited for.
    if (frames.have_shared) answered = true;
    if (closed || answered) break;
  }
  close(channel);
  int status = 0;
  if (answered) {
    if (waitpid(pid, &status, WNOHANG) == 0) exiting_readers.push_back(pid);
    status = 0;  // as an exit with 0
  } else {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  if (bar_shown) set_progress_bar(0);
  // (A mapping of the shared file outlives the descriptor.)
  struct CloseLater {
    int fd;
    ~CloseLater() {
      if (fd >= 0) close(fd);
    }
  } close_result_file{result_file};

  if (given && !killed && frames.buffer.empty()) {
    *spare_lost = true;
    return result;
  }
  if (bad_frame) {
    result.status = ReaderStatus::Crashed;
    result.reason = "the reader's answer was damaged";
  } else if (killed) {
    result.status = stop;
    if (stop == ReaderStatus::TimedOut)
      result.reason = "the reader stopped after " + std::to_string(seconds) + " s";
    else if (stop == ReaderStatus::OutOfMemory)
      result.reason = "the reader needed more than " + std::to_string(megabytes) + " MB of memory";
    else
      result.reason = "loading was cancelled";
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && frames.have_shared && result_file >= 0) {
    std::string fault;
    const bool taken = take_result(result_file, (size_t)frames.shared_size, &result.mapped, &result.data, &fault);
    if (taken) {
      result.status = ReaderStatus::Done;
      if (result.mapped) result.mapped_size = (size_t)frames.shared_size;
    } else {
      result.status = ReaderStatus::Crashed;
      result.reason = fault;
    }
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && frames.have_result) {
    result.status = ReaderStatus::Done;
    frames.buffer.resize(frames.result_at + frames.result_size);
    frames.buffer.erase(frames.buffer.begin(), frames.buffer.begin() + (long)frames.result_at);
    result.data = std::move(frames.buffer);
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == kReaderExitRefused) {
    result.status = ReaderStatus::Refused;
    result.reason = frames.error.empty() ? "the file could not be read" : frames.error;
  } else if (WIFEXITED(status) && WEXITSTATUS(status) == kReaderExitMemory) {
    result.status = ReaderStatus::OutOfMemory;
    result.reason = "the reader needed more than " + std::to_string(megabytes) + " MB of memory";
  } else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) {
    result.status = ReaderStatus::TimedOut;
    result.reason = "the reader stopped after " + std::to_string(seconds) + " s";
  } else if (WIFSIGNALED(status)) {
    result.status = ReaderStatus::Crashed;
    result.reason = std::string("the reader crashed (") + strsignal(WTERMSIG(status)) + ")";
  } else {
    result.status = ReaderStatus::Crashed;
    result.reason = "the reader crashed (exit code " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
  }
  return result;
}

}  // namespace

ReaderResult run_reader(const char *job, const char *file_name) {
  bool spare_lost = false;
  ReaderResult result = run_reader_once(job, file_name, true, &spare_lost);
  if (spare_lost) result = run_reader_once(job, file_name, false, &spare_lost);
  return result;
}
