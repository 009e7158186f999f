// The characters of a text as the text builders place them: words arrive as
// UTF-8, so a text is taken as code points, each named by its own UTF-8
// bytes; a text that is not valid UTF-8 is taken byte by byte, each byte a
// character named by that byte.
#ifndef QUIB_SHAPES_TEXT_CHARACTERS_H
#define QUIB_SHAPES_TEXT_CHARACTERS_H

#include <string>
#include <vector>

struct TextCharacter {
  unsigned code;     // the code point (or the byte)
  std::string name;  // its UTF-8 (or the byte)
};

// The characters of the text in order; none for null or "".
std::vector<TextCharacter> text_characters(const char *text);

#endif
