// The texture table's life within one run.
#ifndef QUIB_FILEIO_TEXTURE_TABLE_H
#define QUIB_FILEIO_TEXTURE_TABLE_H

// Frees every texture image and empties the table, as at the start of a run:
// ids handed out before mean nothing afterwards, so only code that also
// dropped every object using them may call it (the unit tests between two
// tests).
void texture_table_clear(void);

// Frees the textures from id `keep` on, with their menu entries: what a
// failed read added goes again. Only for ids no object uses.
void texture_table_truncate(int keep);

#endif
