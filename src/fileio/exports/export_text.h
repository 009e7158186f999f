// Small pieces the exchange-format writers share: numbers in the "C"
// notation whatever the locale, and the program's web address that the
// writers name as the generator.
#ifndef QUIB_FILEIO_EXPORT_TEXT_H
#define QUIB_FILEIO_EXPORT_TEXT_H

#include <string>

// The program's web page, named in the files the writers generate.
extern const char *const kQuibWebAddress;

// printf's "%.<digits>f" of the value in the "C" locale, appended to `out`.
void append_fixed(std::string *out, double value, int digits);
// The same as a new text.
std::string format_fixed(double value, int digits);

#endif
