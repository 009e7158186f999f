// The NMF writer: a small reader of our own reads the chunks and records
// back (no program here reads NMF); sizes for an empty scene and a quad,
// flat and smooth normals, subdivided objects, and a byte-exact box.
#include <cstdint>
#include <cstring>

#include "exchange_fixtures.h"
#include "nmf_writer.h"
#include "quib/subdivision.h"
#include "sculpt_fixtures.h"

namespace {

// One triangle as stored: nine floats of positions, nine of normals and six of texture
// coordinates, 24 floats or 96 bytes. The first index is the corner.
struct NmfRecord {
  float position[3][3], normal[3][3], uv[3][2];
};

// When error is set, reading stopped at that check and the later fields keep their zeros, so tests
// look at error first.
struct NmfFile {
  std::string error;  // empty when the file is well formed
  uint32_t size = 0, tris_size = 0;
  int32_t count = 0;
  std::vector<NmfRecord> records;
};

// Builds the number from its lowest byte first, whatever the byte order of the machine: bytes 12,
// 0, 0, 0 give 12. The cast to unsigned char keeps bytes above 127 from being extended as negative
// numbers.
uint32_t u32(const std::string &b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; i--) v = v << 8 | (unsigned char)b[at + i];
  return v;
}
float f32(const std::string &b, size_t at) {
  uint32_t bits = u32(b, at);
  float f;
  // Copies the bit pattern; a plain conversion would turn the integer's value into a float
  // instead.
  std::memcpy(&f, &bits, 4);
  return f;
}

NmfFile read_nmf(const std::string &bytes) {
  NmfFile f;
  // The comma sets the error and then returns the record in one statement. This check comes first
  // because the ones below read up to byte 20.
  if (bytes.size() < 20) return f.error = "short header", f;
  if (bytes.compare(0, 4, "NMF ") || bytes.compare(8, 4, "TRIS")) return f.error = "chunk tags", f;
  f.size = u32(bytes, 4), f.tris_size = u32(bytes, 12), f.count = (int32_t)u32(bytes, 16);
  // A chunk size leaves out its own tag and size field, eight bytes, and the inner chunk starts at
  // byte 8. An empty file of 20 bytes therefore has the sizes 12 and 4.
  if (f.size != bytes.size() - 8 || f.tris_size != bytes.size() - 16) return f.error = "chunk sizes", f;
  // The length must match the count exactly, which also keeps the reads in the loop below inside
  // the data.
  if (f.count < 0 || bytes.size() != 20 + 96 * (size_t)f.count) return f.error = "count", f;
  for (int t = 0; t < f.count; t++) {
    NmfRecord r;
    // Records follow the 20 byte header directly, so the second one starts at 116. Within a record
    // the positions start at 0, the normals at 36 and the texture coordinates at 72.
    size_t at = 20 + 96 * (size_t)t;
    for (int c = 0; c < 3; c++)
      for (int k = 0; k < 3; k++) {
        r.position[c][k] = f32(bytes, at + 4 * (3 * c + k));
        r.normal[c][k] = f32(bytes, at + 36 + 4 * (3 * c + k));
      }
    for (int c = 0; c < 3; c++)
      for (int k = 0; k < 2; k++) r.uv[c][k] = f32(bytes, at + 72 + 4 * (2 * c + k));
    f.records.push_back(r);
  }
  return f;
}

class NmfWriter : public ExchangeTest {
 protected:
  // Each call overwrites the same file, so the returned bytes are the only copy of an earlier
  // result.
  std::string written(QBObject *top) {
    std::string file = path("out.nmf");
    EXPECT_EQ(nmf_write_file(file.c_str(), top), 1);
    return read_bytes(file);
  }
};

TEST_F(NmfWriter, SizesAndCountsFollowTheTriangles) {
  NmfFile empty = read_nmf(written(world));
  EXPECT_EQ(empty.error, "");
  EXPECT_EQ(empty.size, 12u);
  EXPECT_EQ(empty.tris_size, 4u);
  EXPECT_EQ(empty.count, 0);
  EXPECT_EQ(written(world).size(), 20u);

  add_uv_square(world, "quad");
  std::string bytes = written(world);
  // The header and two triangles: 20 + 2 * 96 = 212.
  EXPECT_EQ(bytes.size(), 212u);
  NmfFile quad = read_nmf(bytes);
  EXPECT_EQ(quad.error, "");
  ASSERT_EQ(quad.count, 2);
  // Every corner is a corner of the square, with its texture coordinates.
  for (const NmfRecord &r : quad.records)
    for (int c = 0; c < 3; c++) {
      // The square lies in the plane y = 0 and faces up, so y is 0 in the positions and 1 in the
      // normals.
      EXPECT_EQ(r.position[c][1], 0);
      EXPECT_EQ(r.uv[c][0], r.position[c][0]) << "u follows x on this square";
      EXPECT_EQ(r.uv[c][1], r.position[c][2]) << "v follows z";
      EXPECT_EQ(r.normal[c][1], 1);
    }
}

TEST_F(NmfWriter, FlatTrianglesCarryTheSurfaceNormalSmoothOnesTheirCornerNormals) {
  // Two triangles folded along their shared edge: smooth corners on that
  // edge get a normal between the two surface normals.
  for (int smooth = 0; smooth < 2; smooth++) {
    // Reads the head of the list anew each time, since deleting an object takes it out of the
    // list.
    for (listitem *k; (k = world->children);) object_delete((QBObject *)k->data);
    // The corners are given as point number, u and v. The surface normals point along (0, 1, 0)
    // and (0, 1, 1), so the fold is 45 degrees.
    QBObject *o = add_uv_mesh(world, "fold", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, -1}},
                              {{{0, 0, 0}, {2, 0, 1}, {1, 1, 0}}, {{0, 0, 0}, {1, 1, 0}, {3, 0, 1}}});
    // The fold of 45 degrees is below 89, so the shared edge counts as smooth when shading is on.
    qb_object_set_crease_angle(o, 89);
    for (listitem *l = o->geom.surfacelist; l; l = l->next) surface_set_shading((Surface *)l->data, smooth);
    NmfFile f = read_nmf(written(world));
    ASSERT_EQ(f.error, "");
    ASSERT_EQ(f.count, 2);
    for (int t = 0; t < 2; t++) {
      // The written surface, found by its first corner's position.
      Surface *s = nullptr;
      for (listitem *l = o->geom.surfacelist; l; l = l->next) {
        Surface *c = (Surface *)l->data;
        // The third corner decides, because both triangles start at point 0. It is (1, 0, 0) in
        // one and (0, 1, -1) in the other.
        Vertex *third = ((SVertex *)c->svlist->next->next->data)->vertex;
        if (third->x == f.records[t].position[2][0] && third->y == f.records[t].position[2][1] &&
            third->z == f.records[t].position[2][2])
          s = c;
      }
      ASSERT_NE(s, nullptr);
      int c = 0;
      bool bent = false;
      for (listitem *l = s->svlist; l; l = l->next, c++) {
        // Flat surfaces must write the surface normal for the three corners, smooth ones the
        // normal stored in each corner.
        const Point3 &want = smooth ? ((SVertex *)l->data)->normal : s->normal;
        EXPECT_EQ(f.records[t].normal[c][0], want.x) << "smooth " << smooth << " corner " << c;
        EXPECT_EQ(f.records[t].normal[c][1], want.y);
        EXPECT_EQ(f.records[t].normal[c][2], want.z);
        // Notes whether a wanted normal differs from the surface's. Without it the smooth round
        // could pass with both kinds of normal equal and prove nothing.
        bent |= want.x != s->normal.x || want.y != s->normal.y || want.z != s->normal.z;
      }
      EXPECT_EQ(bent, smooth == 1) << "the smooth corner normals differ from the surface normal";
    }
  }
}

TEST_F(NmfWriter, ASubdividedObjectIsWrittenWithItsSubdividedTriangles) {
  QBObject *o = add_uv_square(world, "quad");
  ASSERT_EQ(qb_object_set_subdivision_level(o, 1), 1);
  QBObject *copy = qb_object_get_subdivision(o);
  ASSERT_NE(copy, nullptr);
  int triangles = 0;
  // A polygon with n corners is cut into n - 2 triangles, so a quad counts as 2.
  for (listitem *l = copy->geom.surfacelist; l; l = l->next) triangles += ((Surface *)l->data)->numvert - 2;
  NmfFile f = read_nmf(written(world));
  EXPECT_EQ(f.error, "");
  EXPECT_EQ(f.count, triangles);
  // The plain square alone gives 2 triangles; more than that shows the subdivided surfaces were
  // written.
  EXPECT_GT(triangles, 2);
}

TEST_F(NmfWriter, ABoxGivesTheSameBytesAsTheGoldenFile) {
  add_triangle_box(world, "Box");
  std::string bytes = written(world);
  EXPECT_EQ(read_nmf(bytes).count, 12);
  // Compared inside EXPECT_TRUE so that a mismatch does not print the binary contents. The count
  // above gives a first hint when the bytes differ.
  EXPECT_TRUE(bytes == read_bytes(std::string(QUIB_FIXTURES) + "/nmf/box.nmf"));
}

}  // namespace
