/*
 * Checks the words of a relief request, turns the chosen texture into a grid object and adds it to
 * the world as one undoable step. The dialog command fills a Tcl list whose positions serve as the
 * texture ids that the build command later receives. Messages and Tcl calls go through the hooks
 * in depthmold_feedback, while the object, undo and redraw functions are called directly. Every
 * refusal of the input comes before the object is built, so only a failed undo step leaves
 * something to free.
 */
#include "depthmold_command.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "depthmold_grid.h"
#include "quib/entity.h"
#include "quib/image.h"
#include "quib/messages.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/tcl.h"
#include "quib/texture.h"
#include "quib/undo_steps.h"
#include "quib/view.h"

namespace {

// The text is passed through "%s" so that a percent sign in it, say from a typed word, is not read
// as a format.
void host_dialog(const char *text) { message_dialog("%s", text); }
void host_status(const char *text) { display_message("%s", text); }
void host_call(const char *command, const char *const *words, int count) { tcl_callv(command, words, count); }
const char *host_variable(const char *name) { return tcl_get_string(name); }

// The attribute makes the compiler check the arguments from the third on against the format.
void say(void (*hook)(const char *), const char *format, ...) __attribute__((format(printf, 2, 3)));
void say(void (*hook)(const char *), const char *format, ...) {
  // vsnprintf cuts a longer message at 1023 characters and still ends it with a zero.
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  hook(text);
}

}  // namespace

DepthmoldFeedback depthmold_feedback = {host_dialog, host_status, host_call, host_variable};

// A negative id skips the lookup and ends like an id without an image. The sizes are written only
// on success.
int wyndepthmold_get_image(int id, unsigned char **pixels, int *width, int *height, int *depth) {
  QBImage *image = id >= 0 ? texture_id_to_image(id) : nullptr;
  if (!image) {
    depthmold_feedback.status("Could not get image from object.");
    return -2;
  }
  *pixels = qb_image_get_data(image);
  if (!*pixels) {
    depthmold_feedback.status("Could not get image data.");
    return -3;
  }
  qb_image_get_dim(image, width, height, depth);
  return 0;
}

void wyndepthmold_showwin(void) {
  const int count = qb_get_num_textures();
  if (count <= 0) {
    depthmold_feedback.dialog(
        "depthmold : no textures are loaded.  Load a texture in Quib to use as a base image.");
    return;
  }
  depthmold_feedback.call("wyndepthmold_dialog", nullptr, 0);
  const char *list = depthmold_feedback.variable("UI(wyndepthmoldlisttex)");
  if (!list) return;
  // Copied so that the name does not depend on the hook's pointer while the calls below run Tcl.
  const std::string widget = list;
  // Entries of an earlier opening must go first, or the positions would no longer equal the
  // texture ids.
  const char *clear[] = {"delete", "0", "end"};
  depthmold_feedback.call(widget.c_str(), clear, 3);
  // Each name is one literal word: brackets, dollars and quotes in it show
  // as typed.
  for (int id = 0; id < count; id++) {
    char *name = nullptr;
    QBImage *image = texture_id_to_image(id);
    if (image) qb_entity_get_string_value((QBEntity *)image, "name", &name);
    // A texture without an image or a name still gets an empty entry, which keeps the later
    // positions in step with their ids.
    const char *insert[] = {"insert", "end", name ? name : ""};
    depthmold_feedback.call(widget.c_str(), insert, 3);
  }
}

void wyndepthmold_go(int argc, char **argv) {
  if (argc < 5) {
    depthmold_feedback.dialog("depthmold : insufficient parameters");
    return;
  }
  int id = -1, max_vertices = 0;
  float size, height;
  // An unreadable id becomes -1, which the image lookup below refuses.
  if (std::sscanf(argv[1], "%d", &id) != 1) id = -1;
  // sscanf stops at the first character that does not fit, so "12cm" is read as 12.
  if (std::sscanf(argv[2], "%g", &size) != 1)
    return say(depthmold_feedback.dialog, "depthmold : could not read maximum width/depth %s", argv[2]);
  if (std::sscanf(argv[3], "%g", &height) != 1)
    return say(depthmold_feedback.dialog, "depthmold : could not read height %s", argv[3]);
  // "not above zero" also catches NaN.
  if (!(size > 0) || size > 1e30f)
    return depthmold_feedback.dialog("depthmold : distance must be greater than zero");
  if (!(height > 0) || height > 1e30f)
    return depthmold_feedback.dialog("depthmold : height must be greater than zero");
  // The maximum has no range check here: zero or a negative number yields a 0 x 0 grid, which is
  // refused below.
  if (std::sscanf(argv[4], "%d", &max_vertices) != 1)
    return say(depthmold_feedback.dialog, "depthmold : could not read maximum number of vertices %s", argv[4]);

  unsigned char *pixels = nullptr;
  int w = 0, h = 0, depth = 0;
  if (wyndepthmold_get_image(id, &pixels, &w, &h, &depth) != 0)
    return depthmold_feedback.dialog("depthmold : could not get image data from the specified texture.");
  if (w <= 0 || h <= 0)
    return say(depthmold_feedback.dialog, "depthmold : the width/height (%d/%d) of the image is invalid", w, h);
  if (depth < 1 || depth > 4)
    return say(depthmold_feedback.dialog, "depthmold : the image has %d bytes per pixel; 1 to 4 can be read",
               depth);

  say(depthmold_feedback.status, "depthmold : creating %dx%d grid from texture.", w, h);
  int grid_w, grid_h;
  depthmold_grid_size(w, h, max_vertices, &grid_w, &grid_h);
  // Widened before multiplying: 60000 x 60000 is 3600000000, more than a 32-bit int holds.
  const long long pixel_count = (long long)w * h;
  if (grid_w < 1 || grid_h < 1)
    return say(depthmold_feedback.dialog,
               "depthmold : a maximum of %d vertices is too few for the %dx%d image: the grid would be %dx%d.",
               max_vertices, w, h, grid_w, grid_h);
  // This only informs; the build goes on with the smaller grid.
  if (grid_w != w || grid_h != h)
    say(depthmold_feedback.dialog,
        "The number of pixels in the image (%lld) exceeds the maximum number of vertices allowed (%d).  "
        "The image data will be averaged down to %d x %d vertices.",
        pixel_count, max_vertices, grid_w, grid_h);

  QBObject *relief = depthmold_build_grid({pixels, w, h, depth}, grid_w, grid_h, size, height);
  qb_object_set_crease_angle(relief, 180);
  object_calc_normals_force(relief);
  // Once the step is recorded the object is in the world and must not be freed here.
  if (!add_undoable_world_add_object("bas relief from texture", relief)) {
    object_free(relief);  // not recorded (another step is running): nothing added
    return;
  }
  find_bounding_box();
  selected_calc_normals();
  redraw_all();
  display_status();
}
