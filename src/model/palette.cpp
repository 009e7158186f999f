// The palette: a growable array of material references, its interface
// buttons, and the lookups from colours, templates and names to indices.
#include "quib/palette.h"

#include <cstdio>
#include <cstring>

#include "model/feedback.h"
#include "model/palette.h"
#include "quib/colour.h"
#include "quib/list.h"
#include "quib/object.h"
#include "quib/vertex.h"

namespace {

// Slots 0 to count - 1 are in use and capacity is the allocated size. Surfaces refer to a material
// by its position here, so changing the order changes their colours.
QBMaterial **entries = nullptr;
int count = 0;
int capacity = 0;
const int grow_step = 20;

const long start_colours[15] = {0x000000, 0xffffff, 0xa04040, 0xff0000, 0xff7700,
                                0xffff00, 0x00ff00, 0x458674, 0xa0c0e0, 0x0000ff,
                                0x82004b, 0xee80ee, 0x444444, 0x888888, 0xcccccc};

bool in_range(int index) { return index >= 0 && index < count; }

void report_bad_entry(int index) {
  std::printf("qb_palette_get_material failed: entry %d is bigger than palette size (%d)\n",
              index, count);
}

// The diffuse colour of an entry; an index outside the palette (a surface of
// a file or one whose entry was removed) reads as a new material's colour.
void entry_diffuse(int index, float *rgb) {
  if (in_range(index)) {
    std::memcpy(rgb, entries[index]->diffuse, 3 * sizeof(float));
    return;
  }
  debugf("palette entry %d does not exist (palette size %d): default colour\n", index, count);
  material_template_t t;
  qb_material_template_init(&t);
  std::memcpy(rgb, t.rgb, 3 * sizeof(float));
}

void call_ui(const char *proc, const char *const *words, int n) {
  if (model_feedback.call_ui) model_feedback.call_ui(proc, words, n);
}

// The entry must already be stored, since its colour is read from the array. A packed 0x00ff00 is
// sent as "#00ff00".
void add_button(int index) {
  char colour[16], position[16];
  std::snprintf(colour, sizeof colour, "#%06lx", rgb_floatv_to_long(entries[index]->diffuse));
  std::snprintf(position, sizeof position, "%d", index);
  const char *words[] = {colour, position};
  call_ui("add_palette_button", words, 2);
}

// Runs after count has dropped, so count is the position of the last button: going from 5 entries
// to 4 removes button 4.
void remove_last_button(void) {
  char position[16];
  std::snprintf(position, sizeof position, "%d", count);
  const char *words[] = {position};
  call_ui("remove_palette_button", words, 1);
}

}  // namespace

int palette_capacity(void) { return capacity; }

void create_palette(void) {
  count = 0;
  for (int i = 0; i < 15; i++) {
    QBMaterial *m = qb_new_material_rgb(start_colours[i]);
    // A material that could not be made is skipped, and from then on the number in a name is
    // higher than the entry's position.
    if (!m) continue;
    char name[32];
    std::snprintf(name, sizeof name, "quibmat%d", i);
    qb_material_set_name(m, name);
    qb_palette_append_material(m);
  }
}

int qb_get_num_palette(void) { return count; }

QBMaterial *qb_palette_get_material(int index) {
  if (!in_range(index)) {
    report_bad_entry(index);
    return nullptr;
  }
  return entries[index];
}

const char *qb_material_get_name_index(int index) {
  QBMaterial *m = qb_palette_get_material(index);
  return m ? m->name : nullptr;
}

// Gives the material's own index field, not its position. An index outside the palette quietly
// gives 0, which looks the same as a stored 0.
int qb_palette_get_mat_index(int index) { return in_range(index) ? entries[index]->index : 0; }

// Compares addresses, so a different material with equal values is not found.
int qb_material_to_palette_index(QBMaterial *m) {
  for (int i = 0; i < count; i++)
    if (entries[i] == m) return i;
  return -1;
}

// The palette keeps the pointer itself, and palette_truncate may later delete it, so the material
// must come from new. On -1 it still belongs to the caller.
int qb_palette_append_material(QBMaterial *m) {
  if (count == capacity) {
    debugf("EXPANDING PALETTE \n");
    QBMaterial **grown = (QBMaterial **)myalloc((int)sizeof(QBMaterial *) * (count + grow_step));
    // The old array is still in place here, so a failed allocation leaves the palette as it was. A
    // full array of 20 grows to 40.
    if (!grown) return -1;
    if (count) std::memcpy(grown, entries, sizeof(QBMaterial *) * count);
    myfree(entries);
    entries = grown;
    capacity += grow_step;
  }
  int index = count;
  entries[index] = m;
  add_button(index);
  count++;
  return index;
}

// Takes the material out without freeing it; that is left to the caller.
int qb_palette_remove_material(QBMaterial *m) {
  int index = qb_material_to_palette_index(m);
  if (index < 0) {
    debugf("qb_palette_remove_material: material not found\n");
    return 0;
  }
  // Closes the gap: with 5 entries, removing index 1 moves 3 pointers down. Later entries drop by
  // one position, and indices stored in surfaces are not adjusted here.
  std::memmove(&entries[index], &entries[index + 1], sizeof(QBMaterial *) * (count - index - 1));
  count--;
  remove_last_button();
  return 1;
}

// Works from the end, so the positions of the kept entries do not change.
void palette_truncate(int keep) {
  while (count > keep && count > 0) {
    QBMaterial *m = entries[count - 1];
    qb_palette_remove_material(m);
    delete m;
  }
}

int qb_palette_find_material(const material_template_t *t) {
  for (int i = 0; i < count; i++)
    if (material_compare(entries[i], t)) return i;
  return -1;
}

int qb_palette_get_new_material_index(const material_template_t *t) {
  int index = qb_palette_find_material(t);
  if (index >= 0) return index;
  QBMaterial *m = qb_new_material_from_template(t);
  return m ? qb_palette_append_material(m) : -1;
}

// Equal values are not enough here: the entry must also pass the name test, otherwise a new
// material with this name is appended.
int qb_palette_get_new_material_index2(const material_template_t *t, const char *name) {
  int index = qb_palette_find_material(t);
  if (index >= 0 && material_compare_name(entries[index], t, name)) return index;
  QBMaterial *m = qb_new_material_from_template(t);
  if (!m) return -1;
  qb_material_set_name(m, name);
  return qb_palette_append_material(m);
}

int qb_palette_set_material_name(int index, const char *name) {
  QBMaterial *m = qb_palette_get_material(index);
  if (!m) return 0;
  qb_material_set_name(m, name);
  return 1;
}

// Marks the materials of the object's surfaces and of its descendants';
// counts the ones that were not marked yet.
static int mark_used_materials(QBObject *object) {
  int marked = 0;
  // Skips runs of surfaces with the same colour, purely for speed. Colours 2, 2, 5, 2 mark two
  // materials, because the active flag stops the last 2 from counting again.
  int previous = -1;
  for (listitem *l = object->geom.surfacelist; l; l = l->next) {
    int col = ((Surface *)l->data)->col;
    if (col == previous) continue;
    previous = col;
    if (!in_range(col)) continue;  // an index from a file that names no entry
    if (!entries[col]->active) {
      entries[col]->active = 1;
      marked++;
    }
  }
  for (listitem *l = object->children; l; l = l->next) marked += mark_used_materials((QBObject *)l->data);
  return marked;
}

int qb_palette_set_active_flags(QBObject *object) {
  // All flags are cleared first, so the result is the number of different materials in use. A null
  // object just clears them and gives 0.
  for (int i = 0; i < count; i++) entries[i]->active = 0;
  return object ? mark_used_materials(object) : 0;
}

// The match is exact, including case, and unnamed entries are passed over. The first of several
// equal names wins.
int qb_palette_find_material_by_name(const char *name) {
  if (!name) return -1;
  for (int i = 0; i < count; i++)
    if (entries[i]->name && std::strcmp(entries[i]->name, name) == 0) return i;
  return -1;
}

int rgb_to_index(long packed) {
  float rgb[3];
  long_rgb_to_floats(packed, &rgb[0], &rgb[1], &rgb[2]);
  for (int i = 0; i < count; i++) {
    const float *d = entries[i]->diffuse;
    // Only the diffuse colour is compared, and exactly. The entry found may differ in shininess or
    // transparency, and a colour that is merely close gets a new entry.
    if (d[0] == rgb[0] && d[1] == rgb[1] && d[2] == rgb[2]) return i;
  }
  QBMaterial *m = qb_new_material_rgb(packed);
  return m ? qb_palette_append_material(m) : -1;
}

void print_palette(void) {
  for (int i = 0; i < count; i++) print_material(entries[i]);
}

long index_to_rgb(int index) {
  float rgb[3];
  entry_diffuse(index, rgb);
  return rgb_floatv_to_long(rgb);
}

long qb_material_index_to_rgb(int index) { return index_to_rgb(index); }

void index_to_3f(int index, float *r, float *g, float *b) {
  float rgb[3];
  entry_diffuse(index, rgb);
  *r = rgb[0];
  *g = rgb[1];
  *b = rgb[2];
}

const char *index_to_string(int index) {
  // The buffer is shared by all calls: the text is good only until the next one, so two results
  // cannot be used side by side.
  static char text[16];
  std::snprintf(text, sizeof text, "#%06lx", index_to_rgb(index));
  return text;
}

int qb_material_index_to_stl_rgb(int index) {
  float rgb[3];
  entry_diffuse(index, rgb);
  // Each channel is cut to 5 bits: 1.0 * 255 * 0.125 = 31.875 becomes 31, so pure red gives
  // 0xfc00. Channels must lie within 0 to 1, or they spill into their neighbours' bits.
  int r = (int)(rgb[0] * 255.0f * 0.125f);
  int g = (int)(rgb[1] * 255.0f * 0.125f);
  int b = (int)(rgb[2] * 255.0f * 0.125f);
  return 0x8000 | (r << 10) | (g << 5) | b;
}
