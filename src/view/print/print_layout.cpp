/*
 * Works out a render size and a target rectangle from plain integers, without touching GL; a size
 * that is not positive, given or derived, yields an all-zero layout.
 */
#include "view/print/print_layout.h"

#include <algorithm>

PrintLayout print_page_layout(int view_width, int view_height, int page_width, int page_height, bool centre) {
  PrintLayout l{};
  if (view_width <= 0 || view_height <= 0 || page_width <= 0 || page_height <= 0) return l;
  const float aspect = (float)view_width / (float)view_height;
  if (view_width > view_height) {
    l.render_width = page_width;
    l.render_height = (int)(page_height / aspect);
  } else {
    l.render_width = (int)(page_width / aspect);
    l.render_height = page_height;
  }
  if (l.render_width <= 0 || l.render_height <= 0) return PrintLayout{};
  // The smaller ratio keeps both sides within the page.
  const float s = std::min((float)page_width / l.render_width, (float)page_height / l.render_height);
  l.width = (int)(l.render_width * s);
  l.height = (int)(l.render_height * s);
  if (centre) {
    // On a page 2480 wide, a copy 2000 wide starts at 1240 - 1000 = 240.
    l.left = page_width / 2 - l.width / 2;
    l.top = page_height / 2 - l.height / 2;
  }
  return l;
}
