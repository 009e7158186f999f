// The commands of text from a font model (create_text and kin are in
// quib/text.h).
#ifndef QUIB_SHAPES_FONT_MODEL_TEXT_H
#define QUIB_SHAPES_FONT_MODEL_TEXT_H

// Handler of `add_text` and `create_text`: add_text; the result stays empty.
void command_add_text(const char *text);
// Forgets the loaded font model (the next text reads the file again).
void font_model_cache_clear(void);

#endif
