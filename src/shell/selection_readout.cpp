// The selection shown in the status line.
#include "shell/selection_readout.h"

#include <cstring>

#include "quib/messages.h"
#include "quib/selection.h"
#include "shell/message_boxes.h"

// The number of selected items of the select mode, and their name.
static int selected_count(const char **what) {
  QBSelection *sel = qb_get_selection();
  int count = 0;
  switch (qb_get_select_mode()) {
    case SELECT_MODE_VERTEX: count = sel->numvert, *what = count == 1 ? "vertex" : "vertices"; break;
    case SELECT_MODE_SURFACE: count = sel->numsurface, *what = count == 1 ? "surface" : "surfaces"; break;
    default: count = sel->numobjects, *what = count == 1 ? "object" : "objects"; break;
  }
  return count;
}

static int show_readout(void) {
  QBSelection *sel = qb_get_selection();
  const char *what = "";
  int count = selected_count(&what);
  if (!sel->valid || count == 0) {
    display_coor_data(nullptr, nullptr);
    return 0;
  }
  show_coors_and_dim(&sel->centre, &sel->min, &sel->max);
  return count;
}

void show_selection_readout(void) { show_readout(); }

static void on_selection_changed(const char *, void *) {
  const char *what = "";
  int count = selected_count(&what);
  if (!show_readout()) return;
  if (std::strcmp(last_status_message(), "nothing selected") == 0) display_message("%d %s selected", count, what);
}

void install_selection_readout(void) { qb_add_selection_changed_callback(on_selection_changed, nullptr); }
