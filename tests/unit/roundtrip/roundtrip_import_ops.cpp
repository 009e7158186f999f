// Meshes as users' files bring them, imported in walks with imports: a
// grid with polygons of five and six corners, holes, an edge shared by
// three surfaces, surfaces meeting at one corner only, a vertex passed twice
// by one surface, twin vertices at one place, loose vertices, a second
// object; written as PLY, OFF, VRML 1.0 or our own file and read back by
// the importer of that kind. The steps after it edit what was imported.
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "quib/file_registry.h"
#include "quib/hierarchy.h"
#include "quib/model_file.h"
#include "quib/object.h"
#include "roundtrip_ops.h"

namespace {

int any(std::mt19937 &rng, int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); }

struct Point {
  float x, y, z;
};

// One object of the file: its points (loose ones too), and its faces as
// lists of point numbers.
struct RoughObject {
  std::vector<Point> points;
  std::vector<std::vector<int>> faces;
  int add(float x, float y, float z) {
    points.push_back({x, y, z});
    return (int)points.size() - 1;
  }
};

RoughObject rough_object(std::mt19937 &rng) {
  RoughObject m;
  const int nx = any(rng, 2, 5), ny = any(rng, 2, 5);
  const Point at = {roundtrip::coord(rng), roundtrip::coord(rng), roundtrip::coord(rng)};
  for (int j = 0; j <= ny; j++)
    for (int i = 0; i <= nx; i++) m.add(at.x + i * 0.5f, at.y + (float)any(rng, 0, 2) / 8, at.z + j * 0.5f);
  auto p = [nx](int i, int j) { return j * (nx + 1) + i; };
  for (int j = 0; j < ny; j++)
    for (int i = 0; i < nx; i++) {
      const int a = p(i, j), b = p(i + 1, j), c = p(i + 1, j + 1), d = p(i, j + 1);
      switch (any(rng, 0, 9)) {
        case 0: break;  // a hole
        case 1:         // six corners over two cells, or five where the row ends
          if (i + 1 < nx) {
            m.faces.push_back({a, b, p(i + 2, j), p(i + 2, j + 1), c, d});
            i++;
          } else {
            m.faces.push_back({a, b, c, d, m.add(at.x + i * 0.5f + 0.25f, at.y, at.z + (j + 1) * 0.5f + 0.25f)});
          }
          break;
        case 2:
        case 3:
          m.faces.push_back({a, b, c});
          m.faces.push_back({a, c, d});
          break;
        default: m.faces.push_back({a, b, c, d});
      }
    }
  if (m.faces.empty()) m.faces.push_back({p(0, 0), p(1, 0), p(1, 1), p(0, 1)});
  for (int k = any(rng, 0, 4); k > 0; k--) {
    const int i = any(rng, 0, nx - 1), j = any(rng, 0, ny - 1);
    switch (any(rng, 0, 4)) {
      case 0:  // a fin: a third surface on an edge
        m.faces.push_back({p(i, j), p(i + 1, j), m.add(at.x + i * 0.5f + 0.25f, at.y + 1, at.z + j * 0.5f)});
        break;
      case 1: {  // a triangle meeting the grid at one corner only
        const Point &q = m.points[(size_t)p(i, j)];
        m.faces.push_back({p(i, j), m.add(q.x - 0.25f, q.y - 0.5f, q.z), m.add(q.x - 0.5f, q.y - 0.5f, q.z - 0.25f)});
        break;
      }
      case 2: {  // a twin of a grid point, with a triangle of its own
        const Point q = m.points[(size_t)p(i, j)];
        m.faces.push_back({m.add(q.x, q.y, q.z), p(i + 1, j), p(i + 1, j + 1)});
        break;
      }
      case 3: {  // a surface through one vertex twice (a bow tie)
        const Point &q = m.points[(size_t)p(i, j)];
        const int e = m.add(q.x - 0.5f, q.y + 0.25f, q.z), f = m.add(q.x - 0.5f, q.y + 0.25f, q.z - 0.5f);
        m.faces.push_back({p(i, j), p(i + 1, j), p(i + 1, j + 1), p(i, j), e, f});
        break;
      }
      default:  // a loose vertex
        m.add(roundtrip::coord(rng), roundtrip::coord(rng), roundtrip::coord(rng));
    }
  }
  return m;
}

std::string file_in_temp(const char *suffix) {
  return testing::TempDir() + "/roundtrip_rough_" + std::to_string(getpid()) + suffix;
}

bool write_text(const std::string &name, const std::string &text) {
  FILE *f = std::fopen(name.c_str(), "w");
  if (!f) return false;
  const bool written = std::fputs(text.c_str(), f) >= 0;
  return std::fclose(f) == 0 && written;
}

std::string number(float x) {
  char s[32];
  std::snprintf(s, sizeof s, "%.9g", x);
  return s;
}

std::string point_text(const Point &q) { return number(q.x) + " " + number(q.y) + " " + number(q.z); }

// Texture coordinates from the position, so that each corner has its own.
float u_of(const Point &q) { return q.x / 4; }
float v_of(const Point &q) { return q.z / 4; }

std::string ply_text(const RoughObject &m) {
  std::string t = "ply\nformat ascii 1.0\nelement vertex " + std::to_string(m.points.size()) +
                  "\nproperty float x\nproperty float y\nproperty float z\nproperty float u\nproperty float v\n"
                  "element face " +
                  std::to_string(m.faces.size()) + "\nproperty list uchar int vertex_indices\nend_header\n";
  for (const Point &q : m.points) t += point_text(q) + " " + number(u_of(q)) + " " + number(v_of(q)) + "\n";
  for (const std::vector<int> &f : m.faces) {
    t += std::to_string(f.size());
    for (int c : f) t += " " + std::to_string(c);
    t += "\n";
  }
  return t;
}

std::string off_text(const RoughObject &m) {
  std::string t = "OFF\n" + std::to_string(m.points.size()) + " " + std::to_string(m.faces.size()) + " 0\n";
  for (const Point &q : m.points) t += point_text(q) + "\n";
  for (const std::vector<int> &f : m.faces) {
    t += std::to_string(f.size());
    for (int c : f) t += " " + std::to_string(c);
    t += "\n";
  }
  return t;
}

std::string vrml_text(const std::vector<RoughObject> &objects) {
  std::string t = "#VRML V1.0 ascii\nSeparator {\n";
  for (const RoughObject &m : objects) {
    t += "Separator {\nCoordinate3 { point [\n";
    for (const Point &q : m.points) t += point_text(q) + ",\n";
    t += "] }\nTextureCoordinate2 { point [\n";
    for (const Point &q : m.points) t += number(u_of(q)) + " " + number(v_of(q)) + ",\n";
    std::string corners, uvs;
    for (const std::vector<int> &f : m.faces) {
      for (int c : f) corners += std::to_string(c) + ", ";
      corners += "-1,\n";
    }
    t += "] }\nIndexedFaceSet { coordIndex [\n" + corners + "] textureCoordIndex [\n" + corners + "] }\n}\n";
  }
  return t + "}\n";
}

// Our own file keeps every vertex, loose ones and twins too.
bool write_qb(const std::string &name, const std::vector<RoughObject> &objects) {
  QBObject *group = qb_new_group();
  for (const RoughObject &m : objects) {
    QBObject *o = qb_new_object();
    std::vector<Vertex *> v;
    for (const Point &q : m.points) {
      v.push_back(new_vertex_set(q.x, q.y, q.z));
      object_add_vertex(o, v.back());
    }
    for (const std::vector<int> &f : m.faces) {
      Surface *s = new_surface();
      for (int c : f) surface_add_vertex(s, v[(size_t)c], u_of(m.points[(size_t)c]), v_of(m.points[(size_t)c]));
      object_add_surface(o, s);
    }
    object_add_child(group, o);
  }
  const bool written = write_qb_object(name.c_str(), group) == 1;
  object_free(group);
  return written;
}

std::string import_a_rough_mesh(roundtrip::Walk &walk) {
  if (!walk.imports) return "";
  if (any(walk.rng, 0, 1)) return "";  // keep these rare
  if (roundtrip::scene_items().surfaces.size() > 400) return "";
  if (!qb_get_file_importer_by_suffix(".ply") || !qb_get_file_importer_by_suffix(".qb"))
    qb_register_internal_file_importers();
  std::vector<RoughObject> objects(1, rough_object(walk.rng));
  if (any(walk.rng, 0, 2) == 0) objects.push_back(rough_object(walk.rng));
  std::string name;
  bool written = false;
  switch (any(walk.rng, 0, 3)) {
    case 0: written = write_text(name = file_in_temp(".ply"), ply_text(objects[0])); break;
    case 1: written = write_text(name = file_in_temp(".off"), off_text(objects[0])); break;
    case 2: written = write_text(name = file_in_temp(".wrl"), vrml_text(objects)); break;
    default: written = write_qb(name = file_in_temp(".qb"), objects);
  }
  if (!roundtrip::must(written, "rough mesh written")) return "";
  const bool imported = qb_world_import_file(name.c_str()) == 1;
  std::remove(name.c_str());
  if (!roundtrip::must(imported, ("import " + name).c_str())) return "";
  return "import rough mesh";
}
ROUNDTRIP_OP(import_a_rough_mesh);

}  // namespace
