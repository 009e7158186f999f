// Reading LightWave scenes ("LWSC" text) and the entry that tells scenes
// from objects.
//
// Stages: the scene's words are read into one record per "LoadObject" or
// "AddNullObject"; the parent links are checked (a link to no record, to the
// record itself or around a cycle is cut, so every record ends up in the
// world's tree exactly once); then each record's object file is loaded, the
// objects are linked into the tree and placed by their first key, parents
// before children.
#include <cmath>
#include <cstring>
#include <vector>

#include "fileio/io/file_bytes.h"
#include "fileio/lightwave/lightwave.h"
#include "fileio/io/text_scan.h"
#include "quib/entity.h"
#include "quib/hierarchy.h"
#include "quib/list.h"
#include "quib/messages.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/vector.h"

namespace {

constexpr float kDegrees = 3.14159265358979f / 180;

// Parent positions with every link that would leave a record outside the
// world or loop cut (0): a position past the records, the record itself, or
// the link that closes a cycle (at the cycle's first record in file order).
std::vector<int> checked_parents(const std::vector<LwSceneRecord> &records, ReadNotes &notes) {
  const int n = (int)records.size();
  std::vector<int> parent(n);
  for (int i = 0; i < n; i++) {
    int p = records[i].parent;
    if (p != 0 && (p < 1 || p > n)) {
      notes.out("scene object %d (%s): its parent %d names no object; it is placed in the world\n", i + 1,
                records[i].name.c_str(), p);
      p = 0;
    } else if (p == i + 1) {
      notes.out("scene object %d (%s) is its own parent; it is placed in the world\n", i + 1,
                records[i].name.c_str());
      p = 0;
    }
    parent[i] = p - 1;  // 0-based, -1 for the world
  }
  // Walk each chain once: 0 not seen, 1 on the chain being walked, 2 done.
  std::vector<char> state(n, 0);
  std::vector<int> chain;
  for (int i = 0; i < n; i++) {
    chain.clear();
    int j = i;
    while (j >= 0 && state[j] == 0) {
      state[j] = 1;
      chain.push_back(j);
      j = parent[j];
    }
    if (j >= 0 && state[j] == 1) {
      // The chain came back to j: the cycle is j .. the chain's end.
      size_t from = 0;
      while (chain[from] != j) from++;
      int first = j;
      for (size_t k = from; k < chain.size(); k++) first = chain[k] < first ? chain[k] : first;
      notes.out("scene object %d (%s): its parent %d closes a cycle; it is placed in the world\n", first + 1,
                records[first].name.c_str(), parent[first] + 1);
      parent[first] = -1;
    }
    for (int k : chain) state[k] = 2;
  }
  return parent;
}

// Turns the object by its first key's angles, adds its parent's final
// location to its own, and moves its vertices by the location.
void place(QBObject *o, const LwSceneRecord &r, QBObject *parent) {
  set_global_matrix_rotate(r.angles[0] * kDegrees, r.angles[1] * kDegrees, r.angles[2] * kDegrees);
  rotate_object_only(o);
  if (parent) {
    o->loc.x += parent->loc.x;
    o->loc.y += parent->loc.y;
    o->loc.z += parent->loc.z;
  }
  Point3 by = o->loc;
  for (listitem *l = o->geom.vertexlist; l; l = l->next) qb_vertex_translate((Vertex *)l->data, &by);
  // The turn changed the surfaces' directions.
  o->flags |= OBJECT_NORMALS_DIRTY;
  o->refresh();
}

}  // namespace

bool parse_lightwave_scene(const char *text, size_t size, std::vector<LwSceneRecord> *records, ReadNotes &notes) {
  records->clear();
  TextScan in(text, size);
  if (in.word() != "LWSC") return false;
  LwSceneRecord *current = nullptr;
  for (;;) {
    std::string word = in.word();
    if (word.empty()) break;
    if (word == "LoadObject" || word == "AddNullObject") {
      LwSceneRecord r;
      r.name = in.word();
      r.is_null = word == "AddNullObject";
      records->push_back(r);
      current = &records->back();
      if (qb_debug_mode()) notes.out("LOADOBJECT %s\n", r.name.c_str());
    } else if (word == "ShadowOptions") {
      current = nullptr;
    } else if (word == "ParentObject") {
      int parent = 0;
      if (in.number(&parent) && current) current->parent = parent;
    } else if (word == "ObjectMotion") {
      in.word();
      // Channel count, key count, then the first key: x, y, z, heading,
      // pitch, bank, scale x, y, z (not used). A word that is no number
      // ends the values there and is read as a word.
      float values[11];
      int got = 0;
      while (got < 11 && in.number(&values[got])) got++;
      if (current) {
        for (int k = 0; k < 3 && 2 + k < got; k++) current->position[k] = values[2 + k];
        for (int k = 0; k < 3 && 5 + k < got; k++) current->angles[k] = values[5 + k];
      }
    }
  }
  return true;
}

QBObject *build_lightwave_scene(const std::vector<LwSceneRecord> &records, const std::string &folder,
                                const std::function<QBObject *(const std::string &)> &load, ReadNotes &notes) {
  QBObject *world = (QBObject *)qb_new_entity("world");
  if (!world) return nullptr;
  display_message("loading lightwave scene");
  const int n = (int)records.size();
  std::vector<QBObject *> objects(n);
  for (int i = 0; i < n; i++) {
    const LwSceneRecord &r = records[i];
    QBObject *o = nullptr;
    if (!r.is_null) {
      std::string path = folder + "/" + r.name;
      for (size_t k = folder.size() + 1; k < path.size(); k++)
        if (path[k] == '\\') path[k] = '/';
      notes.out("loading scene object: %s\n", path.c_str());
      o = load(path);
    }
    if (!o) o = qb_new_object();
    object_set_name(o, r.name.c_str());
    o->loc = Point3{r.position[0], r.position[1], r.position[2]};
    Point3 angles{r.angles[0] * kDegrees, r.angles[1] * kDegrees, r.angles[2] * kDegrees};
    qb_object_set_local_rotation(o, &angles);
    objects[i] = o;
  }
  std::vector<int> parent = checked_parents(records, notes);
  std::vector<std::vector<int>> children(n);
  for (int i = 0; i < n; i++) {
    if (parent[i] >= 0) {
      object_add_child(objects[parent[i]], objects[i]);
      children[parent[i]].push_back(i);
    } else {
      object_add_child(world, objects[i]);
    }
  }
  // Parents before children, without recursion (chains can be long).
  std::vector<int> stack;
  for (int i = 0; i < n; i++) {
    if (parent[i] >= 0) continue;
    notes.out("*filtering toplevel %s\n", records[i].name.c_str());
    stack.push_back(i);
    while (!stack.empty()) {
      int j = stack.back();
      stack.pop_back();
      place(objects[j], records[j], parent[j] >= 0 ? objects[parent[j]] : nullptr);
      for (auto k = children[j].rbegin(); k != children[j].rend(); ++k) stack.push_back(*k);
    }
  }
  display_message("done");
  return world;
}

namespace {

QBObject *load_lightwave_scene(const char *file_name) {
  std::vector<unsigned char> bytes;
  if (!read_whole_file(file_name, &bytes)) {
    std::printf("can't open file\n");
    return nullptr;
  }
  ReadNotes notes;
  std::vector<LwSceneRecord> records;
  if (!parse_lightwave_scene((const char *)bytes.data(), bytes.size(), &records, notes)) {
    message_dialog("'%s' is not a valid Lightwave Scene file", file_name);
    return nullptr;
  }
  std::string folder = file_name;
  size_t slash = folder.find_last_of('/');
  folder = slash == std::string::npos ? "." : slash == 0 ? "" : folder.substr(0, slash);
  return build_lightwave_scene(
      records, folder, [](const std::string &path) { return load_lightwave_object(path.c_str()); }, notes);
}

}  // namespace

QBObject *qb_import_lightwave(const char *file_name) {
  char start[4];
  FILE *f = std::fopen(file_name, "rb");
  bool read = f && std::fread(start, 1, 4, f) == 4;
  if (f) std::fclose(f);
  if (!read) {
    std::printf("error whilst reading file type\n");
    return nullptr;
  }
  if (std::memcmp(start, "LWSC", 4) == 0) return load_lightwave_scene(file_name);
  if (std::memcmp(start, "FORM", 4) == 0) return load_lightwave_object(file_name);
  message_dialog("'%s' is not a Lightwave file", file_name);
  return nullptr;
}
