// The quib commands that show and edit palette entries.
#ifndef QUIB_MODEL_PALETTE_COMMANDS_H
#define QUIB_MODEL_PALETTE_COMMANDS_H

void command_edit_palette_entry(int entry);
void command_new_palette_entry(int entry);
// Colours come as diffuse, ambient, emissive, specular, each in red, green, blue order.
void command_set_palette_entry(int entry, float dr, float dg, float db, float ar, float ag,
                               float ab, float er, float eg, float eb, float sr, float sg,
                               float sb, float shininess, float transparency);
// Answers through the command result; an index outside the palette appends nothing.
void command_palette_get_material(int index);

#endif
