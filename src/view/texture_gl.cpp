// Texture images as GL textures, and the background image of a view.
#include "quib/gl_texture.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>

#include "quib/image.h"
#include "quib/list.h"
#include "quib/pref_values.h"
#include "quib/texture.h"
#include "quib/view.h"
#include "quib/window.h"

// Uploads images as mipmapped textures, binds them for drawing and paints a view's background
// picture, either as a textured quad or as raw pixels. An image's index field holds its GL name,
// and gl_version_1_0 decides throughout whether that name is a display list or a texture object.
// texture_build must have run on an image before bind_texture can make it current.
static int mag_filter = GL_LINEAR;
// Both filters are read only by texture_build, so a change through the setters reaches textures
// built afterwards.
static int min_filter = GL_LINEAR_MIPMAP_LINEAR;

// Depth is bytes per pixel. The default would take an out-of-range depth for RGBA, so callers
// check image_is_drawable first.
static GLenum pixel_format(int depth) {
  switch (depth) {
    case 1: return GL_LUMINANCE;
    case 2: return GL_LUMINANCE_ALPHA;
    case 3: return GL_RGB;
    default: return GL_RGBA;
  }
}

// An image whose pixels can be handed to GL as they are.
static bool image_is_drawable(const QBImage *image) {
  return image->data && image->width > 0 && image->height > 0 && image->depth >= 1 &&
         image->depth <= 4;
}

unsigned texture_new_name(void) {
  if (gl_version_1_0) return glGenLists(1);
  GLuint name = 0;
  glGenTextures(1, &name);
  return name;
}

// Name 0 means none and is skipped. The caller must zero the image's index itself, since
// texture_build makes a new name only when the index is 0.
void texture_delete_name(unsigned name) {
  if (!name) return;
  if (gl_version_1_0) {
    glDeleteLists(name, 1);
    return;
  }
  GLuint n = name;
  glDeleteTextures(1, &n);
}

void texture_build(QBImage *image) {
  if (!image) return;
  debugf("texturebuild image=%x\n", (unsigned)(size_t)image);
  if (!image->index) image->index = texture_new_name();
  const bool drawable = image_is_drawable(image);
  // Bound before the parameters below are set, because GL stores them in the texture object that
  // is current.
  if (!gl_version_1_0) glBindTexture(GL_TEXTURE_2D, image->index);
  // Rows are packed without padding: a 3-pixel RGB row takes 9 bytes, where GL's default alignment
  // of 4 would step 12.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag_filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min_filter);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  if (!drawable) {
    // A texture that failed to load keeps its name; drawing leaves it out.
    std::printf("texture_build - image %s has no pixels\n", image->name ? image->name : "");
    return;
  }
  if (gl_version_1_0) {
    // GL 1.0 has no texture objects, so the upload is compiled into a list. GL_COMPILE records it
    // without running it; bind_texture's glCallList does the upload.
    glNewList(image->index, GL_COMPILE);
    gluBuild2DMipmaps(GL_TEXTURE_2D, image->depth, image->width, image->height,
                      pixel_format(image->depth), GL_UNSIGNED_BYTE, image->data);
    glEndList();
  } else {
    debugf("binding texture with index %d\n", (int)image->index);
    glBindTexture(GL_TEXTURE_2D, image->index);
    gluBuild2DMipmaps(GL_TEXTURE_2D, image->depth, image->width, image->height,
                      pixel_format(image->depth), GL_UNSIGNED_BYTE, image->data);
  }
}

void bind_texture(QBImage *image) {
  if (!image) return;
  glEnable(GL_TEXTURE_2D);
  if (gl_version_1_0)
    glCallList(image->index);
  else
    glBindTexture(GL_TEXTURE_2D, image->index);
  // Drops nearly transparent fragments so that they write neither colour nor depth. The test stays
  // on after this call, and images of other depths do not turn it off, so the caller must disable
  // it.
  if (image->depth == 4) {
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.01f);
  }
}

void bind_texture_id(int id) {
  QBImage *image = texture_id_to_image(id);
  if (!image) {
    std::printf("bind_texture_id - error getting texture from id %d\n", id);
    return;
  }
  bind_texture(image);
}

int qb_set_opengl_texture_mag_filter(int filter) {
  int old = mag_filter;
  mag_filter = filter;
  return old;
}

int qb_set_opengl_texture_min_filter(int filter) {
  int old = min_filter;
  min_filter = filter;
  return old;
}

void qb_set_mipmap_nearest(void) {
  mag_filter = GL_NEAREST;
  min_filter = GL_NEAREST_MIPMAP_NEAREST;
}

// A power of two has a single bit set, so n & (n - 1) clears it to 0: 8 & 7 is 0, but 6 & 5 is 4.
// 1 is not accepted.
int is_power_of_2(int n) { return n >= 2 && (n & (n - 1)) == 0; }

// ---------------------------------------------------------------- background

void draw_background_image(QBViewWin *view) {
  QBImage *image = view->background_image;
  if (!image || !image_is_drawable(image)) return;
  const float z = view->scale / 100.0f * view->background_image_scale;
  // Written as a negation so that a NaN scale is rejected along with zero and negative ones.
  if (!(z > 0)) return;
  Point3 origin = {0, 0, 0};
  int ox = 0, oy = 0;
  view->point2xy(&origin, &ox, &oy);
  const int half_w = image->width / 2, half_h = image->height / 2;
  // Offsets count in image pixels and grow with the zoom. With ox 400, width 200, offset 10 and z
  // 2, left is 400 - (10 + 100) * 2 = 180.
  const int left = (int)(ox - (view->background_image_xoffset + half_w) * z);
  const int top = (int)(oy - (view->background_image_yoffset + half_h) * z);

  if (prefs_use_textures_for_background_images) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_LOGIC_OP);
    glDisable(GL_LIGHTING);
    glDisable(GL_LINE_STIPPLE);
    glDisable(GL_COLOR_LOGIC_OP);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    bind_texture(image);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glColor3f(1, 1, 1);
    const float right = left + image->width * z, bottom = top + image->height * z;
    // The corners are window pixels counted from the top, so this path relies on the matrices
    // already in force, unlike the pixel copy below, which loads its own. t = 1 goes to the top
    // edge because the image's first row is its bottom one.
    glBegin(GL_QUAD_STRIP);
    glTexCoord2f(0, 1), glVertex2f((float)left, (float)top);
    glTexCoord2f(0, 0), glVertex2f((float)left, bottom);
    glTexCoord2f(1, 1), glVertex2f(right, (float)top);
    glTexCoord2f(1, 0), glVertex2f(right, bottom);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_ALPHA_TEST);
    return;
  }

  // Pixels copied as they are, clipped at the window's left and bottom
  // edges by skipping columns and rows (a raster position outside the
  // window would drop the whole image).
  int w = 0, h = 0;
  QBViewWin::opengl_get_viewport_size(&w, &h);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  gluOrtho2D(0, w, 0, h);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glPixelZoom(z, z);
  int x0 = left;
  // Raster positions count upwards from the window's bottom, hence h - oy.
  int y0 = (int)(h - oy - (view->background_image_yoffset + half_h) * z);
  int skip_pixels = 0, skip_rows = 0;
  int width = image->width, height = image->height;
  if (x0 < 0) {
    // Window pixels are turned back into image columns: x0 = -25 at z = 2 skips 12 columns,
    // leaving 88 of 100.
    skip_pixels = (int)(-x0 / z);
    width -= skip_pixels;
    x0 = 0;
  }
  if (y0 < 0) {
    skip_rows = (int)(-y0 / z);
    height -= skip_rows;
    y0 = 0;
  }
  // An image lying wholly beyond the left or bottom edge has nothing left after the skips.
  if (width > 0 && height > 0) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GL must still step by the full image row, although width may have been reduced.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, image->width);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, skip_pixels);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, skip_rows);
    glRasterPos2i(x0, y0);
    glDrawPixels(width, height, pixel_format(image->depth), GL_UNSIGNED_BYTE, image->data);
    // Unpack settings are global GL state; left set, they would skew later texture uploads.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  }
  glPixelZoom(1, 1);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}
