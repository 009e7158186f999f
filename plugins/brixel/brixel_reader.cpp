#include "brixel_reader.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "brixel_colours.h"
#include "quib.h"

namespace fs = std::filesystem;

void BrixelHooks::message(const std::string &text) { message_dialog("%s", text.c_str()); }

namespace {

// References nested deeper than this are refused (a model that reaches it
// references itself through files the open-file check cannot see).
const int kMaxDepth = 64;
// Objects of this many vertices and more find shared corners by key.
const int kKeyedVertices = 500;

struct Transform {
  double r[9];  // rows (a b c) (d e f) (g h i)
  double t[3];
  Point3 apply(const double p[3]) const {
    return Point3{(float)(r[0] * p[0] + r[1] * p[1] + r[2] * p[2] + t[0]),
                  (float)(r[3] * p[0] + r[4] * p[1] + r[5] * p[2] + t[1]),
                  (float)(r[6] * p[0] + r[7] * p[1] + r[8] * p[2] + t[2])};
  }
  // This transform applied after `ref`.
  Transform after(const Transform &ref) const {
    Transform out;
    for (int i = 0; i < 3; i++) {
      for (int j = 0; j < 3; j++)
        out.r[3 * i + j] = r[3 * i] * ref.r[j] + r[3 * i + 1] * ref.r[3 + j] + r[3 * i + 2] * ref.r[6 + j];
      out.t[i] = r[3 * i] * ref.t[0] + r[3 * i + 1] * ref.t[1] + r[3 * i + 2] * ref.t[2] + t[i];
    }
    return out;
  }
};

const Transform kIdentity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}};

// Brick units to model coordinates.
Point3 to_model(Point3 p) { return Point3{0.04f * p.x, -0.04f * p.y, -0.04f * p.z}; }

// The "%f,%f,%f" text of a point as numbers: each coordinate rounded to six
// decimal places the way printf rounds, with the sign of a rounded zero.
struct PointKey {
  long long v[3];
  unsigned char negative_zero;
  bool operator==(const PointKey &o) const {
    return v[0] == o.v[0] && v[1] == o.v[1] && v[2] == o.v[2] && negative_zero == o.negative_zero;
  }
};
struct PointKeyHash {
  static unsigned long long mix(unsigned long long x) {
    x ^= x >> 30, x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27, x *= 0x94D049BB133111EBull;
    return x ^ (x >> 31);
  }
  size_t operator()(const PointKey &k) const {
    return (size_t)mix(mix(mix((unsigned long long)k.v[0]) ^ (unsigned long long)k.v[1]) ^ (unsigned long long)k.v[2]) ^
           k.negative_zero;
  }
};
PointKey key_of(const Point3 &p) {
  PointKey k{};
  const float c[3] = {p.x, p.y, p.z};
  for (int i = 0; i < 3; i++) {
    // A float times 10^6 is exact in a double; nearbyint rounds half to
    // even as printf does.
    double scaled = std::nearbyint((double)c[i] * 1e6);
    k.v[i] = (long long)scaled;
    if (k.v[i] == 0 && std::signbit(c[i])) k.negative_zero |= 1 << i;
  }
  return k;
}

// One object the reading made, with what it holds until the end.
struct Made {
  QBObject *object = nullptr;
  int vertex_count = 0;
  std::unordered_map<PointKey, Vertex *, PointKeyHash> keyed;
  std::vector<Surface *> polygons, lines;
};

// A file being read: its bytes and the reading position.
struct OpenFile {
  std::string text;
  size_t at = 0;
};

// Files given as texts, by path (the sections of a multi-part text).
using MemoryFiles = std::unordered_map<std::string, std::string>;

std::string base_name(const std::string &path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
std::string without_extension(const std::string &name) {
  size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}
std::string folder_of(const std::string &path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

bool is_file(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The path with each part that does not exist as written replaced by an
// entry of its folder that matches without regard to case; "" when some
// part matches nothing.
std::string find_ignoring_case(const std::string &path) {
  if (is_file(path)) return path;
  std::string done = path[0] == '/' ? "/" : "";
  size_t at = path[0] == '/' ? 1 : 0;
  while (at <= path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(at, end - at);
    at = end + 1;
    if (part.empty()) continue;
    std::string tried = done + part;
    struct stat st;
    if (stat(tried.c_str(), &st) != 0) {
      DIR *d = opendir(done.empty() ? "." : done.c_str());
      if (!d) return "";
      std::string found;
      while (dirent *e = readdir(d)) {
        if (strcasecmp(e->d_name, part.c_str()) == 0) {
          found = e->d_name;
          break;
        }
      }
      closedir(d);
      if (found.empty()) return "";
      tried = done + found;
    }
    done = tried + (at <= path.size() ? "/" : "");
  }
  return is_file(done) ? done : "";
}

// The next line of a file read into memory, without its line end; false
// at the end.
bool next_line(OpenFile &f, std::string &line) {
  if (f.at >= f.text.size()) return false;
  size_t end = f.text.find('\n', f.at);
  if (end == std::string::npos) end = f.text.size();
  line.assign(f.text, f.at, end - f.at);
  f.at = end + 1;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return true;
}

// A whole file's bytes; false when it cannot be opened or read.
bool read_whole(const std::string &path, std::string *text) {
  FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  text->clear();
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// Reads one line of any length; false at the end of the file.
bool read_line(FILE *f, std::string &line) {
  line.clear();
  char buf[1024];
  while (std::fgets(buf, sizeof buf, f)) {
    line += buf;
    if (!line.empty() && line.back() == '\n') break;
  }
  if (line.empty()) return false;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return true;
}

// The blank-separated words of a line, as views into it.
std::vector<std::string_view> words_of(const std::string &line) {
  std::vector<std::string_view> out;
  size_t at = 0;
  while (true) {
    at = line.find_first_not_of(" \t", at);
    if (at == std::string::npos) break;
    size_t end = line.find_first_of(" \t", at);
    out.push_back(std::string_view(line).substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end;
  }
  return out;
}

// Numbers of the fields from `first` on, as many as parse (stops at the
// first field that is not a number).
// (Each word ends at a blank or at the line's end, where strtod stops too.)
int numbers_of(const std::vector<std::string_view> &w, size_t first, double *out, int max) {
  int n = 0;
  for (size_t i = first; i < w.size() && n < max; i++, n++) {
    char *end;
    out[n] = std::strtod(w[i].data(), &end);
    if (end != w[i].data() + w[i].size()) break;
  }
  return n;
}

bool same_ignoring_case(std::string_view word, const char *text) {
  return word.size() == std::strlen(text) && strncasecmp(word.data(), text, word.size()) == 0;
}

// A colour field as a code; values no code has become -2 (out of range).
int code_of(double value) {
  return value >= 0 && value < LDR_COLOUR_COUNT && value == std::floor(value) ? (int)value : -2;
}

// The line type, -1 for lines that are not brick-model lines.
int line_type(const std::string &line) {
  size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || !std::isdigit((unsigned char)line[at])) return -1;
  if (at + 1 < line.size() && line[at + 1] != ' ' && line[at + 1] != '\t') return -1;
  return line[at] - '0';
}

class Reader {
 public:
  Reader(const BrixelOptions &o, const BrixelPaths &p, BrixelHooks &h, const MemoryFiles *m = nullptr)
      : opt(o), paths(p), hooks(h), memory(m) {}

  QBObject *read(const std::string &file_name, const std::string &display_name) {
    QBObject *world = new_object(OBJECT_TYPE_WORLD);
    if (!world) return nullptr;
    top_file = file_name;
    found_files.clear();
    QBObject *parent = world;
    if (opt.on(1)) {
      QBObject *group = (QBObject *)qb_new_group();
      qb_object_set_name(group, without_extension(base_name(display_name)).c_str());
      group->crease_angle = 45;
      Point3 origin{0, 0, 0};
      qb_object_set_centre(group, &origin);
      object_add_child(world, group);
      parent = group;
    }
    read_file(file_name, parent, nullptr, kIdentity, true);
    hooks.progress(100);
    hooks.status("Surfaces to Objects ...");
    finish();
    hooks.status("Calculating normals ...");
    object_calc_normals_force(world);
    return world;
  }

  // Every distinct path that was opened, in order of first opening.
  std::vector<std::string> opened;

 private:
  const BrixelOptions &opt;
  const BrixelPaths &paths;
  BrixelHooks &hooks;
  const MemoryFiles *memory;  // files given as texts, looked for before the disk
  std::string top_file;
  int depth = 0;
  long line_count = 0;
  bool stop = false;
  std::vector<OpenFile> stack;
  std::vector<std::string> open_paths;  // canonical paths of the files being read
  std::vector<Made *> made;
  // find_file's answers by the name as written: a part is referenced many
  // times, and each miss of a try reads a whole folder.
  std::unordered_map<std::string, std::string> found_files;

  std::string find_file(const std::string &raw) {
    auto known = found_files.find(raw);
    if (known != found_files.end()) return known->second;
    return found_files[raw] = search_file(raw);
  }

  // The canonical form of each path found, made once: the check against
  // the files being read needs it for every reference.
  std::unordered_map<std::string, std::string> canonical_paths;

  const std::string &canonical_of(const std::string &path) {
    auto known = canonical_paths.find(path);
    if (known != canonical_paths.end()) return known->second;
    std::error_code ec;
    std::string canonical = fs::weakly_canonical(path, ec).string();
    return canonical_paths[path] = ec ? path : canonical;
  }

  std::string search_file(const std::string &raw) const {
    std::string name = raw;
    for (char &c : name)
      if (c == '\\') c = '/';
    std::vector<std::string> tries = {name};
    if (name.empty() || name[0] != '/') {
      tries.push_back(folder_of(top_file) + name);
      if (!paths.library.empty()) {
        for (const char *sub : {"PARTS", "P", "MODELS"}) tries.push_back(paths.library + "/" + sub + "/" + name);
      }
    }
    for (const std::string &t : tries) {
      if (t.empty()) continue;
      if (memory) {
        if (memory->count(t)) return t;
        for (const auto &file : *memory)
          if (strcasecmp(file.first.c_str(), t.c_str()) == 0) return file.first;
      }
      std::string found = find_ignoring_case(t);
      if (!found.empty()) return found;
    }
    return "";
  }

  // Reads a file into `fill` (null at the top: a new object under `target`).
  void read_file(const std::string &name, QBObject *target, Made *fill, const Transform &tf, bool top) {
    if (top) depth = 0, line_count = 0;
    std::string path = find_file(name);
    const bool in_memory = memory && memory->count(path);
    OpenFile file;
    if (in_memory) {
      file.text = memory->at(path);
    } else if (path.empty() || !read_whole(path, &file.text)) {
      hooks.message("Can't open file '" + name + "' for reading");
      return;
    }
    const std::string canonical = in_memory ? path : canonical_of(path);
    for (const std::string &p : open_paths) {
      if (p == canonical) {
        hooks.message("Brixel: '" + name + "' refers to itself; the reference is left out");
        return;
      }
    }
    if (depth >= kMaxDepth) {
      hooks.message("Brixel: references nested too deep at '" + name + "'; the reference is left out");
      return;
    }
    bool seen = false;
    for (const std::string &p : opened) seen = seen || p == path;
    if (!seen) opened.push_back(path);

    depth++;
    if (depth == 1 || (depth == 2 && opt.on(2))) {
      QBObject *o = qb_new_object();
      qb_object_set_name(o, without_extension(base_name(name)).c_str());
      o->crease_angle = 45;
      const double origin[3] = {0, 0, 0};
      Point3 loc = to_model(tf.apply(origin));
      qb_object_set_centre(o, &loc);
      QBObject *parent = depth == 1 ? target : target->parent;
      object_add_child(parent ? parent : target, o);
      fill = new Made();
      fill->object = o;
      made.push_back(fill);
      target = o;
    }

    stack.push_back(std::move(file));
    const size_t at = stack.size() - 1;
    open_paths.push_back(canonical);

    std::string line, skip_buffer;
    bool skipping = false;
    // By index: the files it references are read on top of the stack.
    while (!stop && next_line(stack[at], line)) {
      line_count++;
      if (top && line_count == 1) status_line();
      if (line_count % 1000 == 0) {
        status_line();
        show_progress();
        if (hooks.cancelled()) stop = true;
      }
      if (skipping) {
        std::vector<std::string_view> w = words_of(line);
        if (line_type(line) == 0 && w.size() >= 4 && same_ignoring_case(w[1], "BUFEXCHG") &&
            w[2].substr(0, 30) == skip_buffer && same_ignoring_case(w[3], "RETRIEVE"))
          skipping = false;
        continue;
      }
      parse_line(line, target, fill, tf, &skipping, &skip_buffer);
    }

    stack.pop_back();
    open_paths.pop_back();
    depth--;
  }

  void status_line() {
    char text[64];
    std::snprintf(text, sizeof text, "Reading Brixel line %ld ...", line_count);
    hooks.status(text);
  }

  static int percent_read(const OpenFile &f) {
    const size_t at = std::min(f.at, f.text.size());
    return (int)(at * 100.0 / (f.text.empty() ? 1 : f.text.size()));
  }

  void show_progress() {
    hooks.progress(percent_read(stack.front()));
    std::string label = "Loading";
    for (size_t i = 0; i < stack.size() && i < 20; i++) {
      char part[16];
      std::snprintf(part, sizeof part, "%s%3d", i == 0 ? " : " : " - ", percent_read(stack[i]));
      label += part;
    }
    hooks.abort_label(label);
  }

  void parse_line(const std::string &line, QBObject *target, Made *fill, const Transform &tf, bool *skipping,
                  std::string *skip_buffer) {
    int type = line_type(line);
    if (type < 0 || type > 5) return;
    std::vector<std::string_view> w = words_of(line);
    double n[13];
    switch (type) {
      case 0:
        if (w.size() >= 4 && same_ignoring_case(w[1], "BUFEXCHG") && same_ignoring_case(w[3], "STORE")) {
          *skipping = true;
          *skip_buffer = std::string(w[2].substr(0, 30));
        }
        return;
      case 1: {
        if (w.size() < 15 || numbers_of(w, 1, n, 13) < 13) return;
        std::string name(w[14]);
        std::string base = base_name(name);
        if (strncasecmp(base.c_str(), "stud", 4) == 0) {
          if (opt.on(10)) return;
          if (opt.on(11)) name[name.size() - base.size() + 3] = '2';
        }
        Transform ref;
        ref.t[0] = n[1], ref.t[1] = n[2], ref.t[2] = n[3];
        for (int i = 0; i < 9; i++) ref.r[i] = n[4 + i];
        int previous = ldr_colour_material(code_of(n[0]), 1);
        read_file(name, target, fill, tf.after(ref), false);
        ldr_colour_material(previous, 1);
        return;
      }
      case 2:
      case 5: {
        if (w.size() < 8 || numbers_of(w, 1, n, 7) < 7) return;
        int material = ldr_colour_material(code_of(n[0]), 0);
        if (type == 5 || opt.on(5) || !fill) return;
        Point3 p[2] = {to_model(tf.apply(n + 1)), to_model(tf.apply(n + 4))};
        Surface *s = make_surface(fill, p, 2, material);
        surface_set_type(s, SURFACE_LINE);
        surface_set_twosided(s, 0);
        surface_set_shading(s, 0);
        fill->lines.push_back(s);
        return;
      }
      case 3:
      case 4: {
        int fields = type == 3 ? 10 : 13;
        if ((int)w.size() < fields + 1 || numbers_of(w, 1, n, fields) < fields) return;
        int material = ldr_colour_material(code_of(n[0]), 0);
        if (opt.on(15) || !fill) return;
        int corners = type;
        Point3 p[4];
        for (int i = 0; i < corners; i++) p[i] = to_model(tf.apply(n + 1 + 3 * i));
        if (corners == 4 && !quad_is_convex_order(p)) {
          std::swap(p[0], p[3]);
          if (!quad_is_convex_order(p)) std::swap(p[2], p[3]);
        }
        Surface *s = make_surface(fill, p, corners, material);
        surface_set_shading(s, 1);
        if (opt.on(16)) {
          surface_set_twosided(s, 0);
          fill->polygons.push_back(s);
          Point3 r[4];
          for (int i = 0; i < corners; i++) r[i] = p[corners - 1 - i];
          Surface *back = make_surface(fill, r, corners, material);
          surface_set_shading(back, 1);
          surface_set_twosided(back, 0);
          fill->polygons.push_back(back);
        } else {
          surface_set_twosided(s, 1);
          fill->polygons.push_back(s);
        }
        return;
      }
    }
  }

  // Each pair of consecutive corner normals within 90 degrees of each other.
  static bool quad_is_convex_order(const Point3 *p) {
    Point3 normal[4];
    for (int j = 0; j < 4; j++) {
      const Point3 &prev = p[(j + 3) % 4], &at = p[j], &next = p[(j + 1) % 4];
      Point3 a{prev.x - at.x, prev.y - at.y, prev.z - at.z}, b{next.x - at.x, next.y - at.y, next.z - at.z};
      Point3 c{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
      float len = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
      normal[j] = len > 0 ? Point3{c.x / len, c.y / len, c.z / len} : c;
    }
    for (int i = 0; i < 4; i++) {
      const Point3 &a = normal[(i + 1) % 4], &b = normal[(i + 2) % 4];
      if (a.x * b.x + a.y * b.y + a.z * b.z < 0) return false;
    }
    return true;
  }

  Vertex *vertex_for(Made *m, const Point3 &point) {
    Point3 p = point;
    if (m->vertex_count < kKeyedVertices) {
      int created = 0;
      Vertex *v = object_add_new_vertex_reuse_status(m->object, &p, &created);
      if (created && ++m->vertex_count == kKeyedVertices) {
        // From here on shared corners are found by key: every vertex so far goes into the table.
        for (listitem *l = m->object->geom.vertexlist; l; l = l->next) {
          Vertex *each = (Vertex *)l->data;
          m->keyed.emplace(key_of(*each), each);
        }
      }
      return v;
    }
    PointKey k = key_of(p);
    auto found = m->keyed.find(k);
    if (found != m->keyed.end()) return found->second;
    Vertex *v = object_add_new_vertex_head(m->object, &p);
    m->keyed.emplace(k, v);
    m->vertex_count++;
    return v;
  }

  Surface *make_surface(Made *m, const Point3 *p, int count, int material) {
    Surface *s = new_surface();
    for (int i = 0; i < count; i++) surface_add_vertex(s, vertex_for(m, p[i]), 0, 0);
    surface_set_col(s, material);
    return s;
  }

  // Each object lists its lines first, then its polygons, each in file
  // order; objects left without surfaces go.
  void finish() {
    for (Made *m : made) {
      listitem *tail = nullptr;
      for (Surface *s : m->lines) tail = object_add_surface_fast(m->object, s, tail);
      for (Surface *s : m->polygons) tail = object_add_surface_fast(m->object, s, tail);
      // Without clean-up: the emptied parent (the world itself) must stay.
      if (m->object->geom.numsurface == 0) object_delete_nocleanup(m->object);
      delete m;
    }
    made.clear();
  }
};

bool ends_with_ignoring_case(const std::string &s, const char *suffix) {
  size_t n = std::strlen(suffix);
  return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

// The complete multi-part copy: every file read, each as one section.
void write_complete_copy(const std::string &file_name, const std::vector<std::string> &opened, BrixelHooks &hooks) {
  std::string target = folder_of(file_name) + without_extension(base_name(file_name)) + "-complete.mpd";
  qb_save_t *save = qb_save_open(target.c_str());
  if (!save) {
    hooks.message("Can't open file '" + target + "' for writing\n" + qb_save_error());
    return;
  }
  FILE *out = qb_save_stream(save);
  std::string line;
  for (const std::string &path : opened) {
    FILE *in = std::fopen(path.c_str(), "rb");
    if (!in) continue;
    std::fprintf(out, "0 FILE %s\n", base_name(path).c_str());
    while (read_line(in, line)) std::fprintf(out, "%s\n", line.c_str());
    std::fclose(in);
    std::fputs("\n0\n", out);
  }
  if (std::fflush(out) != 0 || std::ferror(out)) {
    qb_save_cancel(save);
    hooks.message("Can't write file '" + target + "'");
    return;
  }
  if (!qb_save_commit(save)) hooks.message("Can't write file '" + target + "'\n" + qb_save_error());
}

}  // namespace

std::string brixel_make_mpd_folder(const std::string &wanted) {
  std::error_code ec;
  fs::remove_all(wanted, ec);
  if (fs::create_directories(wanted, ec) || fs::is_directory(wanted)) return wanted;
  std::string pattern = (fs::temp_directory_path(ec) / "brixel_mpd_XXXXXX").string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back(0);
  if (!mkdtemp(buf.data())) return "";
  std::printf("Brixel: cannot make the folder '%s'; multi-part sections go to '%s'\n", wanted.c_str(), buf.data());
  return buf.data();
}

namespace {

// Walks the sections of a multi-part text: `open(name)` at each "0 FILE"
// line with a usable name (false: the section's lines are dropped),
// `line(text)` for each line of an open section. A "0 NOFILE" line ends the
// section; a name that is empty, "." or ".." is refused with a message.
template <typename Open, typename Line>
void walk_sections(const std::string &text, const char *file_name, BrixelHooks &hooks, Open open, Line line_of) {
  OpenFile in{text, 0};
  std::string line;
  bool open_section = false;
  int number = 0;
  while (next_line(in, line)) {
    number++;
    std::vector<std::string_view> w = words_of(line);
    bool meta = line_type(line) == 0 && w.size() >= 2;
    if (meta && (same_ignoring_case(w[1], "FILE") || same_ignoring_case(w[1], "NOFILE"))) {
      open_section = false;
      if (same_ignoring_case(w[1], "NOFILE")) continue;
      std::string name = w.size() >= 3 ? base_name(std::string(w[2])) : "";
      if (name.empty() || name == "." || name == "..") {
        char where[64];
        std::snprintf(where, sizeof where, "', line %d", number);
        hooks.message("Brixel: a section of '" + std::string(file_name) + where + " has no usable file name");
        continue;
      }
      open_section = open(name);
      continue;
    }
    if (open_section) line_of(line);
  }
}

}  // namespace

std::string brixel_split_mpd(const char *file_name, const std::string &folder, BrixelHooks &hooks) {
  std::string text;
  if (!read_whole(file_name, &text)) {
    std::error_code ec;
    fs::remove_all(folder, ec);
    return "";
  }
  std::string first;
  FILE *out = nullptr;
  walk_sections(
      text, file_name, hooks,
      [&](const std::string &name) {
        if (out) std::fclose(out), out = nullptr;
        std::string path = folder + "/" + name;
        out = std::fopen(path.c_str(), "wb");
        if (!out) {
          hooks.message("Can't open file '" + path + "' for writing");
          return false;
        }
        if (first.empty()) first = path;
        return true;
      },
      [&](const std::string &line) { std::fprintf(out, "%s\n", line.c_str()); });
  if (out) std::fclose(out);
  return first;
}

QBObject *brixel_read_text(const char *file_name, const std::string &text, const BrixelOptions &options,
                           const BrixelPaths &paths, BrixelHooks &hooks) {
  hooks.status("Loading Brixel File ...");
  std::string name = file_name ? file_name : "";
  // The text stands for the file of that name; a multi-part text's sections
  // stand for files of the section folder.
  MemoryFiles memory;
  std::string to_read = name;
  if (ends_with_ignoring_case(name, ".mpd")) {
    std::string first, *section = nullptr;
    walk_sections(
        text, name.c_str(), hooks,
        [&](const std::string &section_name) {
          const std::string path = paths.mpd_folder + "/" + section_name;
          section = &memory[path];
          section->clear();
          if (first.empty()) first = path;
          return true;
        },
        [&](const std::string &line) { *section += line + "\n"; });
    if (!first.empty()) to_read = first;
  }
  if (to_read == name) memory[name] = text;
  Reader reader(options, paths, hooks, &memory);
  QBObject *world = reader.read(to_read, name);
  hooks.status("Done.");
  hooks.progress(0);
  return world;
}

QBObject *brixel_read(const char *file_name, const BrixelOptions &options, const BrixelPaths &paths,
                      BrixelHooks &hooks) {
  hooks.status("Loading Brixel File ...");
  std::string name = file_name ? file_name : "";
  std::string to_read = name, folder;
  if (ends_with_ignoring_case(name, ".mpd")) {
    folder = brixel_make_mpd_folder(paths.mpd_folder);
    if (!folder.empty()) {
      std::string first = brixel_split_mpd(file_name, folder, hooks);
      if (!first.empty()) to_read = first;
    }
  }
  Reader reader(options, paths, hooks);
  QBObject *world = reader.read(to_read, name);
  if (world && options.on(21)) write_complete_copy(name, reader.opened, hooks);
  hooks.status("Done.");
  hooks.progress(0);
  if (!folder.empty() && !options.on(20)) {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  return world;
}
