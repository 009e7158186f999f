/* Texture images as OpenGL textures in the views' contexts: building an
 * image's mipmapped texture, binding it for drawing, the filters that new
 * textures get, and the background image of an orthographic view.
 *
 * Every function works in the GL context that is current: the caller makes
 * the wanted context current first. */
#ifndef QUIB_GL_TEXTURE_H
#define QUIB_GL_TEXTURE_H

class QBImage;
class QBViewWin;

/* Gives the image a GL name when it has none and builds its mipmapped
 * texture (repeat wrapping, the current filters, modulate). An image
 * without pixels or with a bad size gets a name but no pixels. */
void texture_build(QBImage *image);
/* GL_TEXTURE_2D on and the image bound; an RGBA image also turns on the
 * alpha test (texels of alpha 0.01 or less are not drawn). */
void bind_texture(QBImage *image);
/* bind_texture of the texture table's image of that id; an id without
 * image prints a console line. */
void bind_texture_id(int id);
/* The filters for textures built from now on; each returns the previous one. */
int qb_set_opengl_texture_mag_filter(int filter);
int qb_set_opengl_texture_min_filter(int filter);
/* Nearest filtering for textures built from now on (command mipmap_set_nearest). */
void qb_set_mipmap_nearest(void);
/* 1 when n is 2, 4, 8, ...; 0 otherwise (also 0 and 1). */
int is_power_of_2(int n);
/* A new GL texture name (a display list in a GL 1.0 context). */
unsigned texture_new_name(void);
/* Gives a name from texture_new_name back in the current context. */
void texture_delete_name(unsigned name);
/* The view's background image behind an orthographic frame, in window
 * pixels (prepare_opengl_mouse done). */
void draw_background_image(QBViewWin *view);

#endif
