/*
 * Handles the mapping command sent by the dialog: it parses the words, collects the selected
 * surfaces, records an undo step and hands them to the mapping function for the chosen style.
 * Parsing is finished before the undo step, so a refused word ends the command with a message and
 * no surface mapped. Messages and the subdivision script go through a global pair of function
 * pointers, which can be pointed elsewhere than the host.
 */
#include "coordwrap_command.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "coordwrap_map.h"
#include "coordwrap_styles.h"
#include "quib/messages.h"
#include "quib/selection.h"
#include "quib/tcl.h"
#include "quib/undo_steps.h"
#include "quib/view.h"

namespace {

// The text is passed as an argument, so a percent sign in a user's word is not taken as a format.
void host_dialog(const char *text) { message_dialog("%s", text); }
void host_script(const char *script) { tcl_command("%s", script); }

void refuse(const char *format, const char *word) {
  char text[1024];
  std::snprintf(text, sizeof text, format, word);
  coordwrap_feedback.dialog(text);
}

bool read_int(const char *word, int *out) { return std::sscanf(word, "%d", out) == 1; }

// A number that gives no finite value (or, for a stretch, 0) would put
// infinite or undefined coordinates into the model.
bool read_number(const char *word, double *out, bool nonzero) {
  float f;
  // %g also accepts words such as "inf" and "nan", so a successful read alone is not enough.
  if (std::sscanf(word, "%g", &f) != 1 || !std::isfinite(f)) return false;
  if (nonzero && f == 0) return false;
  *out = f;
  return true;
}

}  // namespace

CoordwrapFeedback coordwrap_feedback = {host_dialog, host_script};

void wyncoordwrap_go(int argc, char **argv) {
  // argv[0] is the command's name, so ten entries mean nine parameters; further ones are ignored.
  if (argc < 10) {
    coordwrap_feedback.dialog("Insufficient parameters passed to coordwrap plugin");
    return;
  }
  CoordwrapMap map;
  wyncoordwrap_subdiv_map(&map);
  int style, align;
  if (!read_int(argv[1], &style)) return refuse("Error parsing UV map type (%s)", argv[1]);
  // The alignment must parse for every style, though only 7, 8 and 10 use its value.
  if (!read_int(argv[8], &align)) return refuse("Error parsing Sphere/Cylinder alignment: (%s)", argv[8]);
  // The styles around an axis know only X, Y and Z: another number is no alignment.
  const bool around_axis = style == 7 || style == 8 || style == 10;
  if (around_axis && (align < 0 || align > 2))
    return refuse("Error parsing Sphere/Cylinder alignment: (%s)", argv[8]);
  CoordwrapGlobal global;
  if (style == 11) {
    static const char *const what[] = {"stretch (x)", "stretch (y)", "shift (x)", "shift (y)", "rotate"};
    double *values[] = {&global.stretch_x, &global.stretch_y, &global.shift_x, &global.shift_y, &global.rotate};
    // argv[2] to argv[6] fill the five values in order and are read for style 11 only; i < 2 marks
    // the two stretches, which may not be 0.
    for (int i = 0; i < 5; i++)
      if (!read_number(argv[2 + i], values[i], i < 2)) {
        std::string format = std::string("Error parsing UV map global coordinates: ") + what[i] + " (%s)";
        return refuse(format.c_str(), argv[2 + i]);
      }
  }
  map.use_subdivision = std::atoi(argv[7]) != 0;
  map.pole_fix = std::atoi(argv[9]) != 0;

  listitem *surfaces = qb_selection_get_whole_surfaces_all();
  // A step that cannot be recorded (another one is running) maps nothing.
  if (surfaces && !add_undo_texture_coords("uv map", surfaces, nullptr)) list_free(&surfaces);
  // Null for an empty selection, and also after a refused undo step, which relies on list_free
  // clearing the pointer.
  if (surfaces) {
    // Measured once, before any coordinates change, over the whole selection, so its surfaces
    // share one set of bounds.
    const CoordwrapBounds bounds = wyncoordwrap_bounds(surfaces, map);
    if (style >= 1 && style <= 6)
      wyncoordwrap_planar(surfaces, map, bounds, style);
    else if (style == 7)
      wyncoordwrap_spherical(surfaces, map, bounds, align);
    else if (style == 8)
      wyncoordwrap_cylindrical(surfaces, map, bounds, align);
    else if (style == 10)
      wyncoordwrap_capped_cylinder(surfaces, map, bounds, align);
    else if (style == 11)
      wyncoordwrap_global(surfaces, map, global);
    else
      wyncoordwrap_box_by_normal(surfaces, map, bounds);
  }
  if (!map.empty()) coordwrap_feedback.script("quib remake_subdivisions");
  list_free(&surfaces);
  selection_changed("coordwrap");
  redraw_all();
  display_status();
}
