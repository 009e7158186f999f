// Drawing large client arrays a piece at a time, with the software
// rasterizer kept at most a little behind.
//
// A draw call is queued by the driver and rasterized while later calls are
// prepared. When a frame of millions of primitives is queued faster than it
// is rasterized, the driver keeps the memory of every queued batch, and it
// keeps those batches for the rest of the run: a view that once drew a
// large scene held hundreds of megabytes after the scene was gone. So the
// arrays go in pieces, and after every so many primitives the caller waits
// until the batch before the last has been drawn (a fence, where the GL has
// them); one batch is prepared while the one before it is drawn. The
// primitives go in the same order, so the picture is the same.
#ifndef QUIB_VIEW_DRAW_PIECES_H
#define QUIB_VIEW_DRAW_PIECES_H

#include <GL/gl.h>

// glDrawElements of `count` unsigned indices (`per_primitive` indices a
// primitive) from the client array `indices`, in pieces.
void draw_elements_in_pieces(GLenum mode, unsigned per_primitive, unsigned count, const unsigned *indices);
// glDrawArrays of GL_POINTS from `first`, in pieces.
void draw_points_in_pieces(unsigned first, unsigned count);
// Ends the current run of pieces (call before the context changes): the
// fence still waited for is given back without waiting.
void draw_pieces_end(void);

#endif
