// Palette internals that tests look at.
#ifndef QUIB_MODEL_PALETTE_H
#define QUIB_MODEL_PALETTE_H

// How many references the palette's array can hold before it grows.
int palette_capacity(void);

#endif
