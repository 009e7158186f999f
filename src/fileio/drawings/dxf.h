// ASCII DXF drawings: the reader over text in memory (also the fuzz
// target's entry) and the colour table of the nine basic colour numbers.
#ifndef QUIB_FILEIO_DXF_H
#define QUIB_FILEIO_DXF_H

#include <stddef.h>

#include "fileio/qb/read_notes.h"
#include "quib/plugin_formats.h"

class QBObject;

// 0xRRGGBB of a colour number: 0 black, 1 red, 2 yellow, 3 green, 4 cyan,
// 5 blue, 6 magenta, 7 white, 8 grey; other numbers (256 "by layer", 0-255
// of the full table) are white.
long dxf_colour_rgb(int number);
// The colour number in effect, kept from one import to the next (7 at the
// start of the program).
int dxf_current_colour(void);
void dxf_set_current_colour(int number);

// Reads the drawing into a new world; null (after the notes saying where)
// when a pair cannot be read or the text ends before "EOF". The text is
// read twice: once to check that it reads to its end, then to build, so a
// refused file adds nothing to the palette.
QBObject *read_dxf(const char *text, size_t size, ReadNotes &notes);

#endif
