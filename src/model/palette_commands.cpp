// Commands of the palette: the interface's edit dialog asks for an entry's
// values and sends them back; entries are copied to make new ones.
#include "model/palette_commands.h"

#include <cstdio>

#include "model/feedback.h"
#include "model/scene_state.h"
#include "quib/command.h"
#include "quib/palette.h"

// Opens the interface's editor on the entry with its current values:
// entry, diffuse, ambient, emissive, specular, shininess, transparency.
void command_edit_palette_entry(int entry) {
  QBMaterial *m = qb_palette_get_material(entry);
  if (!m) return;
  const float *colours[4] = {m->diffuse, m->ambient, m->emissive, m->specular};
  char text[15][32];
  std::snprintf(text[0], sizeof text[0], "%d", entry);
  int n = 1;
  for (const float *c : colours)
    for (int i = 0; i < 3; i++) std::snprintf(text[n++], sizeof text[0], "%f", (double)c[i]);
  std::snprintf(text[n++], sizeof text[0], "%f", (double)m->shininess);
  std::snprintf(text[n++], sizeof text[0], "%f", (double)m->transparency);
  const char *words[15];
  for (int i = 0; i < 15; i++) words[i] = text[i];
  if (model_feedback.call_ui) model_feedback.call_ui("edit_colour_ui", words, 15);
}

void command_new_palette_entry(int entry) {
  QBMaterial *m = qb_palette_get_material(entry);
  if (!m) return;
  QBMaterial *copy = qb_material_duplicate(m);
  if (copy) qb_palette_append_material(copy);
  scene_changed();
}

// The interface has already shown the values; nothing is called back.
void command_set_palette_entry(int entry, float dr, float dg, float db, float ar, float ag,
                               float ab, float er, float eg, float eb, float sr, float sg,
                               float sb, float shininess, float transparency) {
  QBMaterial *m = qb_palette_get_material(entry);
  if (!m) return;
  const float values[4][3] = {{dr, dg, db}, {ar, ag, ab}, {er, eg, eb}, {sr, sg, sb}};
  float *fields[4] = {m->diffuse, m->ambient, m->emissive, m->specular};
  for (int k = 0; k < 4; k++)
    for (int i = 0; i < 3; i++) fields[k][i] = values[k][i];
  m->shininess = shininess;
  m->transparency = transparency;
  scene_changed();
}

void command_palette_get_material(int index) {
  QBMaterial *m = qb_palette_get_material(index);
  if (m) command_result_append_address(m);
}
