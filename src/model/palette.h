// Palette internals: for the importers' caller and the tests.
#ifndef QUIB_MODEL_PALETTE_H
#define QUIB_MODEL_PALETTE_H

// How many references the palette's array can hold before it grows.
int palette_capacity(void);

// Takes the entries from `count` on out of the palette and frees them: what
// an importer that failed had added.
void palette_truncate(int count);

#endif
