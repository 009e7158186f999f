// The bake pipeline: gather the scene, build the occlusion tree, rasterise
// every visible polygon object, reduce and write the images.
//
// Stages: (1) zalrtt_buildlist copies what the bake needs from the scene
// (triangles with their corners, lights, object names and textures), so the
// interface may run while the progress bar shows without pulling anything
// from under the bake; (2) the tree; (3) zalrtt_render bakes the copies;
// (4) the files are written beside their targets and renamed over them.
// A failed write is recorded in context->failures and the bake goes on;
// textures are set only from files that were written.
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <algorithm>
#include <new>

#include "texbake.h"

// Turns one scene into baked images, with the context carrying every setting, buffer and result
// from step to step. zalrtt_export drives it: it fixes the image size, fills the ring of ray
// offsets, gathers geometry, and then either writes one image for all objects or lets bake_object
// write one per object. Settings must be in the context before zalrtt_export runs, because it
// derives the enlarged size, the inverses and the dilation from them. All objects share one image
// buffer, whose fourth texel byte marks what has been shaded.
void zalrtt_context_init(zalrtt_context *c, const zalrtt_settings *s) {
  c->apply = s->apply != 0;
  c->width = s->width;
  c->height = s->height;
  c->supersample = s->supersample;
  c->mode = s->mode;
  c->object_space = s->normal_map == 1;
  c->tangent_space = s->normal_map == 2;
  c->per_object = s->per_object != 0;
  c->combine = s->combine != 0;
}

// Cuts the extension only when the last dot follows the last slash: "out/a.tga" gives "out/a",
// while "v1.2/a" is returned whole because its dot belongs to the folder.
std::string zalrtt_base_name(const std::string &file_name) {
  const size_t dot = file_name.rfind('.');
  const size_t slash = file_name.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return file_name;
  return file_name.substr(0, dot);
}

std::string zalrtt_object_file_name(const std::string &base_name, const std::string &name) {
  std::string part = name.empty() || name.size() > 511 ? std::string("object") : name;
  // A slash in an object name would otherwise be taken as a folder; "wall/left" on base "out"
  // becomes "out_wall_left.tga".
  std::replace(part.begin(), part.end(), '/', '_');
  return base_name + "_" + part + ".tga";
}

// Overrides the light's colour and strength from text that starts with "color". The fields start
// from the light's present values and sscanf stops at the first one it can't read, so "color 1
// 0.5" changes red and green and leaves blue and strength alone.
void zalrtt_light_from_data(const char *data, zalrtt_light *light) {
  if (!data) return;
  char word[6] = {0};
  if (sscanf(data, "%5s", word) != 1 || strcasecmp(word, "color") != 0) return;
  float r = light->colour.x, g = light->colour.y, b = light->colour.z, s = light->strength;
  sscanf(data, "%*s %f %f %f %f", &r, &g, &b, &s);
  light->colour = {r, g, b};
  light->strength = s;
}

// ---------------------------------------------------------------- gathering

static void grow_box(zalrtt_context *c, Point3 p) {
  c->bbmin = {std::min(c->bbmin.x, p.x), std::min(c->bbmin.y, p.y), std::min(c->bbmin.z, p.z)};
  c->bbmax = {std::max(c->bbmax.x, p.x), std::max(c->bbmax.y, p.y), std::max(c->bbmax.z, p.z)};
}

// Adds the object's triangles to the shared list and, when bake is set, also to a new job. A
// locked but hidden object comes here with bake false, so it can block rays but gets no image. The
// job pointer stays valid because nothing else is appended to c->objects before this returns.
static void gather_triangles(QBObject *object, zalrtt_context *c, bool bake) {
  listitem *triangles = qb_object_get_triangle_surfaces(object);
  zalrtt_bake_object *job = nullptr;
  if (bake) {
    c->objects.emplace_back();
    job = &c->objects.back();
    job->object = object;
    const char *name = qb_object_get_name(object);
    job->name = name ? name : "";
    job->triangles.reserve(list_count(triangles));
  }
  try {
    for (listitem *l = triangles; l; l = l->next) {
      Surface *s = (Surface *)l->data;
      SVertex *corner[3];
      int k = 0;
      for (listitem *cl = s->svlist; cl && k < 3; cl = cl->next) corner[k++] = (SVertex *)cl->data;
      if (k < 3) continue;
      zalrtt_triangle t{};
      // Taken before the push, so the index equals the triangle's position in c->list. The bake
      // copy keeps it as list_index, which the rasteriser stores in c->shaded.
      t.index = (int)c->list.size();
      for (int i = 0; i < 3; i++) t.corner[i] = *static_cast<Point3 *>(corner[i]->vertex);
      // The first corner seeds the box; growing it from a zero start would wrongly pull the origin
      // into it.
      if (c->list.empty()) c->bbmin = c->bbmax = t.corner[0];
      for (int i = 0; i < 3; i++) grow_box(c, t.corner[i]);
      t.centroid = {(t.corner[0].x + t.corner[1].x + t.corner[2].x) / 3,
                    (t.corner[0].y + t.corner[1].y + t.corner[2].y) / 3,
                    (t.corner[0].z + t.corner[1].z + t.corner[2].z) / 3};
      // Radius of a sphere around the centroid that holds all three corners. Corners (0,0,0),
      // (3,0,0), (0,3,0) give centroid (1,1,0) and radius sqrt(5), about 2.24.
      for (int i = 0; i < 3; i++)
        t.radius = std::max(t.radius, zalrtt_distance(t.centroid, t.corner[i]));
      c->list.push_back(t);
      if (job) {
        zalrtt_bake_triangle b;
        for (int i = 0; i < 3; i++)
          b.corner[i] = {t.corner[i], corner[i]->u, corner[i]->v, corner[i]->normal};
        b.material = s->col;
        b.list_index = t.index;
        job->triangles.push_back(b);
      }
    }
  } catch (...) {
    qb_surfacelist_free(&triangles);
    throw;
  }
  qb_surfacelist_free(&triangles);

  // The object's texture, copied: the table may reload it during the bake.
  if (job && qb_object_has_texture(object)) {
    QBImage *image = texture_id_to_image(qb_object_get_texture_index(object));
    const unsigned char *pixels = image ? qb_image_get_data(image) : nullptr;
    int w = 0, h = 0, d = 0;
    if (image) qb_image_get_dim(image, &w, &h, &d);
    // A texture with no pixels, no size or an odd depth leaves job->texture empty, and bake_object
    // then bakes the object as untextured.
    if (pixels && w > 0 && h > 0 && d >= 1 && d <= 4) {
      job->texture.assign(pixels, pixels + (size_t)w * h * d);
      job->texture_width = w;
      job->texture_height = h;
      job->texture_depth = d;
    }
  }
}

// Walks the object tree depth first. Children are visited even when their parent is hidden or is
// no polygon object, so each object's own state decides whether it takes part. Lights past
// ZALRTT_MAX_LIGHTS are ignored.
void zalrtt_buildlist(QBObject *object, zalrtt_context *c) {
  debugf("*** zalrtt_buildlist %s\n", qb_object_get_name(object));
  const bool takes_part = qb_object_is_visible(object) || qb_object_is_locked(object);
  const int type = qb_object_get_type(object);
  if (takes_part && type == OBJECT_TYPE_POLY)
    gather_triangles(object, c, qb_object_is_visible(object) != 0);
  if (takes_part && type == OBJECT_TYPE_LIGHT && c->lights.size() < ZALRTT_MAX_LIGHTS) {
    // White with strength 1 unless the object's data says otherwise.
    zalrtt_light light = {*qb_object_get_centre(object), {1, 1, 1}, 1};
    zalrtt_light_from_data(qb_object_get_data(object), &light);
    c->lights.push_back(light);
  }
  for (listitem *l = qb_object_get_childrenlist(object); l; l = l->next)
    zalrtt_buildlist((QBObject *)l->data, c);
}

// ---------------------------------------------------------------- baking

// The bake image reduced by the supersample factor (a copy without one).
static std::vector<unsigned char> reduced_image(const zalrtt_context *c) {
  const int s = c->supersample;
  if (s <= 0) return c->image;
  // zalrtt_export multiplied both sides by s, so the division is exact: 1024 with s = 2 gives back
  // 512.
  const int w = c->width / s, h = c->height / s;
  std::vector<unsigned char> out((size_t)w * h * ZALRTT_TEXEL_BYTES);
  zalrtt_resample_image(c->image.data(), out.data(), c->width, c->height, ZALRTT_TEXEL_BYTES, w,
                        h, ZALRTT_TEXEL_BYTES);
  return out;
}

// Whether a triangle reached any texel of the bake image (dilation copies
// colour but marks nothing written).
static bool any_texel_written(const zalrtt_context *c) {
  // Starts at byte 3 and steps by whole texels, so it reads just the mark byte of each.
  for (size_t i = 3; i < c->image.size(); i += ZALRTT_TEXEL_BYTES)
    if (c->image[i] == ZALRTT_WRITTEN) return true;
  return false;
}

static int written_side(const zalrtt_context *c, int side) {
  return c->supersample > 0 ? side / c->supersample : side;
}

// Writes a 24-bit file from 4-byte texels; a failure is recorded.
static bool write_result(zalrtt_context *c, const std::string &file, const unsigned char *pixels,
                         int w, int h) {
  std::string reason;
  if (zalrtt_write_tga(file.c_str(), pixels, w, h, 3, ZALRTT_TEXEL_BYTES, &reason) != 0) {
    c->failures.push_back(file + ": " + reason);
    return false;
  }
  c->files_written++;
  return true;
}

// Sets a written file as texture; a file already in the texture table is
// read again first, so a new bake replaces the pixels of the last one.
static void apply_texture(QBObject *object, const std::string &file) {
  // The pointer dates from the gathering, and the interface may have run since then, so the object
  // has to be looked up before it is touched.
  if (!object_exists(object)) return;
  if (texture_find_by_name(file.c_str()) >= 0) add_new_texture_reload(file.c_str(), file.c_str());
  search_and_set_texture(object, "", file.c_str());
}

// Rasterises one job into the shared image and, in per-object mode, writes its file. Without
// per-object mode it stops after the triangles, and the image keeps filling until zalrtt_export
// saves it.
static void bake_object(zalrtt_bake_object &job, zalrtt_context *c) {
  debugf("*** zalrtt_render %s\n", job.name.c_str());
  c->texture = job.texture.empty() ? nullptr : job.texture.data();
  c->texture_width = job.texture_width;
  c->texture_height = job.texture_height;
  c->texture_depth = job.texture_depth;
  for (const zalrtt_bake_triangle &t : job.triangles) {
    // The palette is read only when the material changes; the cached index lives in the context,
    // so it carries over from one object to the next.
    if (t.material != c->palette_index) {
      c->palette_index = t.material;
      QBMaterial *m = t.material < qb_get_num_palette() ? qb_palette_get_material(t.material)
                                                        : nullptr;
      if (m) qb_entity_get_rgb_value(m, "diffuse", c->diffuse);
    }
    zalrtt_rasterize_triangle(&t, c);
    // Leaves before the write, so a cancelled object produces no file.
    if (c->cancelled) return;
  }
  if (!c->per_object) return;
  if (any_texel_written(c)) c->covered = true;

  // The next object starts from an empty image, whatever happens here.
  struct Reset {
    zalrtt_context *c;
    // zalrtt_shade_texel skips texels marked as written, so marks left by this object would block
    // the next one. As a destructor it also runs when the code below runs out of memory.
    ~Reset() { std::fill(c->image.begin(), c->image.end(), (unsigned char)ZALRTT_UNWRITTEN); }
  } reset{c};
  const std::string file = zalrtt_object_file_name(c->base_name, job.name);
  try {
    std::vector<unsigned char> result = reduced_image(c);
    int w = written_side(c, c->width), h = written_side(c, c->height);
    // The bake is fitted to the texture's size before the two are combined, so the file takes that
    // size: a 1024 x 1024 bake over a 256 x 128 texture is written as 256 x 128.
    if (c->combine && c->texture) {
      const int tw = c->texture_width, th = c->texture_height;
      std::vector<unsigned char> fitted((size_t)tw * th * ZALRTT_TEXEL_BYTES);
      zalrtt_resample_image(result.data(), fitted.data(), w, h, ZALRTT_TEXEL_BYTES, tw, th,
                            ZALRTT_TEXEL_BYTES);
      zalrtt_modulate_image(c->texture, fitted.data(), tw, th, c->texture_depth,
                            ZALRTT_TEXEL_BYTES);
      result.swap(fitted);
      w = tw;
      h = th;
    }
    if (write_result(c, file, result.data(), w, h) && c->apply) apply_texture(job.object, file);
  } catch (const std::bad_alloc &) {
    message_dialog("Out of memory.");
    c->failures.push_back(file + ": out of memory");
  }
}

void zalrtt_render(zalrtt_context *c) {
  for (zalrtt_bake_object &job : c->objects) {
    bake_object(job, c);
    if (c->cancelled) return;
  }
}

// Fills three circles of eight offsets, cosines in ring[0..23] and sines in ring[24..47], which
// the shader reads as ring[j] and ring[24 + j]. In occlusion mode r = 1, k = 2 puts about 0 in
// ring[10] and 0.5 in ring[34]. Added to a unit axis, the widest radius 0.75 tilts a ray by about
// 37 degrees, and 0.15 by under 9.
static void make_ring(zalrtt_context *c) {
  const float wide[3] = {0.25f, 0.50f, 0.75f}, narrow[3] = {0.05f, 0.10f, 0.15f};
  const float *radius = c->mode == ZALRTT_OCCLUSION ? wide : narrow;
  for (int r = 0; r < 3; r++)
    for (int k = 0; k < 8; k++) {
      const double a = k * M_PI / 4;
      c->ring[8 * r + k] = (float)cos(a) * radius[r];
      c->ring[24 + 8 * r + k] = (float)sin(a) * radius[r];
    }
}

// Lets the position mode scale a coordinate to 0..1: an extent of 2..6 gives 0.25, so 5 becomes (5
// - 2) * 0.25 = 0.75. A flat or non-finite extent gives 0, so that axis bakes as 0 instead of
// dividing by zero.
static float inverse_extent(float lo, float hi) {
  const float e = fabsf(hi - lo);
  return e > 0 && isfinite(e) ? 1 / e : 0;
}

// Runs the whole bake and releases its buffers at the end. Returns 0 when memory runs out while
// gathering or saving the single image, or when the tree can't be built. A cancelled bake or a
// failed write still returns 1, so callers need c->cancelled and c->failures as well.
int zalrtt_export(const char *file_name, QBObject *top, zalrtt_context *c) {
  debugf("*** zalrtt_export %s\n", qb_object_get_name(top));
  debugf("render to texture, width: %d\n", c->width);
  debugf("render to texture, height: %d\n", c->height);
  debugf("render to texture, sampling: %d\n", c->supersample);
  c->width = std::max<int>(c->width, ZALRTT_MIN_SIZE);
  c->height = std::max<int>(c->height, ZALRTT_MIN_SIZE);
  if (c->supersample < 0) c->supersample = 0;
  c->bpp = ZALRTT_TEXEL_BYTES;
  c->ray_length = 10000;
  c->last_percent = 0;
  c->lights.clear();
  c->texture = nullptr;
  c->diffuse[0] = c->diffuse[1] = c->diffuse[2] = 1;
  // Matches no valid palette index, so the first such material triggers a lookup.
  c->palette_index = -1;
  c->file_name = file_name;
  c->base_name = zalrtt_base_name(c->file_name);
  // From here on width and height mean the enlarged image: 512 with a factor of 2 becomes 1024.
  // The dilation grows with it, to 8, so the border keeps its width after the reduction.
  if (c->supersample > 0) {
    c->width *= c->supersample;
    c->height *= c->supersample;
    c->dilation = 4.0f * (float)c->supersample;
  }
  // Must follow the enlargement, since the shader applies these to sample positions in the
  // enlarged image.
  c->inv_width = 1 / (float)c->width;
  c->inv_height = 1 / (float)c->height;
  make_ring(c);

  bool ok = true;
  try {
    c->image.assign((size_t)c->width * c->height * ZALRTT_TEXEL_BYTES,
                    (unsigned char)ZALRTT_UNWRITTEN);
    if (c->interactive) {
      // Shown now, while the geometry is gathered, not at the first step of
      // the progress bar.
      display_message("Preparing geometry... please wait...");
      handle_tcl_events();
    }
    debugf("Render-to-texture, building geometry list...\n");
    zalrtt_buildlist(top, c);
  } catch (const std::bad_alloc &) {
    message_dialog("Out of memory.");
    ok = false;
  }
  // Only these two modes cast rays, so the others skip the cost of the tree.
  if (ok && (c->mode == ZALRTT_LIGHTING || c->mode == ZALRTT_OCCLUSION)) {
    debugf("Render-to-texture, building tree...\n");
    ok = zalrtt_buildtree(c) != 0;
  }
  if (ok) {
    // The box is complete only once the gathering has succeeded.
    c->inv_extent = {inverse_extent(c->bbmin.x, c->bbmax.x),
                     inverse_extent(c->bbmin.y, c->bbmax.y),
                     inverse_extent(c->bbmin.z, c->bbmax.z)};
    // Stands in for a scene without lights. At strength 1000 an unblocked surface reaches full
    // white as soon as n.L is 0.001.
    if (c->lights.empty()) c->lights.push_back({{0, 1000, 0}, {1, 1, 1}, 1000});
    c->counter = 0;
    c->total = (int)c->list.size();
    if (c->interactive) display_message("Rendering...");
    debugf("Render-to-texture, rendering...\n");
    zalrtt_render(c);
  }
  if (ok && !c->per_object && !c->cancelled) {
    debugf("Render-to-texture, saving images...\n");
    if (any_texel_written(c)) c->covered = true;
    try {
      std::vector<unsigned char> result = reduced_image(c);
      const int w = written_side(c, c->width), h = written_side(c, c->height);
      if (write_result(c, c->file_name, result.data(), w, h) && c->apply)
        apply_texture(top, c->file_name);
    } catch (const std::bad_alloc &) {
      message_dialog("Out of memory.");
      ok = false;
    }
  }
  debugf("Render-to-texture, cleaning up...\n");
  if (c->interactive) {
    display_message("%s", "");
    set_progress_bar(0);
  }
  // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
  std::vector<unsigned char>().swap(c->image);
  std::vector<zalrtt_triangle>().swap(c->list);
  std::vector<zalrtt_bake_object>().swap(c->objects);
  zalrtt_destroy_tree(&c->tree);
  return ok ? 1 : 0;
}
