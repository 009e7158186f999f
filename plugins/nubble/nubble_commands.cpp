// wynnubble_go, wynnubble_sync_realtime, wynnubble_set_save_options and the
// preview. While a run shows progress, interface events run too: a second
// run arriving then is refused (the dialog runs again once the first is
// done), and a request to end the preview is carried out when the run ends.
#include "nubble_commands.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "nubble_engine.h"
#include "nubble_feedback.h"
#include "nubble_settings.h"
#include "quib/messages.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/view.h"

bool wynnubble_save_settings = true;

namespace {

listitem *preview = nullptr;  // the last preview's objects, top first
char preview_mark;            // its address marks the preview's top object
bool running = false;
bool release_when_done = false;

// Deletes the remembered preview's top object (and all under it) when it is
// still the one in the scene; 1 when something was deleted.
bool delete_preview(void) {
  QBObject *top = wynnubble_preview_object();
  list_free(&preview);
  if (!top) return false;
  object_delete(top);
  return true;
}

void remember_preview(listitem *objects) {
  preview = objects;
  // The plug-ins' own field of the object (its setter only warns that it
  // is old).
  ((QBObject *)objects->data)->userdata = &preview_mark;
}

}  // namespace

QBObject *wynnubble_preview_object(void) {
  if (!preview) return nullptr;
  QBObject *top = (QBObject *)preview->data;
  // The tree is searched for the address before the object is read.
  if (!object_exists(top) || top->userdata != &preview_mark) return nullptr;
  return top;
}

void wynnubble_forget_preview(void) { list_free(&preview); }

void wynnubble_release_preview(void) {
  nubble_feedback.script("catch {grab release .wynnubble}");
  if (delete_preview()) {
    redraw_all();
    display_status();
  }
}

void wynnubble_go(int argc, char **argv) {
  if (running) {
    nubble_status("nubble : a run is already in progress.");
    return;
  }
  NubbleRequest request;
  std::string error;
  if (!wynnubble_read_request(argc, argv, &request, &error)) {
    nubble_dialog("%s", error.c_str());
    return;
  }
  for (const std::string &line : request.corrections) std::fputs(line.c_str(), stdout);
  std::fflush(stdout);

  delete_preview();
  running = true;
  release_when_done = false;
  listitem *result = wynnubble_apply(&request.settings, !request.no_undo);
  running = false;
  if (result) {
    if (request.preview && request.no_undo) {
      remember_preview(result);
      result = nullptr;
    } else if (request.preview) {
      nubble_feedback.script("catch {grab release .wynnubble}");
    }
    if (!request.no_undo && request.write_block) {
      std::string block = wynnubble_settings_block(argv, request.settings.divided_bevel_frequency);
      qb_object_set_data((QBObject *)result->data, block.c_str());
    }
    list_free(&result);
  }
  if (release_when_done) {
    release_when_done = false;
    wynnubble_release_preview();
  }
  find_bounding_box();
  redraw_all();
  display_status();
}

void wynnubble_sync_realtime(int argc, char **argv) {
  if (argc < 2) return;
  if (std::strcmp(argv[1], "0") == 0) {
    if (running) release_when_done = true;
    wynnubble_release_preview();
    return;
  }
  if (nothing_is_selected())
    nubble_feedback.script("catch {.wynnubble.frmopt.wynnubble_realtime invoke}");
  else
    nubble_feedback.script("catch {grab .wynnubble}");
}

void wynnubble_set_save_options(int argc, char **argv) {
  if (argc != 2) return;
  wynnubble_save_settings = std::strcmp(argv[1], "0") != 0;
}
