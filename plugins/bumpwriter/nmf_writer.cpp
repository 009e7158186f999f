/*
 * Writes the triangle records in one pass over the object tree, before their number is known. A
 * header with count 0 holds the place, the records follow, and the stream then goes back to
 * overwrite that header with the real sizes. A count of -1 passes up through the recursion as the
 * failure signal and makes the exporter cancel the save.
 */
#include "nmf_writer.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "quib.h"

namespace {

void put_u32(unsigned char *at, uint32_t value) {
  // Shifting gives the lowest byte first on any machine: 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; i++) at[i] = (unsigned char)(value >> (8 * i));
}

void put_float(unsigned char *at, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  put_u32(at, bits);
}

// Each size counts the bytes after its own field. Two triangles give 12 + 192 = 204 outside and 4
// + 192 = 196 inside, in a file of 212 bytes.
void header(unsigned char out[NMF_HEADER_SIZE], long count) {
  std::memcpy(out, "NMF ", 4);
  put_u32(out + 4, (uint32_t)(12 + NMF_TRIANGLE_SIZE * count));
  std::memcpy(out + 8, "TRIS", 4);
  put_u32(out + 12, (uint32_t)(4 + NMF_TRIANGLE_SIZE * count));
  put_u32(out + 16, (uint32_t)count);
}

// One record; false for a triangle without three corners.
bool record(const Surface *t, unsigned char out[NMF_TRIANGLE_SIZE]) {
  const SVertex *c[3];
  listitem *l = t ? t->svlist : nullptr;
  for (int i = 0; i < 3; i++, l = l->next) {
    // Checked before the loop steps to l->next, so a short list ends here; corners after the third
    // are ignored.
    if (!l || !l->data || !((SVertex *)l->data)->vertex) return false;
    c[i] = (SVertex *)l->data;
  }
  bool smooth = t->flags & SURFACE_SMOOTH;
  for (int i = 0; i < 3; i++) {
    const Vertex *v = c[i]->vertex;
    const Point3 &n = smooth ? c[i]->normal : t->normal;
    float p[3] = {v->x, v->y, v->z}, m[3] = {n.x, n.y, n.z};
    for (int k = 0; k < 3; k++) {
      // Positions take bytes 0 to 35, normals 36 to 71 and texture pairs 72 to 95. The third
      // corner's y (i = 2, k = 1) lands at 28, its normal's y at 64.
      put_float(out + 4 * (3 * i + k), p[k]);
      put_float(out + 36 + 4 * (3 * i + k), m[k]);
    }
    put_float(out + 72 + 8 * i, c[i]->u);
    put_float(out + 76 + 8 * i, c[i]->v);
  }
  return true;
}

}  // namespace

long nmf_write_object(FILE *out, QBObject *object) {
  if (!object) return -1;
  long count = 0;
  if (object->type == OBJECT_TYPE_POLY) {
    qb_object_dirty_all_normals(object);
    qb_object_refresh(object);
    QBObject *mesh = object;
    if (qb_object_is_subdivided(object))
      if (QBObject *copy = qb_object_get_subdivision(object)) mesh = copy;
    listitem *triangles = qb_object_get_triangle_surfaces(mesh);
    unsigned char bytes[NMF_TRIANGLE_SIZE];
    for (listitem *l = triangles; l; l = l->next, count++)
      if (!record((Surface *)l->data, bytes) || std::fwrite(bytes, 1, sizeof bytes, out) != sizeof bytes) {
        count = -1;
        break;
      }
    qb_surfacelist_free(&triangles);
    // Tested only after the list is freed, so the failure path does not leak it.
    if (count < 0) return -1;
  }
  for (listitem *l = object->children; l; l = l->next) {
    long n = nmf_write_object(out, (QBObject *)l->data);
    if (n < 0) return -1;
    count += n;
  }
  return count;
}

int nmf_write_file(const char *file_name, QBObject *top) {
  qb_save_t *save = qb_save_open(file_name);
  if (!save) return 0;
  FILE *out = qb_save_stream(save);
  unsigned char bytes[NMF_HEADER_SIZE];
  header(bytes, 0);
  long count = -1;
  if (std::fwrite(bytes, 1, sizeof bytes, out) == sizeof bytes) count = nmf_write_object(out, top);
  // The sizes are 32-bit: a larger scene cannot be written.
  const long most = (std::numeric_limits<uint32_t>::max() - 12) / NMF_TRIANGLE_SIZE;
  // The limit works out to 44739242 triangles, whose outer size 4294967244 still fits in 32 bits.
  if (count < 0 || count > most) {
    qb_save_cancel(save);
    return 0;
  }
  header(bytes, count);
  if (std::fseek(out, 0, SEEK_SET) != 0 || std::fwrite(bytes, 1, sizeof bytes, out) != sizeof bytes) {
    qb_save_cancel(save);
    return 0;
  }
  return qb_save_commit(save) ? 1 : 0;
}
