/* The palette: the one global array of materials that surfaces name by
 * index, and the lookups from colours and templates to palette indices.
 *
 * The palette holds references and never frees a material, also not one it
 * removes. Each entry has a colour button in the interface, added and dropped
 * as entries are appended and removed. Lookups by colour or template are
 * linear scans. */
#ifndef QUIB_PALETTE_H
#define QUIB_PALETTE_H

#include "quib/material.h"

class QBObject;

/* Empties the palette and appends the 15 start colours "quibmat0".."quibmat14"
 * (start-up, once). */
void create_palette(void);
int qb_get_num_palette(void);
/* The material at the index; null with a console message when the index is
 * not 0..count-1. */
QBMaterial *qb_palette_get_material(int index);
/* That material's name (the material's text); null with the same message. */
const char *qb_material_get_name_index(int index);
/* That material's index field; 0 (the default) for an index outside the
 * palette. */
int qb_palette_get_mat_index(int index);
/* The material's position in the palette, -1 when absent. */
int qb_material_to_palette_index(QBMaterial *m);
/* Appends without looking for equal entries, adds the interface button;
 * returns the new index. */
int qb_palette_append_material(QBMaterial *m);
/* Takes the material out (entries above move down one); 1 when removed, 0
 * when not in the palette. The material stays alive. */
int qb_palette_remove_material(QBMaterial *m);
/* The first entry equal to the template (material_compare), -1 when none. */
int qb_palette_find_material(const material_template_t *t);
/* qb_palette_find_material, or a new material from the template appended. */
int qb_palette_get_new_material_index(const material_template_t *t);
/* The first entry equal to the template when its name is also `name`;
 * otherwise appends a new material from the template named `name`. */
int qb_palette_get_new_material_index2(const material_template_t *t, const char *name);
/* Renames the entry; 1, or 0 with a console message for a bad index. */
int qb_palette_set_material_name(int index, const char *name);
/* Clears every active flag, then marks the materials used by the surfaces of
 * the object and its descendants; returns how many it marked. */
int qb_palette_set_active_flags(QBObject *object);
/* The position of the first material named `name` exactly, -1 when none. */
int qb_palette_find_material_by_name(const char *name);
/* The first entry whose diffuse colour is exactly the unpacked 0xRRGGBB, or
 * a new material of that colour appended; returns the index. */
int rgb_to_index(long packed);
/* print_material for every entry. */
void print_palette(void);

/* Colours of palette entries. These take surface material indices, which
 * come from files and outlive removed entries: an index outside the palette
 * gives the colour of a new material (white). */
long index_to_rgb(int index);
long qb_material_index_to_rgb(int index);
void index_to_3f(int index, float *r, float *g, float *b);
/* "#rrggbb" in a static buffer that the next call overwrites. */
const char *index_to_string(int index);
/* 16-bit colour: bit 15 set, red bits 10-14, green 5-9, blue 0-4. */
int qb_material_index_to_stl_rgb(int index);

#endif
