// Printing a view on one page: the view is drawn again off screen at the
// page's resolution, laid out on a white page and handed to the system's
// printing service (`lp`). The printer, page size and orientation come from
// the Print Setup dialog once it has been shown, else from the defaults.
#include "quib/print.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <tcl.h>
#include <tk.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "quib/messages.h"
#include "quib/pref_values.h"
#include "quib/tcl.h"
#include "quib/view.h"
#include "view/png_encode.h"
#include "view/print/print_layout.h"

extern char **environ;

namespace {

// Page sizes in device pixels at 300 dots per inch, portrait.
struct PageSize {
  // The name is both what the dialog's page variable is compared with and what `lp` gets as its
  // media option, so it must suit both.
  const char *name;
  int width, height;
};
// A4 is 210 mm wide: 210 / 25.4 * 300 gives 2480. The first entry is the default page.
const PageSize kPages[] = {{"A4", 2480, 3508}, {"Letter", 2550, 3300}, {"Legal", 2550, 4200}, {"A3", 3508, 4961}};

// What the Print Setup dialog chose; the defaults until it has been shown.
struct PrintSettings {
  // Also decides whether `lp` is told a page size at all.
  bool chosen = false;  // the setup dialog has been shown
  std::string printer;  // empty: the system's default printer
  PageSize page = kPages[0];
  bool landscape = false;
};

// Takes a snapshot of the global Tcl array qb_print. Without an interpreter, or unless its "setup"
// element is "1", the defaults are returned and the other elements are not read.
PrintSettings current_settings() {
  PrintSettings s;
  Tcl_Interp *interp = qb_get_tcl_interp();
  if (!interp) return s;
  auto var = [&](const char *key) -> std::string {
    const char *v = Tcl_GetVar2(interp, "qb_print", key, TCL_GLOBAL_ONLY);
    // Tcl returns null for an unset variable, and a std::string must not be built from null.
    return v ? v : "";
  };
  if (var("setup") != "1") return s;
  s.chosen = true;
  s.printer = var("printer");
  // A page name that matches no entry leaves the default A4 in place.
  for (const PageSize &p : kPages)
    if (var("page") == p.name) s.page = p;
  s.landscape = var("orientation") == "Landscape";
  return s;
}

// The framebuffer-object entry points, looked up once.
struct FboCalls {
  PFNGLGENFRAMEBUFFERSPROC gen_framebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC bind_framebuffer = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC delete_framebuffers = nullptr;
  PFNGLGENRENDERBUFFERSPROC gen_renderbuffers = nullptr;
  PFNGLBINDRENDERBUFFERPROC bind_renderbuffer = nullptr;
  PFNGLRENDERBUFFERSTORAGEPROC renderbuffer_storage = nullptr;
  PFNGLDELETERENDERBUFFERSPROC delete_renderbuffers = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC framebuffer_renderbuffer = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC check_framebuffer_status = nullptr;

  // Succeeds only if every entry point was found, so the caller can test one flag before calling
  // through any of the pointers.
  bool load() {
    auto get = [](const char *name) { return glXGetProcAddressARB((const GLubyte *)name); };
    gen_framebuffers = (PFNGLGENFRAMEBUFFERSPROC)get("glGenFramebuffers");
    bind_framebuffer = (PFNGLBINDFRAMEBUFFERPROC)get("glBindFramebuffer");
    delete_framebuffers = (PFNGLDELETEFRAMEBUFFERSPROC)get("glDeleteFramebuffers");
    gen_renderbuffers = (PFNGLGENRENDERBUFFERSPROC)get("glGenRenderbuffers");
    bind_renderbuffer = (PFNGLBINDRENDERBUFFERPROC)get("glBindRenderbuffer");
    renderbuffer_storage = (PFNGLRENDERBUFFERSTORAGEPROC)get("glRenderbufferStorage");
    delete_renderbuffers = (PFNGLDELETERENDERBUFFERSPROC)get("glDeleteRenderbuffers");
    framebuffer_renderbuffer = (PFNGLFRAMEBUFFERRENDERBUFFERPROC)get("glFramebufferRenderbuffer");
    check_framebuffer_status = (PFNGLCHECKFRAMEBUFFERSTATUSPROC)get("glCheckFramebufferStatus");
    return gen_framebuffers && bind_framebuffer && delete_framebuffers && gen_renderbuffers && bind_renderbuffer &&
           renderbuffer_storage && delete_renderbuffers && framebuffer_renderbuffer && check_framebuffer_status;
  }
};

void clear_gl_errors() {
  // glGetError hands out one recorded error per call, hence the loop. The limit of 32 ends it
  // where GL keeps reporting an error, as can happen without a current context.
  for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; i++) {
  }
}

// Draws the view off screen at width x height in its own GL context and
// returns the RGB pixels, top row first; empty when the off-screen target
// cannot be made (nothing is printed then).
std::vector<unsigned char> render_view_offscreen(QBViewWin *view, int width, int height) {
  std::vector<unsigned char> pixels;
  int view_width = 0, view_height = 0;
  qb_view_get_size(view, &view_width, &view_height);
  if (!view->togl || view_width <= 0 || view_height <= 0) return pixels;
  // Drawing needs this view's context. The window that was current before is made current again on
  // each way out from here on.
  QBWin *previous = QBWin::get_current();
  view->set_current();
  // Looked up on the first call that gets this far and kept for the rest of the run, a failed
  // lookup included.
  static FboCalls fbo;
  static const bool have_fbo = fbo.load();
  GLint max_size = 0;
  if (have_fbo) glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &max_size);
  // Without framebuffer objects max_size stays 0 and is not relied on. A page side above the limit
  // is refused before anything is allocated.
  if (!have_fbo || width > max_size || height > max_size) {
    std::printf("off-screen render of %d x %d not available\n", width, height);
    if (previous) previous->set_current();
    return pixels;
  }
  clear_gl_errors();
  GLuint framebuffer = 0, buffers[2] = {0, 0};
  fbo.gen_framebuffers(1, &framebuffer);
  fbo.bind_framebuffer(GL_FRAMEBUFFER, framebuffer);
  fbo.gen_renderbuffers(2, buffers);
  // One renderbuffer takes the colour and the other depth and stencil together, both at the full
  // render size.
  fbo.bind_renderbuffer(GL_RENDERBUFFER, buffers[0]);
  fbo.renderbuffer_storage(GL_RENDERBUFFER, GL_RGB8, width, height);
  fbo.framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, buffers[0]);
  fbo.bind_renderbuffer(GL_RENDERBUFFER, buffers[1]);
  fbo.renderbuffer_storage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  fbo.framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, buffers[1]);
  // Whether the driver accepts this pair of formats and the size is known only now, so the view's
  // state is left alone until the check has passed.
  const bool complete = fbo.check_framebuffer_status(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (complete) {
    // The view's own state is scaled for the render and put back after.
    const float scale = view->scale;
    const Point3 pan = view->pan;
    const int centre_x = view->centre_x, centre_y = view->centre_y, antialias = view->antialias;
    int viewport[4];
    double modelview[16], projmatrix[16];
    std::memcpy(viewport, view->viewport, sizeof viewport);
    std::memcpy(modelview, view->modelview, sizeof modelview);
    std::memcpy(projmatrix, view->projmatrix, sizeof projmatrix);
    // The background is a shared preference, not a member of the view, so it is changed through
    // this pointer and must be put back before another window draws with it.
    unsigned int *background = view->projection == QB_PROJ_3D ? &prefs_col_3dbackground : &prefs_col_background;
    const unsigned int saved_background = *background;
    if (prefs_printing_force_white_background) *background = 0xFFFFFF;
    // The centre moves from the middle of the window to the middle of the larger image.
    view->centre_x = width / 2;
    view->centre_y = height / 2;
    view->antialias = 0;  // the jittered passes need the window's accumulation buffer
    glViewport(0, 0, width, height);
    if (view->projection == QB_PROJ_3D) {
      render_3d(view);
    } else {
      // A 2D view carries its zoom and shift in scale and pan, so both grow with the image: from
      // 800 to 2480 pixels wide k is 3.1, and a pan of 10 becomes 31.
      const float k = (float)width / (float)view_width;
      view->scale *= k;
      view->pan.x *= k;
      view->pan.y *= k;
      view->pan.z *= k;
      render_orth(view);
    }
    glFinish();
    pixels.resize((size_t)width * height * 3);
    // With GL's default alignment of 4, a row of 2550 pixels (7650 bytes) would be padded to 7652
    // and the read would run past the end of `rows`.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    std::vector<unsigned char> rows((size_t)width * height * 3);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    const size_t stride = (size_t)width * 3;
    // GL delivers the bottom row first, so the rows are copied in reverse: with a height of 3,
    // output row 0 comes from row 2.
    for (int y = 0; y < height; y++)
      std::memcpy(&pixels[(size_t)y * stride], &rows[(size_t)(height - 1 - y) * stride], stride);
    *background = saved_background;
    // Puts back what was saved above, including the viewport and matrices, which drawing at
    // another size may have overwritten.
    view->scale = scale;
    view->pan = pan;
    view->centre_x = centre_x;
    view->centre_y = centre_y;
    view->antialias = antialias;
    std::memcpy(view->viewport, viewport, sizeof viewport);
    std::memcpy(view->modelview, modelview, sizeof modelview);
    std::memcpy(view->projmatrix, projmatrix, sizeof projmatrix);
  } else {
    std::printf("off-screen framebuffer of %d x %d incomplete\n", width, height);
  }
  // Runs for an incomplete framebuffer too. The window's own framebuffer has to be bound again
  // before GL_BACK is selected below, since a framebuffer object has no back buffer.
  fbo.bind_framebuffer(GL_FRAMEBUFFER, 0);
  fbo.delete_renderbuffers(2, buffers);
  fbo.delete_framebuffers(1, &framebuffer);
  glViewport(0, 0, view_width, view_height);
  glDrawBuffer(GL_BACK);
  glReadBuffer(GL_BACK);
  // Errors raised by the off-screen work are dropped here so that later GL checks do not report
  // them as their own.
  clear_gl_errors();
  if (previous) previous->set_current();
  return pixels;
}

// The page: white, with the image copied (scaled, nearest pixel) into the
// layout's rectangle.
std::vector<unsigned char> compose_page(const std::vector<unsigned char> &image, const PrintLayout &l, int page_width,
                                        int page_height) {
  // Every byte starts at 255, so whatever the image does not cover stays white. The image must
  // hold render_width x render_height pixels, as the indexing below relies on it.
  std::vector<unsigned char> page((size_t)page_width * page_height * 3, 255);
  for (int y = 0; y < l.height; y++) {
    const int py = l.top + y;
    if (py < 0 || py >= page_height) continue;
    // Rounds down, which keeps the source row in range: for 1500 rendered rows on 1000 page rows,
    // y = 999 reads row 1498. The product is formed in 64 bits so that large pages cannot overflow
    // it.
    const int sy = (int)((long long)y * l.render_height / l.height);
    for (int x = 0; x < l.width; x++) {
      const int px = l.left + x;
      if (px < 0 || px >= page_width) continue;
      const int sx = (int)((long long)x * l.render_width / l.width);
      std::memcpy(&page[((size_t)py * page_width + px) * 3], &image[((size_t)sy * l.render_width + sx) * 3], 3);
    }
  }
  return page;
}

// Runs `lp` on the file (words as given, no shell) and waits; the exit
// status, or -1 when it cannot be started. Its error output is kept.
int run_lp(const std::vector<std::string> &words, std::string *errors) {
  std::vector<char *> argv;
  // The pointers borrow the strings' storage, so `words` must stay unchanged until the spawn. The
  // cast only meets the signature of posix_spawnp, which does not write to them.
  for (const std::string &w : words) argv.push_back(const_cast<char *>(w.c_str()));
  argv.push_back(nullptr);
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard error and standard output share one pipe, so `errors` also collects what `lp` prints
  // on success.
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  pid_t pid;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its write end before reading, or the read loop would never see the end
  // of the output.
  close(pipe_fds[1]);
  if (spawned != 0) {
    // posix_spawnp returns the error number itself, so the message is made from that value and not
    // from errno.
    close(pipe_fds[0]);
    *errors = std::string("cannot run ") + argv[0] + ": " + std::strerror(spawned);
    return -1;
  }
  // The output is drained before waiting: a child blocked on a full pipe would never exit, and
  // waitpid would then hang.
  char buffer[512];
  ssize_t n;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) errors->append(buffer, (size_t)n);
  close(pipe_fds[0]);
  int status = 0;
  // A signal may interrupt the wait, in which case it is simply repeated; other errors give up.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A child ended by a signal has no exit status and counts as -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

void windows_print_setup_dialog(const char *window_name) {
  Tcl_Interp *interp = qb_get_tcl_interp();
  Tk_Window main = interp ? Tk_MainWindow(interp) : nullptr;
  if (!main || !window_name || !Tk_NameToWindow(interp, window_name, main)) {
    // Tk_NameToWindow leaves an error message in the interpreter for an unknown window; it is
    // cleared so that it does not turn up as another command's result.
    if (interp) Tcl_ResetResult(interp);
    return;
  }
  tcl_call("qb_print_setup_dialog", window_name, nullptr);
}

// Runs the whole job in one blocking call: settings, layout, off-screen render, page, PNG,
// temporary file, `lp`. Once the view is found, each failure ends with the "printing aborted"
// message.
void windows_print_dialog(int view_id) {
  QBViewWin *view = qb_winid_to_view(view_id);
  if (!view) {
    std::printf("windows_print_dialog - invalid viewid %d\n", view_id);
    return;
  }
  const PrintSettings settings = current_settings();
  display_message("printing...");
  int page_width = settings.page.width, page_height = settings.page.height;
  // Landscape A4 becomes 3508 x 2480 before the layout is made, so the page itself is composed
  // sideways.
  if (settings.landscape) std::swap(page_width, page_height);
  int view_width = 0, view_height = 0;
  qb_view_get_size(view, &view_width, &view_height);
  const PrintLayout layout =
      print_page_layout(view_width, view_height, page_width, page_height, prefs_printing_centre != 0);
  std::vector<unsigned char> image;
  // An all-zero layout skips the render; the empty image then leads to the abort below, as a
  // failed render or encoding does.
  if (layout.render_width > 0) image = render_view_offscreen(view, layout.render_width, layout.render_height);
  std::vector<unsigned char> png;
  if (!image.empty()) {
    std::vector<unsigned char> page = compose_page(image, layout, page_width, page_height);
    // compose_page keeps the top row first, hence false.
    png = png_encode_rgb(page.data(), page_width, page_height, false);
  }
  if (png.empty()) {
    std::printf("PRINTING: job aborted\n");
    display_message("printing aborted");
    return;
  }
  const char *tmp = std::getenv("TMPDIR");
  // A TMPDIR that is set but empty counts as unset.
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/quib-print-XXXXXX";
  // mkstemp replaces the X's in place, so from here on `path` is the name of the file it created.
  int fd = mkstemp(&path[0]);
  // A short write, for instance on a full disk, counts as failure and the partial file is removed.
  bool written = fd >= 0 && write(fd, png.data(), png.size()) == (ssize_t)png.size();
  if (fd >= 0) close(fd);
  if (!written) {
    if (fd >= 0) unlink(path.c_str());
    std::printf("PRINTING: job aborted (cannot write %s)\n", path.c_str());
    display_message("printing aborted");
    return;
  }
  std::vector<std::string> words{"lp", "-t", "Quib image", "-o", "fit-to-page"};
  // Without -d, `lp` chooses its default destination.
  if (!settings.printer.empty()) words.insert(words.end(), {"-d", settings.printer});
  if (settings.chosen) words.insert(words.end(), {"-o", std::string("media=") + settings.page.name});
  if (settings.landscape) words.insert(words.end(), {"-o", "landscape"});
  // The "--" ends the options, so the path is taken as a file name whatever it begins with.
  words.insert(words.end(), {"--", path});
  std::string errors;
  const int status = run_lp(words, &errors);
  // run_lp has waited for `lp` to exit, so the file is not removed under it; it goes whether or
  // not the job was accepted.
  unlink(path.c_str());
  if (status != 0) {
    std::printf("StartDoc failed - error code %d\n%s", status, errors.c_str());
    message_dialog("failed to print: StartDoc failed - error code %d\n%s", status, errors.c_str());
    display_message("printing aborted");
    return;
  }
  display_message("printing done.");
}
