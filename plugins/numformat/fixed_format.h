// Numbers as "%f" and "%+f" write them (six decimals, a sign always written
// with the second), in the "C" notation whatever the locale, appended to a
// text buffer: the skeletal ASCII and T3D writers write every number so.
#ifndef QUIB_PLUGINS_FIXED_FORMAT_H
#define QUIB_PLUGINS_FIXED_FORMAT_H

#include <string>

// Appends the value with six decimals ("%f"); with `sign`, a '+' in front of
// values that print without a minus ("%+f").
void append_fixed6(std::string &out, double value, bool sign = false);

#endif
