// quib-reader: reads one file with a third-party library (the general import
// library, lib3ds or DevIL) on behalf of the program and answers with our
// own stream of what it read (fileio/reader_protocol.h). Whatever the
// library does with a bad file, only this process suffers: it limits its
// own memory and processor time, and dies with the program.
#include <IL/il.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <lib3ds/file.h>
#include <link.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <assimp/DefaultLogger.hpp>
#include <assimp/Importer.hpp>
#include <assimp/ProgressHandler.hpp>
#include <assimp/config.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "fileio/images/image_stream.h"
#include "fileio/isolation/reader_protocol.h"
#include "fileio/assimp/scene_stream.h"
#include "fileio/assimp/vertex_join.h"
#include "fileio/studio3ds/studio_stream.h"

#if defined(__SANITIZE_ADDRESS__)
#define READER_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define READER_UNDER_ASAN 1
#endif
#endif

namespace {

// The post-processing the glue relies on (joined vertices, generated and
// transformed texture coordinates, instances found), and the library's own
// check of its data structures, so a scene with indices out of range is
// refused with the reason.
const unsigned kAssimpReadFlags = aiProcess_JoinIdenticalVertices | aiProcess_GenUVCoords |
                                  aiProcess_TransformUVCoords | aiProcess_FindInstances |
                                  aiProcess_ValidateDataStructure;

void send(char type, const void *data, size_t size) {
  unsigned char header[kFrameHeader];
  header[0] = (unsigned char)type;
  unsigned long long length = size;
  for (int i = 1; i <= 8; i++, length >>= 8) header[i] = (unsigned char)length;
  auto write_all = [](const void *p, size_t n) {
    const char *c = static_cast<const char *>(p);
    while (n) {
      ssize_t w = write(kReaderChannel, c, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) _exit(kReaderExitUsage);  // the program is gone
      c += w;
      n -= (size_t)w;
    }
  };
  write_all(header, sizeof header);
  if (size) write_all(data, size);
}

[[noreturn]] void refuse(const std::string &reason) {
  send(kFrameError, reason.data(), reason.size());
  _exit(kReaderExitRefused);
}

// Leaves the stream in the shared file the program gave, when it gave one;
// false when there is none or it cannot take the stream.
bool leave_in_shared_file(const std::string &stream) {
  struct stat st;
  if (fstat(kReaderResultFile, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (ftruncate(kReaderResultFile, (off_t)stream.size()) != 0) return false;
  const char *p = stream.data();
  size_t left = stream.size();
  off_t at = 0;
  while (left) {
    ssize_t w = pwrite(kReaderResultFile, p, left, at);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w, at += w, left -= (size_t)w;
  }
  return true;
}

[[noreturn]] void answer(const std::string &stream) {
  if (leave_in_shared_file(stream)) {
    unsigned char length[8];
    unsigned long long n = stream.size();
    for (int i = 0; i < 8; i++, n >>= 8) length[i] = (unsigned char)n;
    send(kFrameShared, length, sizeof length);
  } else {
    send(kFrameResult, stream.data(), stream.size());
  }
  _exit(0);
}

// The scene written straight into the shared file the program gave (one
// copy, no stream gathered here first), else sent through the pipe. The
// file's pages are made in one call, and its mapping is gone before the
// answer is announced: the program seals the file against writes, which it
// can only do once nothing maps it writable.
[[noreturn]] void answer_scene(const aiScene *scene) {
  struct stat st;
  const size_t size = import_scene_stream_size(scene);
  if (size > 0 && fstat(kReaderResultFile, &st) == 0 && S_ISREG(st.st_mode) &&
      ftruncate(kReaderResultFile, (off_t)size) == 0) {
    void *block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, kReaderResultFile, 0);
    if (block != MAP_FAILED) {
      const bool written = encode_import_scene_into(scene, static_cast<unsigned char *>(block), size);
      munmap(block, size);
      if (written) {
        unsigned char length[8];
        unsigned long long n = size;
        for (int i = 0; i < 8; i++, n >>= 8) length[i] = (unsigned char)n;
        send(kFrameShared, length, sizeof length);
        _exit(0);
      }
    }
  }
  answer(encode_import_scene(scene));
}

[[noreturn]] void out_of_memory() { _exit(kReaderExitMemory); }

double seconds_now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// Progress of the import library's reading and post-processing, at most
// every 50 ms (each frame wakes the program; the bar shows only after a
// quarter of a second, and a small file is read long before).
class Progress : public Assimp::ProgressHandler {
 public:
  bool Update(float percentage) override {
    int p = percentage < 0 ? -1 : (int)(percentage * 100.0f);
    if (p >= 0 && p <= 100 && p != last) {
      const double now = seconds_now();
      if (now - last_sent < 0.05) return true;
      last = p;
      last_sent = now;
      unsigned char b = (unsigned char)p;
      send(kFrameProgress, &b, 1);
    }
    return true;
  }

 private:
  int last = -1;
  double last_sent = seconds_now();
};

// While a reader started ahead of need waits for its job: the code of the
// libraries is mapped in (each page would otherwise fault in on first use
// while the file is read) and the heap is grown and touched once, kept for
// the read.
void warm_up() {
  dl_iterate_phdr(
      [](dl_phdr_info *info, size_t, void *) {
        for (int i = 0; i < info->dlpi_phnum; i++) {
          const ElfW(Phdr) &ph = info->dlpi_phdr[i];
          if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X)) continue;
          const long page = sysconf(_SC_PAGESIZE);
          uintptr_t begin = (info->dlpi_addr + ph.p_vaddr) & ~(uintptr_t)(page - 1);
          uintptr_t end = info->dlpi_addr + ph.p_vaddr + ph.p_memsz;
          madvise((void *)begin, end - begin, MADV_POPULATE_READ);
        }
        return 0;
      },
      nullptr);
  const size_t heap = 8 << 20;
  mallopt(M_TRIM_THRESHOLD, (int)(2 * heap));
  mallopt(M_MMAP_THRESHOLD, (int)heap);
  if (char *p = (char *)malloc(heap - 4096)) {
    memset(p, 0, heap - 4096);
    free(p);
  }
}

// An importer made while a reader started ahead of need waited for its job.
Assimp::Importer *warm_importer = nullptr;

// The importer's first read pays for setting up what every read then uses
// (the reading and post-processing machinery, their tables and heap): a
// reader that waits for its job reads one triangle first, from memory.
void warm_importer_up() {
  static const char header[] =
      "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
      "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n";
  const float corners[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  const unsigned char three = 3;
  const int32_t face[3] = {0, 1, 2};
  std::string file(header);
  file.append(reinterpret_cast<const char *>(corners), sizeof corners);
  file.append(reinterpret_cast<const char *>(&three), 1);
  file.append(reinterpret_cast<const char *>(face), sizeof face);
  warm_importer->ReadFileFromMemory(file.data(), file.size(), kAssimpReadFlags & ~aiProcess_JoinIdenticalVertices,
                                    "ply");
  warm_importer->FreeScene();
}

[[noreturn]] void read_scene(const char *file_name, bool debug) {
  Assimp::Importer &importer = warm_importer ? *warm_importer : *new Assimp::Importer();
  if (debug) Assimp::DefaultLogger::create(nullptr, Assimp::Logger::VERBOSE, aiDefaultLogStream_STDOUT);
  importer.SetProgressHandler(new Progress);
  // The file's own node tree, without the library's helper nodes for
  // pivots.
  importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
  // The library's join of identical vertices costs most of a large read;
  // our own pass gives the same meshes where it can be sure of them, and
  // the library's step runs where it cannot.
  const aiScene *scene = importer.ReadFile(file_name, kAssimpReadFlags & ~aiProcess_JoinIdenticalVertices);
  if (!scene || !scene->mRootNode) refuse(importer.GetErrorString());
  if (!join_identical_vertices(const_cast<aiScene *>(scene))) {
    scene = importer.ApplyPostProcessing(aiProcess_JoinIdenticalVertices);
    if (!scene || !scene->mRootNode) refuse(importer.GetErrorString());
  }
  answer_scene(scene);
}

// A 3DS file begins with its main chunk: the id 0x4D4D and the length of
// the whole file. lib3ds reads a file cut short as far as it goes and calls
// it whole, so the user would get part of the model without a word: such a
// file is refused, naming both sizes.
std::string cut_short_3ds(const char *file_name) {
  FILE *f = std::fopen(file_name, "rb");
  if (!f) return "";
  unsigned char head[6];
  const bool read = std::fread(head, 1, sizeof head, f) == sizeof head;
  std::fclose(f);
  struct stat st;
  if (!read || head[0] != 0x4D || head[1] != 0x4D || stat(file_name, &st) != 0) return "";
  const unsigned long length =
      head[2] | (unsigned long)head[3] << 8 | (unsigned long)head[4] << 16 | (unsigned long)head[5] << 24;
  if (length <= (unsigned long)st.st_size) return "";
  return "the file is cut short: it should hold " + std::to_string(length) + " bytes and holds " +
         std::to_string((long long)st.st_size);
}

[[noreturn]] void read_3ds(const char *file_name) {
  const std::string cut = cut_short_3ds(file_name);
  if (!cut.empty()) refuse(cut.c_str());
  Lib3dsFile *file = lib3ds_file_load(file_name);
  if (!file) refuse("lib3ds could not read the file");
  prepare_3ds_file(file);
  answer(encode_3ds_file(file));
}

[[noreturn]] void read_image(const char *file_name) {
  ilInit();
  if (ilGetError() != IL_NO_ERROR) refuse("FAILED TO INIT DevIL");
  // Rows bottom row first; palette images arrive as true colour.
  ilOriginFunc(IL_ORIGIN_LOWER_LEFT);
  ilEnable(IL_ORIGIN_SET);
  ilEnable(IL_CONV_PAL);
  while (ilGetError() != IL_NO_ERROR) {
  }
  ILuint name = 0;
  ilGenImages(1, &name);
  ilBindImage(name);
  if (!ilLoadImage(file_name) || ilGetError() != IL_NO_ERROR) refuse("DevIL could not read the image");
  int width = ilGetInteger(IL_IMAGE_WIDTH), height = ilGetInteger(IL_IMAGE_HEIGHT);
  int format = ilGetInteger(IL_IMAGE_FORMAT);
  // RGBA and BGRA keep their alpha (as RGBA); everything else becomes RGB.
  int depth = format == IL_RGBA || format == IL_BGRA ? 4 : 3;
  ILenum want = depth == 4 ? IL_RGBA : IL_RGB;
  if (width <= 0 || height <= 0 || !ilConvertImage(want, IL_UNSIGNED_BYTE)) refuse("DevIL could not convert the image");
  std::string pixels((size_t)width * (size_t)height * (size_t)depth, '\0');
  ilCopyPixels(0, 0, 0, (ILuint)width, (ILuint)height, 1, want, IL_UNSIGNED_BYTE, &pixels[0]);
  answer(encode_image(width, height, depth, reinterpret_cast<const unsigned char *>(pixels.data())));
}

// The job of a reader started ahead of need: NUL-ended fields on standard
// input until it closes (the folder, then the command line's words after
// the program); standard input is then /dev/null as for any reader. False
// when the fields are not there.
bool wait_for_job(std::vector<std::string> *fields) {
  std::string message;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(0, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    message.append(buffer, (size_t)n);
    if (message.size() > (1u << 20)) return false;
  }
  int null = open("/dev/null", O_RDONLY);
  if (null >= 0 && null != 0) {
    dup2(null, 0);
    close(null);
  }
  if (message.empty() || message.back() != '\0') return false;
  for (size_t at = 0; at < message.size();) {
    size_t end = message.find('\0', at);
    fields->push_back(message.substr(at, end - at));
    at = end + 1;
  }
  return fields->size() >= 5 && chdir((*fields)[0].c_str()) == 0;
}

}  // namespace

int main(int argc, char **argv) {
  // Ends with the program that started it.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // A reader started ahead of need takes its command line from its job.
  std::vector<std::string> fields;
  std::vector<char *> job_argv;
  if (argc == 2 && std::strcmp(argv[1], READER_WAIT_FOR_JOB) == 0) {
    // The library's importers are set up before the job comes.
    warm_importer = new Assimp::Importer();
    warm_up();
    warm_importer_up();
    if (!wait_for_job(&fields)) return kReaderExitUsage;
    // Says that it took the job (a reader that dies before is replaced).
    unsigned char none = 0;
    send(kFrameProgress, &none, 1);
    job_argv.push_back(argv[0]);
    for (size_t i = 1; i < fields.size(); i++) job_argv.push_back(&fields[i][0]);
    job_argv.push_back(nullptr);
    argc = (int)job_argv.size() - 1;
    argv = job_argv.data();
  }
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s scene|3ds|image <file> <memory MB> <seconds> [debug]\n", argv[0]);
    return kReaderExitUsage;
  }
  // The program never gives a reader a descriptor it should not have; a
  // write to a closed channel ends the reader quietly.
  std::signal(SIGPIPE, SIG_DFL);
  long megabytes = std::strtol(argv[3], nullptr, 10), seconds = std::strtol(argv[4], nullptr, 10);
  std::set_new_handler(out_of_memory);
#ifndef READER_UNDER_ASAN
  // (The address sanitizer reserves far more address space than it uses;
  // under it the program's watch on resident memory is the limit.)
  if (megabytes > 0) {
    rlim_t bytes = (rlim_t)megabytes << 20;
    rlimit limit{bytes, bytes};
    setrlimit(RLIMIT_AS, &limit);
  }
#endif
  if (seconds > 0) {
    // A backstop should the program stop watching: processor time.
    rlimit cpu{(rlim_t)seconds * 2 + 10, (rlim_t)seconds * 2 + 20};
    setrlimit(RLIMIT_CPU, &cpu);
  }
  const std::string job = argv[1];
  const char *file_name = argv[2];
  bool debug = argc > 5 && std::strcmp(argv[5], "debug") == 0;
  if (job == READER_JOB_SCENE) read_scene(file_name, debug);
  if (job == READER_JOB_3DS) read_3ds(file_name);
  if (job == READER_JOB_IMAGE) read_image(file_name);
  std::fprintf(stderr, "%s: unknown job %s\n", argv[0], argv[1]);
  return kReaderExitUsage;
}
