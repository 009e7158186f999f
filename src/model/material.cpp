// Materials: the "material" class, its defaults, templates and comparison.
#include "quib/material.h"

#include <cstddef>
#include <cstdio>
#include <cmath>
#include <cstring>

#include "quib/colour.h"
#include "quib/list.h"
#include "quib/pref_values.h"

// Makes materials, fills them from the preferences or from a template, and compares and averages
// them. The registered class lets qb_new_entity build a material by name, and the constructor
// gives it its defaults and two strings of its own. Colours, shininess and transparency travel
// between materials through a template; duplication uses one and then carries over the strings and
// userdata. For an average, material_add gathers the values and material_divide then scales them
// by the count.
static char *empty_text(void) {
  char *s = nullptr;
  return string_set_value(&s, "");
}

static void set3(float *dst, float value) { dst[0] = dst[1] = dst[2] = value; }
static void copy3(float *dst, const float *src) { std::memcpy(dst, src, 3 * sizeof(float)); }

// The values a new material starts with; the preferences are read each time,
// so a changed preference applies to the next material made.
static void set_defaults(QBMaterial *m) {
  set3(m->diffuse, 1.0f);
  set3(m->ambient, (float)prefs_material_default_ambient);
  set3(m->specular, (float)prefs_material_default_specular);
  set3(m->emissive, (float)prefs_material_default_emissive);
  m->shininess = (float)prefs_material_default_shininess;
  m->transparency = 0.0f;
  m->userdata = nullptr;
  m->index = 0;
  m->active = 0;
  m->texture_id = -1;
}

// The strings are made before set_defaults runs, which does not touch them; the destructor frees
// both.
QBMaterial::QBMaterial(QBClass *c) : QBGlobalEntity(c), name(empty_text()), data(empty_text()) {
  set_defaults(this);
}

QBMaterial::~QBMaterial() {
  myfree(name);
  myfree(data);
}

namespace {

class QBMaterialClass : public QBClass {
 public:
  QBMaterialClass() : QBClass("material", nullptr) {}
  QBEntity *new_instance() override { return new QBMaterial(this); }
};

}  // namespace

// Publishes the colours, the two numbers and the strings as named resources, before the class is
// registered. userdata, index, active and texture_id get no entry here.
QBClass *init_and_register_class_material(void) {
  QBClass *c = new QBMaterialClass();
  QB_CLASS_ADD_RESOURCE(c, QBMaterial, diffuse, "diffuse", "rgb", 12, 0);
  QB_CLASS_ADD_RESOURCE(c, QBMaterial, ambient, "ambient", "rgb", 12, 0);
  QB_CLASS_ADD_RESOURCE(c, QBMaterial, specular, "specular", "rgb", 12, 0);
  QB_CLASS_ADD_RESOURCE(c, QBMaterial, emissive, "emissive", "rgb", 12, 0);
  QB_CLASS_ADD_RESOURCE(c, QBMaterial, shininess, "shininess", "float", 4, 0);
  QB_CLASS_ADD_RESOURCE(c, QBMaterial, transparency, "transparency", "float", 4, 0);
  QB_CLASS_ADD_RESOURCE(c, QBMaterial, name, "name", "string", 8, 0);
  QB_CLASS_ADD_RESOURCE(c, QBMaterial, data, "data", "string", 8, 0);
  qb_register_class(c);
  return c;
}

// The cast relies on "material" naming the class above, whose new_instance makes a QBMaterial. A
// null result passes through, and the callers here test for it.
QBMaterial *qb_new_material(void) { return static_cast<QBMaterial *>(qb_new_entity("material")); }

// Needs a constructed material, since the old strings are freed. It also resets userdata, index,
// the active flag and texture_id, so anything the caller kept there is lost.
void qb_material_init_rgb(QBMaterial *m, long packed) {
  set_defaults(m);
  myfree(m->name);
  myfree(m->data);
  m->name = empty_text();
  m->data = empty_text();
  long_rgb_to_floats(packed, &m->diffuse[0], &m->diffuse[1], &m->diffuse[2]);
}

QBMaterial *qb_new_material_rgb(long packed) {
  QBMaterial *m = qb_new_material();
  if (m) qb_material_init_rgb(m, packed);
  return m;
}

// Leaves the strings, userdata, index, active flag and texture_id of m as they are.
static void set_from_template(QBMaterial *m, const material_template_t *t) {
  copy3(m->diffuse, t->rgb);
  copy3(m->ambient, t->ambient);
  copy3(m->specular, t->specular);
  copy3(m->emissive, t->emissive);
  m->shininess = t->shininess;
  m->transparency = t->transparency;
}

QBMaterial *qb_new_material_from_template(const material_template_t *t) {
  QBMaterial *m = qb_new_material();
  if (m) set_from_template(m, t);
  return m;
}

// The copy keeps a new material's index, active flag and texture_id rather than those of m.
QBMaterial *qb_material_duplicate(QBMaterial *m) {
  QBMaterial *copy = qb_new_material();
  if (!copy) return nullptr;
  material_template_t t;
  qb_material_get_template(m, &t);
  set_from_template(copy, &t);
  string_set_value(&copy->name, m->name);
  string_set_value(&copy->data, m->data);
  // Only the pointer is copied, so both materials refer to the same user data.
  copy->userdata = m->userdata;
  return copy;
}

void qb_material_get_template(QBMaterial *m, material_template_t *t) {
  copy3(t->rgb, m->diffuse);
  copy3(t->ambient, m->ambient);
  copy3(t->specular, m->specular);
  copy3(t->emissive, m->emissive);
  t->shininess = m->shininess;
  t->transparency = m->transparency;
}

// Must use the same values as set_defaults, so that a fresh template matches a fresh material made
// under the same preferences.
void qb_material_template_init(material_template_t *t) {
  set3(t->rgb, 1.0f);
  set3(t->ambient, (float)prefs_material_default_ambient);
  set3(t->specular, (float)prefs_material_default_specular);
  set3(t->emissive, (float)prefs_material_default_emissive);
  t->shininess = (float)prefs_material_default_shininess;
  t->transparency = 0.0f;
}

const char *qb_material_get_name(QBMaterial *m) { return m->name; }
void qb_material_set_name(QBMaterial *m, const char *name) {
  // Null is taken as empty text.
  string_set_value(&m->name, name ? name : "");
}
const char *qb_material_get_data(QBMaterial *m) { return m->data; }
void qb_material_set_data(QBMaterial *m, const char *data) {
  string_set_value(&m->data, data ? data : "");
}
void *qb_material_get_userdata(QBMaterial *m) { return m->userdata; }
void qb_material_set_userdata(QBMaterial *m, void *userdata) { m->userdata = userdata; }
int qb_material_get_index(QBMaterial *m) { return m->index; }
void qb_material_set_index(QBMaterial *m, int index) { m->index = index; }
int qb_material_get_active_flag(QBMaterial *m) { return m->active; }
void qb_material_set_active_flag(QBMaterial *m, int active) { m->active = active; }

// Two decimal places: the whole-number part of c * 100. A float holds 0.21
// as 0.2099999934..., whose plain truncation would be 20 and match 0.2; the
// guard (far below a hundredth, far above float error for colours) lets a
// value land on the hundredth it was written as.
// Kept as a double, so that a value of any size (a file can hold 1e30)
// stays exact; NaN matches NaN.
static double hundredths(float c) {
  const double guard = 1e-4;
  double d = (double)c * 100.0;
  // The guard points away from zero on both sides: -0.21 gives about -20.9999993, which the guard
  // takes past -21, and truncation then yields -21. A value such as 0.219 still gives 21 and
  // matches 0.21.
  return std::trunc(d < 0.0 ? d - guard : d + guard);
}

static bool same_hundredths(const float *a, const float *b) {
  for (int i = 0; i < 3; i++) {
    const double x = hundredths(a[i]), y = hundredths(b[i]);
    // NaN is unequal even to itself, so a pair of them needs this extra test.
    if (x != y && !(std::isnan(x) && std::isnan(y))) return false;
  }
  return true;
}

int material_compare(QBMaterial *m, const material_template_t *t) {
  if (!same_hundredths(t->rgb, m->diffuse)) return 0;
  if (!same_hundredths(t->ambient, m->ambient)) return 0;
  if (!same_hundredths(t->emissive, m->emissive)) return 0;
  if (!same_hundredths(t->specular, m->specular)) return 0;
  return t->transparency == m->transparency && t->shininess == m->shininess ? 1 : 0;
}

int material_compare_name(QBMaterial *m, const material_template_t *t, const char *name) {
  // A null name matches nothing, and the test keeps null away from strcmp.
  if (!name || !m->name || std::strcmp(m->name, name) != 0) return 0;
  return material_compare(m, t);
}

// Adds without clamping, so a sum may pass 1 until it is divided. sum must start from zeroed
// values or from one of the materials, because a new material already has a diffuse of 1.
void material_add(QBMaterial *sum, QBMaterial *m) {
  for (int i = 0; i < 3; i++) {
    sum->diffuse[i] += m->diffuse[i];
    sum->ambient[i] += m->ambient[i];
    sum->specular[i] += m->specular[i];
    sum->emissive[i] += m->emissive[i];
  }
  sum->shininess += m->shininess;
  sum->transparency += m->transparency;
}

// n is the number of materials summed and must not be zero. Diffuse values 0.2 and 0.6 add up to
// 0.8, and n = 2 brings that to 0.4.
void material_divide(QBMaterial *m, int n) {
  float d = (float)n;
  for (int i = 0; i < 3; i++) {
    m->diffuse[i] /= d;
    m->ambient[i] /= d;
    m->specular[i] /= d;
    m->emissive[i] /= d;
  }
  m->shininess /= d;
  m->transparency /= d;
}

// Emissive comes before specular here. The colour arguments share one type, so the compiler would
// not notice two of them swapped in a call.
static void print_values(const char *head, const float *rgb, const float *amb, const float *emis,
                         const float *spec, float shininess, float transparency) {
  std::printf("%s rgb %g %g %g  amb %g %g %g  emis %g %g %g  spec %g %g %g  shi %g  trans %g\n",
              head, rgb[0], rgb[1], rgb[2], amb[0], amb[1], amb[2], emis[0], emis[1], emis[2],
              spec[0], spec[1], spec[2], shininess, transparency);
}

void print_material(QBMaterial *m) {
  print_values("MATERIAL \"\"", m->diffuse, m->ambient, m->emissive, m->specular, m->shininess,
               m->transparency);
}

void print_material_template(const material_template_t *t) {
  print_values("MATERIAL TEMPLATE\"\"", t->rgb, t->ambient, t->emissive, t->specular,
               t->shininess, t->transparency);
}
