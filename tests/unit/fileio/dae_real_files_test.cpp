// Real COLLADA documents (the import library's test models, and documents
// its command exports from other test models at test time) read by our
// reader and reported by `assimp info -r`: the same number of faces and
// the same extent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <regex>

#include "dae_fixtures.h"

namespace {

struct Extent {
  Point3 min{FLT_MAX, FLT_MAX, FLT_MAX}, max{-FLT_MAX, -FLT_MAX, -FLT_MAX};
  void grow(const Point3 &p) {
    min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
  }
};

Extent extent_of(QBObject *world, float scale) {
  Extent e;
  for (QBObject *o : dae_objects(world))
    for (listitem *l = o->geom.vertexlist; l; l = l->next) {
      Vertex *v = (Vertex *)l->data;
      e.grow({v->x * scale, v->y * scale, v->z * scale});
    }
  return e;
}

// The point after "<label>" in the tool's report, "(x y z)".
bool report_point(const std::string &report, const std::string &label, Point3 *p) {
  size_t at = report.find(label);
  return at != std::string::npos &&
         std::sscanf(report.c_str() + at + label.size(), " (%f %f %f)", &p->x, &p->y, &p->z) == 3;
}

// The import library scales a document to metres by its unit; we keep the
// document's numbers.
float unit_of(const std::string &file) {
  std::smatch m;
  std::string text = read_bytes(file);
  if (!std::regex_search(text, m, std::regex("<unit[^>]*meter=\"([^\"]*)\""))) return 1.0f;
  return std::strtof(m[1].str().c_str(), nullptr);
}

// Reads the document with ours and with the tool and compares. With
// `extent` unset only the face counts are compared.
void compare_with_the_library(const std::string &file, bool extent) {
  CommandResult info = run_command("assimp info " + shell_quote(file) + " -r");
  ASSERT_EQ(info.status, 0) << info.output;
  dae_read_context ctx;
  ctx.quiet = true;
  QBWorld *world = dae_read_file(ctx, file.c_str());
  ASSERT_NE(world, nullptr) << ctx.fault;
  EXPECT_EQ(tree_inconsistency(world), "");
  EXPECT_EQ(counts_of(world).surfaces, report_number(info.output, "Faces"));
  if (extent) {
    Point3 lo, hi;
    ASSERT_TRUE(report_point(info.output, "Minimum point", &lo) && report_point(info.output, "Maximum point", &hi));
    Extent ours = extent_of(world, unit_of(file));
    float size = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
    const float want[6] = {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
    const float got[6] = {ours.min.x, ours.min.y, ours.min.z, ours.max.x, ours.max.y, ours.max.z};
    for (int i = 0; i < 6; i++)
      EXPECT_NEAR(got[i], want[i], 1e-4f * std::max({size, std::fabs(want[i]), 1e-3f})) << "extent number " << i;
  }
  object_free(world);
}

TEST_F(DaeTest, TestModelsMatchTheLibrarysReport) {
  struct Model {
    const char *file;
    bool extent;
  } models[] = {
      {"duck.dae", true},            // blinn, a texture, polylists
      {"duck_triangulate.dae", true},
      {"COLLADA.dae", true},         // several nodes and materials
      {"cube_tristrips.dae", true},  // tristrips
      {"ConcavePolygon.dae", true},  // polygons
      {"Cinema4D.dae", true},
      {"sphere.dae", true},
      {"regr01.dae", true},          // Z_UP, images the search does not find
      {"cube_with_2UVs.DAE", true},  // two TEXCOORD sets
      {"cube_emptyTags.dae", true},  // a material symbol bound to nothing
      {"cube_UTF8BOM.dae", true},
      {"cube_xmlspecialchars.dae", true},
      // The library puts its unit and up-axis correction beneath the
      // transform of a scene's single top node; the faces still agree.
      {"kwxport_test_vcolors.dae", false},
      {"anims_with_full_rotations_between_keys.DAE", false},
      // Numbers written with decimal commas: the C library's reading
      // stops at the comma.
      {"teapots.DAE", false},
      {"earthCylindrical.DAE", false},
  };
  for (const Model &m : models) {
    SCOPED_TRACE(m.file);
    compare_with_the_library(std::string(ASSIMP_MODELS "Collada/") + m.file, m.extent);
  }
}

// Documents that the library reads differently by design of our reader.
TEST_F(DaeTest, TestModelsOutsideWhatTheReaderTakes) {
  struct Model {
    const char *file;
    int surfaces;
    const char *line;  // a line the read gives
  } models[] = {
      // Geometry only through a skinning controller (not taken).
      {"box_nested_animation.dae", 0, ""},
      // No geometry at all (the library's report shows a stand-in skeleton).
      {"lights.dae", 0, ""},
      {"cameras.dae", 0, ""},
      // instance_node naming a node of the visual scene: only library
      // nodes are instanced.
      {"teapot_instancenodes.DAE", 1024, "failed to find node in library (Teapot01-node)"},
  };
  for (const Model &m : models) {
    SCOPED_TRACE(m.file);
    std::string file = std::string(ASSIMP_MODELS "Collada/") + m.file;
    dae_read_context c;
    c.quiet = true;
    QBWorld *w = dae_read_file(c, file.c_str());
    ASSERT_NE(w, nullptr) << c.fault;
    EXPECT_EQ(counts_of(w).surfaces, m.surfaces);
    if (*m.line) {
      EXPECT_NE(std::find_if(c.lines.begin(), c.lines.end(),
                             [&](const std::string &l) { return l.find(m.line) != std::string::npos; }),
                c.lines.end());
    }
    object_free(w);
  }
  // UTF-16 text is no document for our XML reader (nor for the library).
  dae_read_context c;
  c.quiet = true;
  EXPECT_EQ(dae_read_file(c, ASSIMP_MODELS "Collada/cube_UTF16LE.dae"), nullptr);
  EXPECT_NE(c.fault.find("not well-formed XML"), std::string::npos) << c.fault;
}

// Other test models exported by the library's command, read back.
TEST_F(DaeTest, DocumentsTheLibraryExportsReadBack) {
  for (const char *model : {"OBJ/box.obj", "OBJ/spider.obj", "PLY/cube.ply", "OFF/Cube.off"}) {
    SCOPED_TRACE(model);
    std::string out = path("exported.dae");
    CommandResult r = run_command("assimp export " + shell_quote(std::string(ASSIMP_MODELS) + model) + " " +
                                  shell_quote(out) + " -fcollada");
    ASSERT_EQ(r.status, 0) << r.output;
    compare_with_the_library(out, true);
  }
}

}  // namespace
