// Where a printed view lands on the page.
#include <gtest/gtest.h>

#include <array>

#include "view/print/print_layout.h"

namespace {

struct LayoutCase {
  int view_w, view_h, page_w, page_h;
  bool centre;
  PrintLayout want;
};

TEST(PrintLayout, RendersAtThePageResolutionAndFitsThePage) {
  const LayoutCase cases[] = {
      // A wide view fills the page's width, centred in its height.
      {800, 600, 4800, 6600, true, {4800, 4950, 0, 825, 4800, 4950}},
      // A tall view renders past the page's width and is scaled down to fit.
      {600, 800, 4800, 6600, true, {6400, 6600, 0, 825, 4800, 4950}},
      // Not centred: the top left corner of the printable area.
      {800, 600, 4800, 6600, false, {4800, 4950, 0, 0, 4800, 4950}},
      // A view that is not wider than tall renders as tall as the page and as
      // wide as the page divided by its proportion: a square view on a
      // landscape page fills the page (the render shows more of the scene
      // across; nothing is stretched).
      {500, 500, 3508, 2480, true, {3508, 2480, 0, 0, 3508, 2480}},
      // A very wide view on A4 at 300 dpi.
      {1000, 100, 2480, 3508, true, {2480, 350, 0, 1579, 2480, 350}},
  };
  for (const LayoutCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.view_w << "x" << c.view_h << " on " << c.page_w << "x" << c.page_h);
    PrintLayout l = print_page_layout(c.view_w, c.view_h, c.page_w, c.page_h, c.centre);
    EXPECT_EQ(l.render_width, c.want.render_width);
    EXPECT_EQ(l.render_height, c.want.render_height);
    EXPECT_EQ(l.left, c.want.left);
    EXPECT_EQ(l.top, c.want.top);
    EXPECT_EQ(l.width, c.want.width);
    EXPECT_EQ(l.height, c.want.height);
  }
}

TEST(PrintLayout, AnEmptyViewOrPageGivesNothingToRender) {
  for (auto sizes : {std::array<int, 4>{0, 600, 4800, 6600}, {800, 0, 4800, 6600}, {800, 600, 0, 6600},
                     {800, 600, 4800, 0}}) {
    PrintLayout l = print_page_layout(sizes[0], sizes[1], sizes[2], sizes[3], true);
    EXPECT_EQ(l.render_width, 0);
    EXPECT_EQ(l.render_height, 0);
  }
}

}  // namespace
