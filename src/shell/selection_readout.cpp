// The selection shown in the status line.
#include "shell/selection_readout.h"

#include <cstring>

#include "quib/messages.h"
#include "quib/selection.h"
#include "shell/message_boxes.h"

static void on_selection_changed(const char *, void *) {
  QBSelection *sel = qb_get_selection();
  int count = 0;
  const char *what = "";
  switch (qb_get_select_mode()) {
    case SELECT_MODE_VERTEX: count = sel->numvert, what = count == 1 ? "vertex" : "vertices"; break;
    case SELECT_MODE_SURFACE: count = sel->numsurface, what = count == 1 ? "surface" : "surfaces"; break;
    default: count = sel->numobjects, what = count == 1 ? "object" : "objects"; break;
  }
  if (!sel->valid || count == 0) {
    display_coor_data(nullptr, nullptr);
    return;
  }
  show_coors_and_dim(&sel->centre, &sel->min, &sel->max);
  if (std::strcmp(last_status_message(), "nothing selected") == 0) display_message("%d %s selected", count, what);
}

void install_selection_readout(void) { qb_add_selection_changed_callback(on_selection_changed, nullptr); }
