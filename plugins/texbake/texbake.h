/* Texture baking: lighting with soft shadows, ambient occlusion, normals,
 * positions or flat material colours rendered into images laid out by the
 * surfaces' texture coordinates, written as uncompressed 24-bit TGA files.
 * Software only: no OpenGL.
 *
 * One bake is one zalrtt_context. The pipeline (texbake_pipeline.cpp)
 * gathers the scene once into plain copies (the geometry list of every
 * visible or locked triangle, the lights, and the triangles of each object
 * to bake), so nothing the bake holds points into the scene while the
 * progress bar lets the interface run; the occlusion tree
 * (texbake_occlusion.cpp) answers the shadow rays; the rasteriser
 * (texbake_raster.cpp) shades one texel per sample; the image helpers
 * (texbake_image.cpp) reduce, modulate and write the results.
 *
 * Memory: every buffer belongs to the context (standard containers); an
 * allocation that fails ends the bake with "Out of memory." and frees what
 * was made. Main thread only. */
#ifndef TEXBAKE_H
#define TEXBAKE_H

#include <stddef.h>

#include <string>
#include <vector>

#include "quib.h"

/* Render modes. */
enum {
  ZALRTT_LIGHTING = 0,
  ZALRTT_POSITION = 1,
  ZALRTT_OBJECT_NORMAL = 2,
  ZALRTT_TANGENT_NORMAL = 3,
  ZALRTT_NORMALMAP_TO_TANGENT = 4,
  ZALRTT_OCCLUSION = 5,
  ZALRTT_FLAT_COLOUR = 6,
};

enum {
  ZALRTT_MAX_LIGHTS = 1024,
  ZALRTT_MIN_SIZE = 16,
  /* A TGA header holds each side in two bytes. */
  ZALRTT_MAX_SIDE = 65535,
  /* Bake-image bytes per texel: R, G, B and the written flag. */
  ZALRTT_TEXEL_BYTES = 4,
  /* Written-flag values. */
  ZALRTT_UNWRITTEN = 127,
  ZALRTT_WRITTEN = 0,
};

/* One entry of the geometry list: a triangle of a visible or locked object. */
struct zalrtt_triangle {
  Point3 centroid;
  float radius; /* largest distance from the centroid to a corner */
  Point3 corner[3];
  unsigned char assigned;
  int index; /* position in the list */
};

/* A corner of a triangle to bake, copied from the surface. */
struct zalrtt_corner {
  Point3 position;
  float u, v;
  Point3 normal;
};

/* A triangle to bake: its corners in surface order, its material and the
 * index of its own record in the geometry list (it never shadows itself). */
struct zalrtt_bake_triangle {
  zalrtt_corner corner[3];
  int material;
  int list_index;
};

/* A visible polygon object to bake, in scene order. */
struct zalrtt_bake_object {
  QBObject *object; /* checked with object_exists before it is touched again */
  std::string name;
  std::vector<zalrtt_bake_triangle> triangles;
  /* A copy of the object's texture pixels (rows bottom first), or empty. */
  std::vector<unsigned char> texture;
  int texture_width = 0, texture_height = 0, texture_depth = 0;
};

struct zalrtt_light {
  Point3 position;
  Point3 colour; /* components nominally 0..1 */
  float strength;
};

/* A node of the occlusion tree: a bounding-volume hierarchy over the
 * geometry list, up to four children to a node, their boxes side by side
 * so that a ray tests the four at once. Child c is a leaf of count[c]
 * blocks of the tree's blocks from child[c] when count[c] > 0, an inner node
 * at child[c] when child[c] >= 0, and absent (its box empty) otherwise. */
struct zalrtt_node {
  float box[2][3][4]; /* [low, high][axis][child] */
  int child[4];
  int count[4];
};

/* Four records of a leaf as the tree's walk tests them, lane by lane: a
 * corner, the edges from it to the other two corners, and the record's
 * index in the geometry list (-1 for an unused lane, whose triangle is
 * empty). */
struct zalrtt_block {
  float v0[3][4], e1[3][4], e2[3][4]; /* [axis][lane] */
  int index[4];
};

struct zalrtt_tree {
  std::vector<zalrtt_node> nodes; /* node 0 is the root; empty: nothing blocks */
  std::vector<int> order;         /* geometry-list indexes, grouped by leaf */
  std::vector<zalrtt_block> blocks; /* the leaves' records, in that order */
};

/* One shadow or occlusion ray as the bake asks it (for the benchmark's
 * record of a bake). */
struct zalrtt_ray {
  Point3 origin, direction;
  float distance;
  int shaded;
};

struct zalrtt_context {
  /* geometry list */
  std::vector<zalrtt_triangle> list;
  /* bake image: width x height texels of ZALRTT_TEXEL_BYTES, row 0 = v 0 */
  std::vector<unsigned char> image;
  int width = 0, height = 0;
  int bpp = ZALRTT_TEXEL_BYTES;
  float inv_width = 0, inv_height = 0;
  /* triangles rasterised so far and the list's length (progress) */
  int counter = 0, total = 0;
  float ray_length = 10000;
  /* ring table: 0-23 cosine offsets, 24-47 sine offsets of the sample rays */
  float ring[48] = {};
  int last_percent = 0;
  int supersample = 0;
  std::vector<zalrtt_light> lights;
  zalrtt_tree tree;
  int mode = 0;
  float dilation = 4;
  Point3 bbmin = {0, 0, 0}, bbmax = {0, 0, 0}, inv_extent = {0, 0, 0};
  /* the texture of the object being baked (points into its copy), or null */
  const unsigned char *texture = nullptr;
  int texture_width = 0, texture_height = 0, texture_depth = 0;
  bool object_space = false, tangent_space = false, per_object = false;
  std::string file_name, base_name;
  float diffuse[3] = {1, 1, 1};
  int palette_index = -1;
  bool combine = false, apply = false;

  /* the objects to bake, gathered with the geometry list */
  std::vector<zalrtt_bake_object> objects;
  /* geometry-list index of the triangle being shaded, -1 for none */
  int shaded = -1;
  /* show the progress bar and poll Escape (off in tests and benchmarks) */
  bool interactive = true;
  bool cancelled = false;
  /* answer rays with a plain loop over the list instead of the tree */
  bool plain_occlusion = false;
  /* when set, every ray the bake asks is appended here */
  std::vector<zalrtt_ray> *ray_log = nullptr;
  /* files that could not be written, with the reason, for the final message */
  std::vector<std::string> failures;
  int files_written = 0;
  /* whether any image written had a texel that a triangle reached (a
   * layout outside 0..1 reaches none, and the file is left grey) */
  bool covered = false;
};

/* Vector arithmetic of the occlusion tree and the rasteriser. */
namespace zalrtt {
inline Point3 sub(Point3 a, Point3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline float dot(Point3 a, Point3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Point3 cross(Point3 a, Point3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
}  // namespace zalrtt

/* ---- Command (texbake_command.cpp) ---- */

/* The bake's settings from the command's words; `message` explains a
 * refusal. */
struct zalrtt_settings {
  int apply, width, height, supersample, mode, normal_map, per_object, combine;
};
/* Checks and truncates the size and mode words: non-finite words, sides
 * above ZALRTT_MAX_SIDE, and a supersampled size whose buffer does not fit
 * in memory's address range are refused (0, with `message` set); else 1. */
int zalrtt_read_settings(int apply, const float *words, zalrtt_settings *settings,
                         std::string *message);
/* The command zalrtt_texbake: one integer and fourteen floats. */
void zalrtt_texbake(int apply, float width, float height, float supersample, float mode,
                    float normal_map, float per_object, float combine, float a9, float a10,
                    float a11, float a12, float a13, float a14, float a15);
/* The command zalrtt_show_dialog: the script's dialog. */
void zalrtt_show_dialog(void);
/* Registers the commands and the Tools menu entry and sources the script
 * from the plug-in's folder. */
void zalrtt_register(const char *folder);

/* ---- Pipeline (texbake_pipeline.cpp) ---- */

/* Fills the context's settings from the command's. */
void zalrtt_context_init(zalrtt_context *context, const zalrtt_settings *settings);
/* One bake over the tree below `top`, written to `file_name`; 1 on success
 * (also when some files failed: see context->failures, or when cancelled),
 * 0 after "Out of memory". */
int zalrtt_export(const char *file_name, QBObject *top, zalrtt_context *context);
/* Appends the subtree's visible or locked triangles to the geometry list,
 * its lights to the light table and its visible polygon objects to the
 * objects to bake. */
void zalrtt_buildlist(QBObject *object, zalrtt_context *context);
/* Bakes the gathered objects into the bake image (one file each in
 * per-object mode). */
void zalrtt_render(zalrtt_context *context);
/* The file name of an object's bake in per-object mode: base name, "_",
 * the object's name with '/' made '_' ("object" when it is empty or longer
 * than 511 characters), ".tga". */
std::string zalrtt_object_file_name(const std::string &base_name, const std::string &name);
/* The file name without its suffix (a '.' in a folder name is kept). */
std::string zalrtt_base_name(const std::string &file_name);
/* Reads a light's colour and strength from its data text ("Color r g b s"). */
void zalrtt_light_from_data(const char *data, zalrtt_light *light);

/* ---- Rasteriser and shading (texbake_raster.cpp) ---- */

void zalrtt_rasterize_triangle(const zalrtt_bake_triangle *triangle, zalrtt_context *context);
void zalrtt_tangent_frame(const zalrtt_corner *c0, const zalrtt_corner *c1,
                          const zalrtt_corner *c2, Point3 *t, Point3 *b, Point3 *n);
void zalrtt_draw_flat_triangle(const zalrtt_corner *a, const zalrtt_corner *b,
                               const zalrtt_corner *c, const Point3 frame[3],
                               zalrtt_context *context);
void zalrtt_scan_triangle(const zalrtt_corner *left0, const zalrtt_corner *left1,
                          const zalrtt_corner *right0, const zalrtt_corner *right1,
                          const Point3 frame[3], zalrtt_context *context);
/* Shades the texel under the sample at (x, y) texel units. */
void zalrtt_shade_texel(float x, float y, const Point3 *position, const Point3 *normal,
                        const Point3 *t, const Point3 *b, const Point3 *n,
                        zalrtt_context *context);
/* A unit vector perpendicular to v; the zero vector for a zero (or
 * non-finite) v. */
Point3 zalrtt_perpendicular(Point3 v);
/* v / |v|; the zero vector for a zero or non-finite length. */
Point3 zalrtt_normalize(Point3 v);
float zalrtt_distance(Point3 a, Point3 b);
Point3 zalrtt_object_to_tangent(Point3 v, Point3 t, Point3 b, Point3 n);
Point3 zalrtt_tangent_to_object(Point3 v, Point3 t, Point3 b, Point3 n);
/* trunc(255 c) for c clamped to 0..1; NaN gives 0. */
unsigned char zalrtt_value_byte(float c);

/* ---- Occlusion (texbake_occlusion.cpp) ---- */

/* Builds the tree over the geometry list: binned surface-area heuristic,
 * O(n log n). 1 on success, 0 after "Out of memory". */
int zalrtt_buildtree(zalrtt_context *context);
/* Frees the tree. */
void zalrtt_destroy_tree(zalrtt_tree *tree);
/* True when some triangle of the list other than the one being shaded is
 * hit (zalrtt_triangle_hit) at 1e-4 < t <= distance. Rays with a zero or
 * non-finite direction, origin or distance are never blocked. */
bool zalrtt_ray_blocked(Point3 origin, Point3 direction, float distance,
                        const zalrtt_context *context);
/* The same predicate answered by a loop over every triangle of the list. */
bool zalrtt_ray_blocked_plain(Point3 origin, Point3 direction, float distance,
                              const zalrtt_context *context);
/* The ray parameter where the ray leaves the sphere, or -1 when it never
 * meets it or leaves it behind the origin (or the direction is zero). */
float zalrtt_sphere_exit(Point3 origin, Point3 direction, Point3 centre, float radius);
/* The ray parameter of a hit with one record (its bounding sphere first),
 * or -1. */
float zalrtt_triangle_hit(Point3 origin, Point3 direction, const zalrtt_triangle *triangle);
/* Möller-Trumbore with margins: -1 for a miss, a hit within 1e-4 of an edge
 * (in barycentric terms) or a nearly parallel ray; else t (may be
 * negative). */
float zalrtt_ray_triangle(Point3 origin, Point3 direction, Point3 v0, Point3 v1, Point3 v2);

/* ---- Images (texbake_image.cpp) ---- */

/* Box-filter resampling; 3 or 4 channels on each side, else nothing. */
void zalrtt_resample_image(const unsigned char *source, unsigned char *destination,
                           int source_width, int source_height, int source_channels,
                           int destination_width, int destination_height,
                           int destination_channels);
/* image := texture x image / 255 on the channels both have. */
void zalrtt_modulate_image(const unsigned char *texture, unsigned char *image, int width,
                           int height, int texture_channels, int image_channels);
/* Writes width x height pixels as an uncompressed TGA of `channels` (3 or
 * 4) bytes per pixel, taking them `stride` bytes apart, through the
 * program's safe save. 0 on success, -1 for an unsupported channel count,
 * -2 when the file cannot be written (reason in `reason`, when given). */
int zalrtt_write_tga(const char *file_name, const unsigned char *pixels, int width, int height,
                     int channels, int stride, std::string *reason = nullptr);

#endif
