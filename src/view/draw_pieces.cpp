// Drawing large client arrays a piece at a time (see draw_pieces.h).
#include "view/draw_pieces.h"

#include <GL/glext.h>
#include <GL/glx.h>

#include <cstdio>

#include "view/gl_extensions.h"

namespace {

// Primitives in one draw call, and between two waits. A piece of this size
// keeps the driver's copy of the corners it refers to at a few hundred
// kilobytes; a batch of this size keeps what the driver holds after a large
// scene at a few megabytes a view. Larger pieces and batches keep more and
// draw no faster on a busy machine: 16384 kept about 12 MB more than 4096
// with a scene of 10^6 quads shown in four views, 65536 about 40 MB more.
const unsigned kPiece = 4096;
const unsigned long kBatch = 4096;

struct Fences {
  bool looked = false;
  PFNGLFENCESYNCPROC fence = nullptr;
  PFNGLCLIENTWAITSYNCPROC wait = nullptr;
  PFNGLDELETESYNCPROC remove = nullptr;
} fences;

GLsync pending = nullptr;
unsigned long since_fence = 0;

// Fences come with GL 3.2 or the ARB_sync extension.
bool have_fences() {
  if (!fences.looked) {
    fences.looked = true;
    const char *version = (const char *)glGetString(GL_VERSION);
    const char *extensions = (const char *)glGetString(GL_EXTENSIONS);
    int major = 0, minor = 0;
    if (version) std::sscanf(version, "%d.%d", &major, &minor);
    const bool listed = (major > 3 || (major == 3 && minor >= 2)) ||
                        gl_extension_listed(extensions, "GL_ARB_sync");
    if (listed) {
      fences.fence = (PFNGLFENCESYNCPROC)glXGetProcAddressARB((const GLubyte *)"glFenceSync");
      fences.wait = (PFNGLCLIENTWAITSYNCPROC)glXGetProcAddressARB((const GLubyte *)"glClientWaitSync");
      fences.remove = (PFNGLDELETESYNCPROC)glXGetProcAddressARB((const GLubyte *)"glDeleteSync");
    }
  }
  return fences.fence && fences.wait && fences.remove;
}

// Counts the primitives just queued; at every batch, waits for the previous
// batch's fence and sets one after this batch.
void queued(unsigned long primitives) {
  since_fence += primitives;
  if (since_fence < kBatch || !have_fences()) return;
  since_fence = 0;
  if (pending) {
    fences.wait(pending, GL_SYNC_FLUSH_COMMANDS_BIT, ~(GLuint64)0);
    fences.remove(pending);
  }
  pending = fences.fence(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
}

}  // namespace

void draw_elements_in_pieces(GLenum mode, unsigned per_primitive, unsigned count, const unsigned *indices) {
  const unsigned piece = kPiece * per_primitive;
  for (unsigned done = 0; done < count; done += piece) {
    const unsigned n = count - done < piece ? count - done : piece;
    glDrawElements(mode, (GLsizei)n, GL_UNSIGNED_INT, indices + done);
    queued(n / per_primitive);
  }
}

void draw_points_in_pieces(unsigned first, unsigned count) {
  for (unsigned done = 0; done < count; done += kPiece) {
    const unsigned n = count - done < kPiece ? count - done : kPiece;
    glDrawArrays(GL_POINTS, (GLint)(first + done), (GLsizei)n);
    queued(n);
  }
}

void draw_pieces_end(void) {
  if (pending) fences.remove(pending);
  pending = nullptr;
  since_fence = 0;
}
