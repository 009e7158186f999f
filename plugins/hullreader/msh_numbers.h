// Numbers on an MSH line, read as the C library's scanf would read them in
// the "C" locale (blank-separated, each conversion stopping at the first
// character that does not continue it), whatever the program's locale.
#ifndef QUIB_PLUGINS_MSH_NUMBERS_H
#define QUIB_PLUGINS_MSH_NUMBERS_H

// Reads up to `max` numbers from the text; returns how many were read
// before the first that is missing or malformed.
int msh_scan_floats(const char *text, float *out, int max);
int msh_scan_ints(const char *text, int *out, int max);

#endif
