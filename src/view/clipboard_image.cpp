// A small X11 selection owner for images. Tk's own selection handlers carry
// text only (they re-encode and stop at NUL bytes), so the program owns the
// CLIPBOARD selection through a hidden window of its own and answers the
// requests for TARGETS and image/png from a Tk generic event handler.
#include "view/clipboard_image.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <tk.h>

#include <cstdio>
#include <vector>

#include "quib/tcl.h"
#include "view/png_encode.h"

namespace {

struct ClipboardOwner {
  Display *display = nullptr;
  Window window = None;  // hidden, never mapped
  Atom clipboard = None, targets = None, png = None;
  std::vector<unsigned char> image;  // the PNG offered
  bool handler_installed = false;
};

ClipboardOwner owner;

// Answers one SelectionRequest: the property is set and the requestor told,
// or told None when the target is not ours or the image is too large for one
// property write (view images compress far below that limit).
void answer_request(const XSelectionRequestEvent &request) {
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = request.display;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.time = request.time;
  reply.property = None;
  Atom property = request.property != None ? request.property : request.target;

  if (request.selection == owner.clipboard && !owner.image.empty()) {
    if (request.target == owner.targets) {
      Atom offered[2] = {owner.targets, owner.png};
      XChangeProperty(owner.display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      (unsigned char *)offered, 2);
      reply.property = property;
    } else if (request.target == owner.png) {
      long limit = XExtendedMaxRequestSize(owner.display);
      if (limit == 0) limit = XMaxRequestSize(owner.display);
      if ((long)owner.image.size() < limit * 4 - 1024) {
        XChangeProperty(owner.display, request.requestor, property, owner.png, 8, PropModeReplace,
                        owner.image.data(), (int)owner.image.size());
        reply.property = property;
      } else {
        std::printf("clipboard image too large for the X server (%zu bytes)\n",
                    owner.image.size());
      }
    }
  }
  XSendEvent(owner.display, request.requestor, False, 0, (XEvent *)&reply);
  XFlush(owner.display);
}

int selection_events(ClientData, XEvent *event) {
  if (event->type == SelectionRequest && event->xselectionrequest.owner == owner.window) {
    answer_request(event->xselectionrequest);
    return 1;
  }
  if (event->type == SelectionClear && event->xselectionclear.window == owner.window) {
    // Another client took the clipboard: our image is no longer offered.
    owner.image.clear();
    return 1;
  }
  return 0;
}

}  // namespace

int clipboard_offer_rgb_image(Tk_Window_ *tkwin, const unsigned char *rgb, int width, int height) {
  if (!tkwin) return 0;
  std::vector<unsigned char> png = png_encode_rgb(rgb, width, height, true);
  if (png.empty()) {
    std::printf("clipboard: could not encode the image (%d x %d)\n", width, height);
    return 0;
  }
  Display *display = Tk_Display((Tk_Window)tkwin);
  if (owner.display != display) {
    owner.display = display;
    owner.window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    owner.clipboard = XInternAtom(display, "CLIPBOARD", False);
    owner.targets = XInternAtom(display, "TARGETS", False);
    owner.png = XInternAtom(display, "image/png", False);
  }
  if (!owner.handler_installed) {
    Tk_CreateGenericHandler(selection_events, nullptr);
    owner.handler_installed = true;
  }
  owner.image.swap(png);
  XSetSelectionOwner(display, owner.clipboard, owner.window, CurrentTime);
  XFlush(display);
  if (XGetSelectionOwner(display, owner.clipboard) != owner.window) {
    owner.image.clear();
    std::printf("clipboard: could not take the CLIPBOARD selection\n");
    return 0;
  }
  return 1;
}
