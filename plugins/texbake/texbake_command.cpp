// The plug-in's commands: zalrtt_show_dialog opens the script's dialog,
// zalrtt_texbake checks its words, asks for the file and runs one bake.
#include <limits.h>
#include <math.h>
#include <stdint.h>

#include <string>

#include "texbake.h"

static const char kUsage[] =
    "<applytetures> <width> <height> <supersample> <render mode> <normal map mode> <per "
    "object textures> <combine result>";
static const char kDescription[] =
    "Render to texture. applytextures - load/set ttga files as tetures. Width is the texture "
    "width. Height is the texture height. Supersample is the range of supersampling to apply "
    "(higher is smoother but slower). Render mode is the type of data to render to the texture "
    "(see texbake.tcl for list of valid types). Normal map mode indicates whether to use object "
    "space normal maps, tangent space normal maps, or none. Per object textures allows each "
    "object in the scene to have its own map. Set combine result to true to combine the "
    "existing diffuse map with the output light map.";

// Truncation toward zero of a finite word, held inside the int range (a
// switch word of 1e20 stays "on", a mode of 1e20 stays outside 0..6).
static int truncate_word(float word) {
  if (word >= 1e9f) return 1000000000;
  if (word <= -1e9f) return -1000000000;
  return (int)word;
}

int zalrtt_read_settings(int apply, const float *words, zalrtt_settings *s,
                         std::string *message) {
  for (int i = 0; i < 7; i++) {
    if (!isfinite(words[i])) {
      *message = "The width, height, supersampling and mode words must be numbers.";
      return 0;
    }
  }
  s->apply = apply;
  s->width = truncate_word(words[0]);
  s->height = truncate_word(words[1]);
  s->supersample = truncate_word(words[2]);
  s->mode = truncate_word(words[3]);
  s->normal_map = truncate_word(words[4]);
  s->per_object = truncate_word(words[5]);
  s->combine = truncate_word(words[6]);
  if (s->width > ZALRTT_MAX_SIDE || s->height > ZALRTT_MAX_SIDE) {
    *message = "The texture size " + std::to_string(s->width) + " x " +
               std::to_string(s->height) + " is too large: each side can be at most " +
               std::to_string((int)ZALRTT_MAX_SIDE) + " texels.";
    return 0;
  }
  // The sides the bake rasterises at, and its buffer, must be representable.
  const long long w = s->width < ZALRTT_MIN_SIZE ? ZALRTT_MIN_SIZE : s->width;
  const long long h = s->height < ZALRTT_MIN_SIZE ? ZALRTT_MIN_SIZE : s->height;
  const long long f = s->supersample > 0 ? s->supersample : 1;
  size_t bytes = 0;
  if (w * f > INT_MAX || h * f > INT_MAX ||
      __builtin_mul_overflow((size_t)(w * f), (size_t)(h * f), &bytes) ||
      __builtin_mul_overflow(bytes, (size_t)ZALRTT_TEXEL_BYTES, &bytes)) {
    *message = "Supersampling " + std::to_string(s->supersample) + " times makes the " +
               std::to_string(w) + " x " + std::to_string(h) + " texture too large to bake.";
    return 0;
  }
  return 1;
}

static bool bake_running = false;

void zalrtt_texbake(int apply, float width, float height, float supersample, float mode,
                    float normal_map, float per_object, float combine, float, float, float,
                    float, float, float, float) {
  const float words[7] = {width, height, supersample, mode, normal_map, per_object, combine};
  zalrtt_settings settings;
  std::string problem;
  if (!zalrtt_read_settings(apply, words, &settings, &problem)) {
    message_dialog("texbake : %s", problem.c_str());
    return;
  }
  // The progress bar lets the interface run: a second bake may not start
  // inside the first.
  if (bake_running) {
    message_dialog("texbake : A texture is being rendered already.");
    return;
  }
  zalrtt_context context;
  zalrtt_context_init(&context, &settings);
  if (context.combine && !context.per_object) {
    message_dialog(
        "You must enable multiple textures (\"Append object name to texture name\") in order to "
        "bake combined results.");
    return;
  }
  static const char *filters[] = {"Truevision Targa", ".tga", "All files", "*", nullptr};
  const char *answer = qb_get_export_filename("Render to Texture", filters);
  if (!answer || !*answer) return;
  const std::string file = answer;

  // The chooser has just closed over the views, and the views skip their
  // repaints while the progress bar shows: they are painted first, so the
  // bake does not run under the chooser's picture.
  redraw_all();
  bake_running = true;
  set_progress_bar(1);
  const int ok = zalrtt_export(file.c_str(), (QBObject *)qb_get_world(), &context);
  set_progress_bar(0);
  bake_running = false;
  // The views skipped their repaints while the bar showed, and may show
  // new textures now.
  redraw_all();

  if (!ok) {
    display_message("Render to texture: Out of memory.");
  } else if (!context.failures.empty()) {
    std::string all;
    for (const std::string &f : context.failures) all += "\n" + f;
    display_message("Render to texture: Could not write %s", context.failures[0].c_str());
    message_dialog("texbake : Could not write %zu file(s):%s", context.failures.size(),
                   all.c_str());
  } else if (context.cancelled) {
    display_message("Render to texture: Cancelled.");
  } else if (!context.covered) {
    // Short enough for the status line of a window of common size.
    display_message("Render to texture: nothing baked: no surface has texture coordinates in 0..1.");
  } else {
    display_message("Render to texture: Done.");
  }
}

void zalrtt_show_dialog(void) { tcl_command("zaltexbake_dialog"); }

void zalrtt_register(const char *folder) {
  const std::string script = std::string(folder ? folder : ".") + "/texbake.tcl";
  tcl_eval_file(script.c_str());
  qb_add_command("zalrtt_show_dialog", QB_COMMAND_FUNC(zalrtt_show_dialog));
  qb_add_command_full("zalrtt_texbake", QB_COMMAND_FUNC(zalrtt_texbake), 15, "dffffffffffffff",
                      kUsage, kDescription);
  qb_add_tools_menu_item("Render to texture...", "quib zalrtt_show_dialog", "Render to texture.");
}
