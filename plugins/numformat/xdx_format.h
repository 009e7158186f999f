// Numbers as the .x exporter writes them: six significant digits in a
// fixed notation with a limit of decimal places, trailing zeros stripped
// (one kept after the point), "-0.0" written as "0.0"; or plain "%g".
// Written in the "C" notation whatever the locale. Self-contained: other
// exporters that write numbers the same way link the numformat library.
#ifndef QUIB_PLUGINS_XDX_FORMAT_H
#define QUIB_PLUGINS_XDX_FORMAT_H

// The longest text xdx_format_float_to writes, with its terminating zero.
enum { XDX_NUMBER_MAX = 64 };

// Formats into `out` (XDX_NUMBER_MAX bytes) and returns the length. With
// `fixed` 0 the text is "%g"; else the fixed notation with at most
// `places` decimal places (0: no limit). Infinite and NaN values are
// written as "%g" writes them; callers that must not write them check first.
int xdx_format_float_to(char *out, float value, int fixed, int places);

// The notation and places limit xdx_format_float uses (fixed, 6 at start).
void xdx_set_number_format(int fixed, int places);
// The value in that notation, in the next of 20 rotating buffers: the text
// stays valid until 20 more numbers have been formatted.
const char *xdx_format_float(float value);

#endif
