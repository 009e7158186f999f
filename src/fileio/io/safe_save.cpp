// The save path: checks on the file being replaced, a temporary file beside
// it that keeps its permissions, and a rename once everything is on disk.
// Writes go through our own stdio cookie so that the reason of a failed
// write (disk full, file-size limit) is known when the save is reported.
#include "fileio/io/safe_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "quib/messages.h"
#include "quib/safe_save.h"

void ignore_file_size_signal(void) { std::signal(SIGXFSZ, SIG_IGN); }

std::string save_error_text(int error) {
  switch (error) {
    case EFBIG: return "the file is larger than the file-size limit allows";
    case ENOSPC: return "the disk is full";
    case EDQUOT: return "the disk quota is used up";
    case EROFS: return "the file system is read-only";
    case EACCES:
    case EPERM: return "permission denied";
    case EIO: return "an input/output error occurred";
    case ENOENT: return "the folder does not exist";
    case ENOTDIR: return "a part of the path is not a folder";
    case ENAMETOOLONG: return "the file name is too long";
    case ELOOP: return "too many symbolic links";
    default: return std::strerror(error);
  }
}

namespace {

std::string folder_of(const std::string &path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file that a save of `name` replaces: the end of its chain of symbolic
// links (a dangling link names the file to create). Empty when the chain
// does not end (errno set).
std::string resolve_links(const std::string &name) {
  std::string path = name;
  for (int depth = 0; depth < 40; depth++) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string link(4096, '\0');
    ssize_t n = readlink(path.c_str(), &link[0], link.size());
    if (n < 0) return "";
    link.resize((size_t)n);
    path = (!link.empty() && link[0] == '/') ? link : folder_of(path) + "/" + link;
  }
  errno = ELOOP;
  return "";
}

// stdio over the temporary file's descriptor; a failed write leaves its
// errno in the cookie.
struct Cookie {
  int fd;
  int write_errno;
};

ssize_t cookie_write(void *c, const char *data, size_t size) {
  Cookie *cookie = static_cast<Cookie *>(c);
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(cookie->fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      cookie->write_errno = errno;
      return done ? (ssize_t)done : -1;
    }
    done += (size_t)n;
  }
  return (ssize_t)done;
}

// Some writers (chunked formats) go back to fill in sizes.
int cookie_seek(void *c, off64_t *offset, int whence) {
  off64_t at = lseek64(static_cast<Cookie *>(c)->fd, *offset, whence);
  if (at < 0) return -1;
  *offset = at;
  return 0;
}

int cookie_close(void *c) {
  Cookie *cookie = static_cast<Cookie *>(c);
  int result = ::close(cookie->fd);
  if (result != 0 && !cookie->write_errno) cookie->write_errno = errno;
  return result;
}

// Why no file could be made in the folder: a folder that exists and still
// answers "no such file" (a system folder such as /proc) takes no new
// files.
std::string folder_refusal(const std::string &folder, int error) {
  if (error == EACCES || error == EPERM) return "the folder " + folder + " cannot be written to";
  if (error == ENOENT) {
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) return "the folder " + folder + " does not exist";
    if (S_ISDIR(st.st_mode)) return "no new files can be made in the folder " + folder;
  }
  return save_error_text(error);
}

}  // namespace

void SafeSave::fail(const std::string &why) {
  broken = true;
  if (reason.empty()) reason = why;
}

void SafeSave::fail_errno(int error) { fail(save_error_text(error)); }

bool SafeSave::failed() const { return broken; }

bool SafeSave::open(const char *name) {
  ignore_file_size_signal();
  cancel();
  reason.clear();
  broken = false;
  existed = false;
  if (!name || !*name) {
    fail("no file name was given");
    return false;
  }
  real_target = resolve_links(name);
  if (real_target.empty()) {
    fail_errno(errno);
    return false;
  }
  struct stat old;
  bool exists = stat(real_target.c_str(), &old) == 0;
  existed = exists;
  if (exists) {
    if (S_ISDIR(old.st_mode)) {
      fail("it is a folder");
      return false;
    }
    if (!S_ISREG(old.st_mode)) {
      fail("it is not a plain file");
      return false;
    }
    // Also for a user who could write anyway (root): a file marked
    // read-only for everyone is not replaced.
    if (access(real_target.c_str(), W_OK) != 0 || (old.st_mode & 0222) == 0) {
      fail(errno == EROFS ? save_error_text(EROFS) : "the file is read-only");
      return false;
    }
  }
  std::string pattern = real_target + ".XXXXXX";
  std::string name_buf = pattern;
  int fd = mkstemp(&name_buf[0]);
  if (fd < 0 && errno == ENAMETOOLONG) {
    name_buf = folder_of(real_target) + "/.quibsave.XXXXXX";
    fd = mkstemp(&name_buf[0]);
  }
  if (fd < 0) {
    int error = errno;
    fail(folder_refusal(folder_of(real_target), error));
    return false;
  }
  temp = name_buf;
  // The permissions of the file being replaced; a new file gets the usual
  // ones (0666 less the umask) rather than mkstemp's private 0600.
  mode_t mode;
  if (exists) {
    mode = old.st_mode & 07777;
    if ((old.st_uid != geteuid() || old.st_gid != getegid()) && fchown(fd, old.st_uid, old.st_gid) != 0) {
      // Not allowed to give the file away: keep at least the group if we can.
      if (fchown(fd, (uid_t)-1, old.st_gid) != 0) mode &= ~(mode_t)(S_ISUID | S_ISGID);
    }
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  fchmod(fd, mode);
  Cookie *cookie = new Cookie{fd, 0};
  cookie_io_functions_t io{};
  io.write = cookie_write;
  io.seek = cookie_seek;
  io.close = cookie_close;
  file = fopencookie(cookie, "wb", io);
  if (!file) {
    int error = errno;
    ::close(fd);
    delete cookie;
    unlink(temp.c_str());
    temp.clear();
    fail_errno(error);
    return false;
  }
  cookie_ = cookie;
  return true;
}

bool SafeSave::commit() { return finish() && rename_over(); }

bool SafeSave::finish() {
  if (!file) {
    fail("the file was not opened");
    return false;
  }
  Cookie *cookie = static_cast<Cookie *>(cookie_);
  bool ok = std::fflush(file) == 0 && !std::ferror(file);
  if (ok && fsync(cookie->fd) != 0) {
    cookie->write_errno = errno;
    ok = false;
  }
  if (std::fclose(file) != 0) ok = false;
  file = nullptr;
  int error = cookie->write_errno;
  delete cookie;
  cookie_ = nullptr;
  if (!ok || broken) {
    unlink(temp.c_str());
    temp.clear();
    // The writer's own reason first, then what the system said.
    if (reason.empty()) reason = error ? save_error_text(error) : "the file could not be written";
    broken = true;
    return false;
  }
  return true;
}

bool SafeSave::rename_over() {
  if (file || temp.empty() || broken) {
    if (reason.empty()) reason = "the file was not finished";
    return false;
  }
  if (std::rename(temp.c_str(), real_target.c_str()) != 0) {
    int error = errno;
    unlink(temp.c_str());
    temp.clear();
    if (reason.empty()) reason = save_error_text(error);
    broken = true;
    return false;
  }
  temp.clear();
  return true;
}

void SafeSave::cancel() {
  if (file) {
    std::fclose(file);
    file = nullptr;
    delete static_cast<Cookie *>(cookie_);
    cookie_ = nullptr;
  }
  if (!temp.empty()) {
    unlink(temp.c_str());
    temp.clear();
  }
}

// ---------------------------------------------------------------- exported

struct qb_save {
  SafeSave save;
};

static std::string last_save_error;

qb_save_t *qb_save_open(const char *file_name) {
  qb_save_t *s = new qb_save;
  if (!s->save.open(file_name)) {
    last_save_error = s->save.error();
    delete s;
    return nullptr;
  }
  last_save_error.clear();
  return s;
}

FILE *qb_save_stream(qb_save_t *save) { return save ? save->save.stream() : nullptr; }

const char *qb_save_temp_name(qb_save_t *save) { return save ? save->save.temp_name().c_str() : ""; }

int qb_save_commit(qb_save_t *save) {
  if (!save) return 0;
  bool ok = save->save.commit();
  last_save_error = ok ? "" : save->save.error();
  delete save;
  return ok ? 1 : 0;
}

void qb_save_cancel(qb_save_t *save) { delete save; }

const char *qb_save_error(void) { return last_save_error.c_str(); }

namespace {

// `text` with its first %s replaced by the name (nothing else in it is a
// format), and the reason on a line of its own when there is one.
std::string save_message(const char *text, const char *name, const char *reason) {
  std::string message = text ? text : "";
  const size_t at = message.find("%s");
  if (at != std::string::npos) message.replace(at, 2, name);
  if (reason) message += std::string("\n") + reason;
  return message;
}

}  // namespace

int qb_save_file(const char *file_name, const char *cannot_open, const char *cannot_write,
                 const std::function<bool(FILE *stream)> &write) {
  const char *name = file_name ? file_name : "";
  qb_save_t *save = *name ? qb_save_open(name) : nullptr;
  if (!save) {
    message_dialog("%s", save_message(cannot_open, name, *name ? qb_save_error() : "no file name was given").c_str());
    return 0;
  }
  if (!write(qb_save_stream(save))) {
    qb_save_cancel(save);
    message_dialog("%s", save_message(cannot_write, name, nullptr).c_str());
    return 0;
  }
  if (!qb_save_commit(save)) {
    message_dialog("%s", save_message(cannot_write, name, qb_save_error()).c_str());
    return 0;
  }
  return 1;
}
