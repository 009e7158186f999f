/* Materials: the palette's entries (class "material") and the plain material
 * value they are made from and compared with.
 *
 * Surfaces name materials by palette index (quib/palette.h). New materials
 * and templates take their ambient, specular and emissive colours and their
 * shininess from the preferences material_default_* at the moment they are
 * initialised. */
#ifndef QUIB_MATERIAL_H
#define QUIB_MATERIAL_H

#include "quib/entity.h"

/* A plain material value. Colours are r, g, b in 0..1; shininess 0..128;
 * transparency 0 (opaque) to 1. */
struct material_template_t {
  float rgb[3];
  float ambient[3];
  float specular[3];
  float emissive[3];
  float shininess;
  float transparency;
};

class QBMaterial : public QBGlobalEntity {
 public:
  float diffuse[3];
  float ambient[3];
  float specular[3];
  float emissive[3];
  float shininess;
  float transparency;
  char *name;     /* owned myalloc text, never null */
  void *userdata; /* the caller's */
  int index;      /* numbering an exporter gives the materials it uses */
  int active;     /* set by qb_palette_set_active_flags */
  char *data;     /* owned myalloc text, never null */
  int texture_id; /* texture table index the material carries, -1 none */

  /* A material of class c with the defaults; made through the class
   * registry (qb_new_material). */
  explicit QBMaterial(QBClass *c);
  ~QBMaterial() override;
};

/* Creates and registers the class "material" (no superclass) with its
 * resources "diffuse", "ambient", "specular", "emissive" (rgb),
 * "shininess", "transparency" (float), "name", "data" (string); its
 * instances start with the defaults above. Called once by init_classes. */
QBClass *init_and_register_class_material(void);

/* New materials (owned by the caller until appended to the palette; the
 * palette never frees them). Null when the class is not registered. */
QBMaterial *qb_new_material(void);
/* Defaults, with the diffuse colour from 0xRRGGBB. */
QBMaterial *qb_new_material_rgb(long packed);
/* The template's colours, shininess and transparency; empty name and data. */
QBMaterial *qb_new_material_from_template(const material_template_t *t);
/* Resets every value to the defaults (new empty name and data texts) and
 * sets the diffuse colour from 0xRRGGBB. */
void qb_material_init_rgb(QBMaterial *m, long packed);
/* A new material with copies of the name and data texts and the same
 * colours, shininess, transparency and user data. */
QBMaterial *qb_material_duplicate(QBMaterial *m);

/* Templates. */
void qb_material_get_template(QBMaterial *m, material_template_t *t);
/* White, the preferences' ambient, specular, emissive and shininess, opaque. */
void qb_material_template_init(material_template_t *t);

/* Field access. Setting a text stores a copy and frees the old one; the
 * returned texts stay the material's. */
const char *qb_material_get_name(QBMaterial *m);
void qb_material_set_name(QBMaterial *m, const char *name);
const char *qb_material_get_data(QBMaterial *m);
void qb_material_set_data(QBMaterial *m, const char *data);
void *qb_material_get_userdata(QBMaterial *m);
void qb_material_set_userdata(QBMaterial *m, void *userdata);
int qb_material_get_index(QBMaterial *m);
void qb_material_set_index(QBMaterial *m, int index);
int qb_material_get_active_flag(QBMaterial *m);
void qb_material_set_active_flag(QBMaterial *m, int active);

/* 1 when the material equals the template: each colour component agrees in
 * the whole-number part of component * 100 (two decimal places, truncated),
 * shininess and transparency exactly; else 0. */
int material_compare(QBMaterial *m, const material_template_t *t);
/* 1 when material_compare is 1 and the name equals `name` exactly. */
int material_compare_name(QBMaterial *m, const material_template_t *t, const char *name);
/* Adds the 12 colour components, shininess and transparency of `m` into
 * `sum`; with material_divide this averages materials. */
void material_add(QBMaterial *sum, QBMaterial *m);
/* Divides the same 14 values by n. */
void material_divide(QBMaterial *m, int n);

/* Console lines describing a material or a template. */
void print_material(QBMaterial *m);
void print_material_template(const material_template_t *t);

#endif
