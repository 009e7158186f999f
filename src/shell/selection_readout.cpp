// The selection shown in the status line.
#include "shell/selection_readout.h"

#include <cstdio>
#include <string>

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

// The count the readout put in the status line last; empty when the line
// holds some other message.
static std::string shown_count;

// The status line follows the selection while it shows "nothing selected" or
// the count put there by an earlier change: a selection that grows, shrinks
// or empties (a drop in the hierarchy window that unselects a group) shows
// what is selected now. Any other message stays until the next one.
static void on_selection_changed(const char *, void *) {
  const char *what = "";
  int count = selected_count(&what);
  const int shown = show_readout();
  const std::string line = last_status_message();
  const bool ours = line == "nothing selected" || (!shown_count.empty() && line == shown_count);
  if (!ours) {
    shown_count.clear();
    return;
  }
  if (shown) {
    char text[64];
    std::snprintf(text, sizeof text, "%d %s selected", count, what);
    if (line != text) display_message("%s", text);
    shown_count = text;
  } else if (line != "nothing selected") {
    display_message("nothing selected");
    shown_count.clear();
  }
}

void install_selection_readout(void) { qb_add_selection_changed_callback(on_selection_changed, nullptr); }
