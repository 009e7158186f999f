// View images on the X11 CLIPBOARD selection, offered as PNG.
#ifndef QUIB_VIEW_CLIPBOARD_IMAGE_H
#define QUIB_VIEW_CLIPBOARD_IMAGE_H

struct Tk_Window_;

// Takes the CLIPBOARD selection for the program and offers the image (RGB
// bytes, rows bottom first) as "image/png" until another client takes the
// selection or the program ends. 1 on success; 0 with a console line when
// the image cannot be encoded or there is no display.
int clipboard_offer_rgb_image(Tk_Window_ *tkwin, const unsigned char *rgb, int width, int height);

#endif
