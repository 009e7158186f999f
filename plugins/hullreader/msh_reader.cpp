#include "msh_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "msh_keywords.h"
#include "msh_numbers.h"
#include "quib.h"

namespace {

// A fault of the file; caught once by msh_parse.
struct MshFault {
  std::string text;
  int line;  // 0: the line last read
};

// The text's lines as the C library's fgets reads them into a 1023-byte
// buffer: at most 1022 characters at a time (a longer line comes in
// pieces), each piece counted, trailing CR and LF removed.
class MshLines {
 public:
  MshLines(const char *data, size_t size) : p(data), end(data + size) {}

  const char *next() {
    if (p >= end) throw MshFault{"end of file encountered", 0};
    size_t n = 0;
    while (p < end && n < sizeof buffer - 1) {
      char c = *p++;
      buffer[n++] = c;
      if (c == '\n') break;
    }
    buffer[n] = 0;
    n = std::strlen(buffer);  // a NUL byte ends the line's text
    while (n > 0 && (buffer[n - 1] == '\n' || buffer[n - 1] == '\r')) buffer[--n] = 0;
    line_no++;
    return buffer;
  }

  // Lines up to the next one that begins with the keyword.
  const char *skip_to(MshKeyword keyword) {
    for (;;) {
      const char *line = next();
      if (msh_keyword(line) == keyword) return line;
    }
  }

  // How many of `count` items, each taking at least `min_bytes` of the file
  // (its line end included), can still be in it: what to reserve, so that a
  // count larger than the file allocates nothing and reading it ends at the
  // end of the file.
  size_t room_for(long long count, long long min_bytes) const {
    long long left = (long long)(end - p) + 1;  // the last line needs no line end
    return (size_t)std::max(0LL, std::min(count, left / min_bytes));
  }

  int line() const { return line_no; }
  const char *last() const { return buffer; }

 private:
  const char *p, *end;
  char buffer[1023] = "";
  int line_no = 0;
};

// The text after the keyword.
const char *after_keyword(const char *line) {
  while (*line == ' ' || *line == '\t') line++;
  while (*line && *line != ' ' && *line != '\t') line++;
  return line;
}

void read_count(MshLines &in, MshKeyword keyword, const char *fault, int &count) {
  const char *line = in.skip_to(keyword);
  if (msh_scan_ints(after_keyword(line), &count, 1) != 1 || count < 0) throw MshFault{fault, 0};
}

void read_group(MshLines &in, MshGroup &g, int index) {
  for (;;) {
    const char *line = in.next();
    int number;
    switch (msh_keyword(line)) {
      case MSH_MATERIAL:
        if (msh_scan_ints(after_keyword(line), &number, 1) == 1) {
          g.material = number > 0 ? number - 1 : -1;
          g.material_line = in.line();
        }
        break;
      case MSH_TEXTURE:
        if (msh_scan_ints(after_keyword(line), &number, 1) == 1) {
          g.texture = number > 0 ? number - 1 : -1;
          g.texture_line = in.line();
        }
        break;
      case MSH_TEXWRAP: {
        const char *word = after_keyword(line);
        while (*word == ' ' || *word == '\t') word++;
        g.wrap[0] = word[0];
        g.wrap[1] = word[0] ? word[1] : 0;
        break;
      }
      case MSH_NONORMAL:
        g.nonormal = 1;
        break;
      case MSH_FLAG:
        if (msh_scan_ints(after_keyword(line), &number, 1) == 1) g.flags = number;
        break;
      case MSH_LABEL:
        if (std::strlen(line) > 6) g.label = line + 6;
        break;
      case MSH_GEOM: {
        int counts[2];
        if (msh_scan_ints(after_keyword(line), counts, 2) != 2 || counts[0] < 0 || counts[1] < 0)
          throw MshFault{"invalid GEOM line", 0};
        if (g.label.empty()) {
          const char *semicolon = std::strchr(line, ';');
          if (semicolon && semicolon[1]) {
            const char *text = semicolon + 2;
            g.label.assign(text, std::min<size_t>(std::strlen(text), 256));
          } else {
            g.label = "MSH object " + std::to_string(index);
          }
        }
        // A vertex or triangle line holds at least three numbers.
        g.vertices.reserve(in.room_for(counts[0], 6));
        for (int i = 0; i < counts[0]; i++) {
          float f[8] = {0, 0, 0, 0, 0, 0, 0, 0};
          if (msh_scan_floats(in.next(), f, 8) < 3) throw MshFault{"vertex line with fewer than three numbers", 0};
          g.vertices.push_back(MshVertex{f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]});
        }
        g.triangles.reserve(in.room_for(counts[1], 6));
        for (int i = 0; i < counts[1]; i++) {
          MshTriangle t;
          if (msh_scan_ints(in.next(), t.corner, 3) != 3)
            throw MshFault{"triangle line with fewer than three indices", 0};
          for (int c : t.corner)
            if (c < 0 || c >= counts[0]) throw MshFault{"triangle vertex index outside the group", 0};
          g.triangles.push_back(t);
        }
        return;
      }
      default:
        break;
    }
  }
}

void read_material(MshLines &in, MshMaterial &m) {
  const char *line = in.skip_to(MSH_MATERIAL);
  if (std::strlen(line) > 8) {
    m.name = line + 9;
    m.has_name = true;
  }
  msh_scan_floats(in.next(), m.diffuse, 4);
  msh_scan_floats(in.next(), m.ambient, 4);
  float specular[5] = {m.specular[0], m.specular[1], m.specular[2], m.specular[3], m.power};
  msh_scan_floats(in.next(), specular, 5);
  std::copy(specular, specular + 4, m.specular);
  m.power = specular[4];
  msh_scan_floats(in.next(), m.emissive, 4);
}

void parse(MshLines &in, MshFile &file, std::string &activity) {
  activity = "reading MSH header";
  if (std::strncmp(in.next(), "MSHX1", 5) != 0) throw MshFault{"invalid MSH header", 0};

  activity = "reading number of groups";
  int count;
  read_count(in, MSH_GROUPS, "error reading number of groups", count);
  file.groups.reserve(in.room_for(count, 9));  // each needs a "GEOM 0 0" line
  for (int i = 0; i < count; i++) {
    activity = "reading group " + std::to_string(i + 1);
    file.groups.emplace_back();
    read_group(in, file.groups.back(), i);
  }

  activity = "reading number of materials";
  read_count(in, MSH_MATERIALS, "error reading number of materials", count);
  file.materials.reserve(in.room_for(count, 13));  // a MATERIAL line and four more
  for (int i = 0; i < count; i++) {
    activity = "reading material " + std::to_string(i + 1);
    file.materials.emplace_back();
    read_material(in, file.materials.back());
  }

  activity = "reading number of textures";
  read_count(in, MSH_TEXTURES, "error reading number of textures", count);
  file.textures.reserve(in.room_for(count, 1));
  for (int i = 0; i < count; i++) {
    MshTexture t;
    t.file = in.next();
    std::replace(t.file.begin(), t.file.end(), '\\', '/');
    file.textures.push_back(t);
  }

  // Numbers into the lists, now that their lengths are known. MATERIAL 0
  // and TEXTURE 0 (and the -1 a line-only group is written with) mean none.
  for (size_t i = 0; i < file.groups.size(); i++) {
    const MshGroup &g = file.groups[i];
    activity = "reading group " + std::to_string(i + 1);
    if (g.material >= (int)file.materials.size())
      throw MshFault{"material number beyond the material list", g.material_line};
    if (g.texture >= (int)file.textures.size())
      throw MshFault{"texture number beyond the texture list", g.texture_line};
  }
}

}  // namespace

bool msh_parse(const char *data, size_t size, MshFile &file, MshError &error) {
  MshLines in(data, size);
  try {
    parse(in, file, error.activity);
    return true;
  } catch (const MshFault &fault) {
    error.text = fault.text;
    error.line = fault.line ? fault.line : in.line();
    error.last_line = in.last();
    return false;
  }
}

QBObject *msh_build_world(MshFile &file, const std::string &folder) {
  std::vector<int> palette_index(file.materials.size());
  for (size_t i = 0; i < file.materials.size(); i++) {
    const MshMaterial &m = file.materials[i];
    material_template_t t;
    qb_material_template_init(&t);
    for (int c = 0; c < 3; c++) {
      t.rgb[c] = m.diffuse[c];
      t.ambient[c] = m.ambient[c];
      t.specular[c] = m.specular[c];
      t.emissive[c] = m.emissive[c];
    }
    t.shininess = m.power;
    t.transparency = std::clamp(1.0f - m.diffuse[3], 0.0f, 1.0f);
    palette_index[i] = qb_palette_get_new_material_index(&t);
    if (m.has_name) qb_material_set_name(qb_palette_get_material(palette_index[i]), m.name.c_str());
  }

  for (MshTexture &t : file.textures) {
    std::string path = folder + t.file;
    if (!qb_file_exists(path.c_str()))
      std::printf("Could not find texture \"%s\"\n", path.c_str());
    else
      t.id = add_new_texture_opt(path.c_str(), t.file.c_str());
  }

  QBWorld *world = qb_new_world();
  if (!world) return nullptr;
  listitem *objects = nullptr;
  for (const MshGroup &g : file.groups) {
    if (g.vertices.empty()) continue;
    QBObject *o = qb_new_object();
    qb_object_set_name(o, g.label.empty() ? "msh_geom" : g.label.c_str());
    std::vector<Vertex *> vertices(g.vertices.size());
    for (size_t i = 0; i < g.vertices.size(); i++) {
      const MshVertex &v = g.vertices[i];
      vertices[i] = new_vertex_set(-v.x, v.y, v.z);
      object_add_vertex_head(o, vertices[i]);
    }
    for (const MshTriangle &t : g.triangles) {
      Surface *s = new_surface();
      for (int c = 2; c >= 0; c--) {
        const MshVertex &v = g.vertices[t.corner[c]];
        surface_add_vertex(s, vertices[t.corner[c]], v.u, -v.v);
      }
      surface_set_shading(s, 1);
      surface_set_twosided(s, 0);
      if (g.material >= 0) surface_set_col(s, palette_index[g.material]);
      object_add_surface_head(o, s);
    }
    if (g.texture >= 0 && file.textures[g.texture].id >= 0) object_texture_set(o, file.textures[g.texture].id);
    qb_object_set_crease_angle(o, 180);
    object_calc_normals_force(o);
    list_add_item_head(&objects, o);
  }
  for (listitem *l = objects; l; l = l->next) object_add_child(world, (QBObject *)l->data);
  list_free(&objects);
  return world;
}

namespace {

// A whole file's bytes, read at once (a mapping would end the program if
// another program shortened the file meanwhile).
bool read_whole_file(const char *name, std::string &bytes) {
  int fd = ::open(name, O_RDONLY);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) bytes.reserve((size_t)st.st_size);
  char chunk[1 << 16];
  ssize_t n;
  while ((n = ::read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, (size_t)n);
  ::close(fd);
  return n == 0;
}

}  // namespace

QBObject *msh_read_file(const char *file_name) {
  std::string text;
  if (!read_whole_file(file_name, text)) {
    message_dialog("error opening file \"%s\"", file_name);
    return nullptr;
  }

  // The file's own name may hold '\' on this system; only texture names
  // from inside the file are turned to '/'.
  std::string folder = file_name;
  size_t slash = folder.rfind('/');
  folder = slash == std::string::npos ? "" : folder.substr(0, slash + 1);

  MshFile file;
  MshError error;
  if (!msh_parse(text.data(), text.size(), file, error)) {
    std::printf("MSH error in %s:\n%s at line %d while %s\nLast known dataline was %s\n", file_name,
                error.text.c_str(), error.line, error.activity.c_str(), error.last_line.c_str());
    message_dialog("msh : could not read '%s': %s at line %d while %s", file_name, error.text.c_str(), error.line,
                   error.activity.c_str());
    return nullptr;
  }
  return msh_build_world(file, folder);
}
