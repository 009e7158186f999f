// Where a view's image goes on a printed page: the size to render it at and
// the rectangle it is copied into, in the page's device pixels.
#ifndef QUIB_VIEW_PRINT_LAYOUT_H
#define QUIB_VIEW_PRINT_LAYOUT_H

struct PrintLayout {
  int render_width, render_height;  // the off-screen image
  int left, top, width, height;     // where it lands on the page
};

// A view of view_width x view_height pixels on a page of page_width x
// page_height device pixels: the render keeps the view's proportions and
// fills the page's width (a wide view) or height, the copy is scaled to fit
// the page and, when centred, placed in its middle (else at its top left).
PrintLayout print_page_layout(int view_width, int view_height, int page_width, int page_height, bool centre);

#endif
