// The texture-coordinate and relief tool plug-ins in the random undo round
// trip: coordwrap's styles and the flat mapper's tools over what is
// selected, and a relief grid from a small texture.
#include <cstring>
#include <string>
#include <vector>

#include "coordwrap_command.h"
#include "depthmold_command.h"
#include "flatmapper_tools.h"
#include "model/feedback.h"
#include "quib/image.h"
#include "quib/texture.h"
#include "quib/undo.h"
#include "roundtrip_ops.h"

namespace {

void quiet(const char *) {}

void run(void (*handler)(int, char **), std::vector<std::string> words) {
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(&w[0]);
  handler((int)argv.size(), argv.data());
}

std::string coordwrap_selection(roundtrip::Walk &walk) {
  static const char *const styles[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "10", "11"};
  const std::string style = styles[walk.rng() % 11];
  const std::string align = std::to_string(walk.rng() % 3), subdiv = std::to_string(walk.rng() % 2),
                    pole = std::to_string(walk.rng() % 2), turn = std::to_string(walk.rng() % 360);
  const CoordwrapFeedback saved = coordwrap_feedback;
  coordwrap_feedback = {quiet, quiet};
  const int before = undo_count;
  run(wyncoordwrap_go, {"wyncoordwrap_go", style, "150", "50", "10", "-20", turn, subdiv, align, pole});
  coordwrap_feedback = saved;
  return undo_count == before ? "" : "uv map";
}
ROUNDTRIP_OP(coordwrap_selection);

std::string flatmap_selection(roundtrip::Walk &walk) {
  void (*saved)(const char *) = flatmapper_script;
  flatmapper_script = quiet;
  const int before = undo_count;
  std::string name;
  switch (walk.rng() % 3) {
    case 0: zalflatmapper_adjustuv(); name = "Adjust for bilinear filter"; break;
    case 1: zalflatmapper_fituvtomap(); name = "Fit to uv map"; break;
    default:
      // Two steps: the planar layout, recorded here, then the fit.
      zalflatmapper_planarmapbymaterial();
      flatmapper_script = saved;
      if (undo_count == before) return "";
      UNDO();
      walk.record("Planar map by material");
      REDO();
      return "Fit to uv map";
  }
  flatmapper_script = saved;
  return undo_count == before ? "" : name;
}
ROUNDTRIP_OP(flatmap_selection);

// A 3 x 2 texture in the table, put back whenever the table was emptied
// (after each test and as each walk starts).
int relief_texture() {
  int id = texture_find_by_name("relief.png");
  if (id < 0) {
    static const unsigned char grey[6] = {0, 60, 120, 180, 240, 255};
    QBImage *image = new_qbimage("relief.png");
    qb_image_set_dim(image, 3, 2, 1);
    unsigned char *pixels = (unsigned char *)myalloc(6);
    std::memcpy(pixels, grey, 6);
    qb_image_set_data(image, pixels);
    id = qb_append_texture(image, 0);
  }
  return id;
}

std::string add_relief(roundtrip::Walk &walk) {
  const DepthmoldFeedback saved = depthmold_feedback;
  depthmold_feedback.dialog = quiet;
  depthmold_feedback.status = quiet;
  const int before = undo_count;
  run(wyndepthmold_go, {"wyndepthmold_go", std::to_string(relief_texture()), std::to_string(1 + walk.rng() % 4),
                        "0.5", std::to_string(1 + walk.rng() % 8)});
  depthmold_feedback = saved;
  return undo_count == before ? "" : "bas relief from texture";
}
ROUNDTRIP_OP(add_relief);

}  // namespace
