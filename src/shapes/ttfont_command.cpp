// The TrueType text command: the font and glyph kind from the words, the
// text laid out, and the group added to the world as one undo step.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "model/feedback.h"
#include "quib/messages.h"
#include "quib/normals.h"
#include "quib/scale.h"
#include "quib/selection.h"
#include "quib/text.h"
#include "quib/undo_steps.h"
#include "shapes/ttfont.h"

namespace {

// Detail above this makes no visible difference and only dense outlines.
constexpr double kMaxDetail = 64;
// Sizes whose 26.6 value would not fit FreeType's size record.
constexpr double kMaxPointSize = 2147483647.0 / 64;

// Progress of a long layout; Escape stops it.
bool layout_progress(int done, int total) {
  set_progress_bar_tick(total, done);
  return !check_escape_pressed();
}

std::unique_ptr<FTFont> make_font(const char *path, char kind, double depth, double bevel_percent,
                                  double bevel_angle) {
  switch (kind) {
    case 'B':
    case 'b': {
      auto font = std::make_unique<FTGLBevelFont>(path);
      font->set_depth((float)depth);
      font->set_bevel((float)(bevel_percent * depth / 100), (float)bevel_angle);
      return font;
    }
    case 'E':
    case 'e': {
      auto font = std::make_unique<FTGLExtrdFont>(path);
      font->set_depth((float)depth);
      return font;
    }
    case 'O':
    case 'o':
      return std::make_unique<FTGLOutlineFont>(path);
    case 'S':
    case 's':
      return std::make_unique<FTGLPolygonFont>(path);
    default:
      return nullptr;
  }
}

}  // namespace

int ttfont_create_text_object(const char *path, const char *text, const char *type, double size,
                              double depth, double bevel_percent, double bevel_angle, double detail) {
  if (!text || !*text) {
    std::printf("ttfont: no text supplied\n");
    return 0;
  }
  std::printf("ttfont: creating text \"%s\"\n", text);
  std::unique_ptr<FTFont> font = make_font(path, type ? type[0] : 0, depth, bevel_percent, bevel_angle);
  if (!font) {
    std::printf("ttfont: unknown font object type \"%s\"\n", type ? type : "");
    return 0;
  }
  if (font->error()) {
    std::printf("ttfont: font initialization error\n");
    return 0;
  }
  // A size that is not a number, or too large for FreeType's record, is
  // refused like one FreeType cannot take.
  const bool size_usable = std::isfinite(size) && size < kMaxPointSize;
  const double whole = size_usable ? std::floor(size) : 0;
  if (!size_usable || !font->set_char_size(size >= 1 ? (unsigned)whole : 1u, kTextResolution)) {
    std::printf("ttfont: failed to set font size to %f, try another point size\n", size);
    return 0;
  }
  font->set_curve_step(detail > 0 ? (float)(1 / std::fmin(detail, kMaxDetail)) : 0.2f);
  font->set_char_map(FT_ENCODING_UNICODE);

  const bool done = font->render_text(text, layout_progress);
  if (progress_bar_is_visible()) set_progress_bar(0);
  if (!done) {
    std::printf("ttfont: cancelled\n");
    model_message("Text cancelled");
    return 0;
  }
  // The layout's group itself: a copy would cost a second pass over every
  // vertex and surface of the text.
  QBObject *group = font->take_group();
  if (!group) return 0;
  if (size != whole) {
    const float f = (float)(whole >= 1 ? size / whole : size);
    object_scale(group, f, f, 1);
    object_calc_normals_force(group);
  }
  if (!add_undoable_world_add_object("create 3D/2D text", group)) {
    object_free(group);
    return 0;
  }
  qb_select_object(group);
  model_feedback.redraw_all();
  model_feedback.status();
  return 1;
}

void command_ttfont_create_text(int argc, char **argv) {
  if (argc < 9) {
    std::printf("usage: ttfont_create_text <font path> <text> <object type> <point size> <extrude depth> "
                "<bevel depth> <bevel angle> <font detail>\n");
    model_message("ttfont_create_text needs eight words: font path, text, object type, point size, "
                  "extrude depth, bevel depth, bevel angle, font detail");
    return;
  }
  ttfont_create_text_object(argv[1], argv[2], argv[3], std::fabs(std::atof(argv[4])),
                            std::fabs(std::atof(argv[5])), std::atof(argv[6]), std::atof(argv[7]),
                            std::atof(argv[8]));
}
