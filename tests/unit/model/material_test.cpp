// Materials, templates, their comparison and the packed-colour conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "quib/colour.h"
#include "quib/entity.h"
#include "quib/material.h"
#include "quib/pref_values.h"

namespace {

class MaterialTest : public ::testing::Test {
 protected:
  // gtest calls this before each TEST_F body, so init_classes runs repeatedly within one process
  // and has to tolerate that.
  void SetUp() override { init_classes(); }
};

material_template_t plain_template() {
  material_template_t t;
  qb_material_template_init(&t);
  return t;
}

void set3(float *v, float a, float b, float c) {
  v[0] = a;
  v[1] = b;
  v[2] = c;
}

TEST(ColourTest, PackingAndUnpacking) {
  float r, g, b;
  long_rgb_to_floats(0xff8000, &r, &g, &b);
  EXPECT_EQ(r, 255 * 0.003921569f);
  EXPECT_EQ(g, 128 * 0.003921569f);
  EXPECT_EQ(b, 0.0f);
  float rgba[4];
  // The array form also writes a fourth component, so its buffer needs four floats, while the
  // packing calls below accept arrays of three.
  long_rgb_to_floatv(0x102030, rgba);
  EXPECT_EQ(rgba[3], 1.0f);

  // Every byte survives unpacking and packing again.
  for (long c : {0x000000L, 0xffffffL, 0xa04040L, 0x458674L, 0x82004bL, 0x010203L}) {
    // Packing truncates, so a component that came back a hair under its whole byte would lose one:
    // 0x45 is 69, and 68.9999 would pack as 0x44. The exact comparison guards both packing forms
    // against that.
    long_rgb_to_floatv(c, rgba);
    EXPECT_EQ(rgb_floatv_to_long(rgba), c) << std::hex << c;
    EXPECT_EQ(rgb_floats_to_long(rgba[0], rgba[1], rgba[2]), c);
  }

  const float rgb[3] = {1.0f, 0.5f, 0.0f};
  EXPECT_EQ(rgb_floatv_to_long(rgb), 0xff7f00);  // 127.5 truncates
  // The sgi order puts red in the lowest byte and blue in the highest, so the bytes ff 7f 00 turn
  // into 00 7f ff.
  EXPECT_EQ(rgb_floatv_to_long_sgi(rgb), 0x007fff);
  const float bytes[3] = {255.9f, 16.0f, 1.5f};
  EXPECT_EQ(rgb_float255v_to_long(bytes), 0xff1001);

  // Components outside the range clamp to a byte; NaN counts as 0.
  struct Case {
    // Inputs are on the 0 to 1 scale. In the last row 1.0001 clamps to ff, while 0.99999 * 255 =
    // 254.997 truncates to fe, so values just under one must not be rounded up. Infinities clamp
    // by their sign.
    float r, g, b;
    long packed;
  } cases[] = {{-1, 1, 1, 0x00ffff},        {2, 0.5f, -0.001f, 0xff7f00},   {1e30f, -1e30f, 0, 0xff0000},
               {NAN, INFINITY, -INFINITY, 0x00ff00}, {1.0001f, 0, 0.99999f, 0xff00fe}};
  for (const Case &c : cases) {
    EXPECT_EQ(rgb_floats_to_long(c.r, c.g, c.b), c.packed) << c.r << " " << c.g << " " << c.b;
    const float v[3] = {c.r, c.g, c.b};
    EXPECT_EQ(rgb_floatv_to_long(v), c.packed);
    // The expected sgi value swaps the outer bytes of packed and leaves green in place, so one
    // table serves both orders.
    EXPECT_EQ(rgb_floatv_to_long_sgi(v), ((c.packed & 0xff) << 16) | (c.packed & 0xff00) | (c.packed >> 16));
  }
  const float wide[3] = {300.0f, -5.0f, NAN};
  EXPECT_EQ(rgb_float255v_to_long(wide), 0xff0000);
}

TEST_F(MaterialTest, NewMaterialTakesTheDefaultsFromThePreferences) {
  double saved = prefs_material_default_ambient;
  // The preference is a global, so it is put back before the ASSERT, which could leave the test
  // early and pass the changed value on to later tests. 0.5 is exact in float, so ambient can be
  // compared by equality.
  prefs_material_default_ambient = 0.5;
  QBMaterial *m = qb_new_material_rgb(0xff0000);
  prefs_material_default_ambient = saved;
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->get_class_name(), "material");
  EXPECT_EQ(m->diffuse[0], 1.0f);
  EXPECT_EQ(m->diffuse[1], 0.0f);
  EXPECT_EQ(m->ambient[2], 0.5f);
  EXPECT_EQ(m->specular[0], (float)prefs_material_default_specular);
  EXPECT_EQ(m->emissive[1], (float)prefs_material_default_emissive);
  EXPECT_EQ(m->shininess, (float)prefs_material_default_shininess);
  EXPECT_EQ(m->transparency, 0.0f);
  EXPECT_STREQ(m->name, "");
  EXPECT_STREQ(m->data, "");
  EXPECT_EQ(m->texture_id, -1);
  EXPECT_EQ(m->userdata, nullptr);
  EXPECT_TRUE(qb_entity_exists(m));
  delete m;
}

TEST_F(MaterialTest, ValuesAreReachableByResourceName) {
  QBMaterial *m = qb_new_material();
  ASSERT_NE(m, nullptr);
  // The setters find the field by its resource name and return 1 on success; reading the member
  // directly afterwards shows that they write to the material's own storage.
  EXPECT_EQ(qb_entity_set_rgb_value(m, "specular", 0.1f, 0.2f, 0.3f), 1);
  EXPECT_EQ(m->specular[2], 0.3f);
  EXPECT_EQ(qb_entity_set_float_value(m, "transparency", 0.25f), 1);
  EXPECT_EQ(m->transparency, 0.25f);
  EXPECT_EQ(qb_entity_set_string_value(m, "name", "steel"), 1);
  EXPECT_STREQ(qb_material_get_name(m), "steel");
  float emissive[3] = {0, 0, 0};
  m->emissive[1] = 0.75f;
  EXPECT_EQ(qb_entity_get_rgb_value(m, "emissive", emissive), 1);
  EXPECT_EQ(emissive[1], 0.75f);
  delete m;
}

TEST_F(MaterialTest, InitRgbResetsEverything) {
  QBMaterial *m = qb_new_material();
  qb_material_set_name(m, "old");
  qb_material_set_data(m, "payload");
  // Old values go in first, since a fresh material already holds the defaults and would hide a
  // field that the init call left alone.
  m->shininess = 3;
  set3(m->ambient, 0.9f, 0.9f, 0.9f);
  qb_material_init_rgb(m, 0x0000ff);
  EXPECT_STREQ(m->name, "");
  EXPECT_STREQ(m->data, "");
  EXPECT_EQ(m->shininess, (float)prefs_material_default_shininess);
  EXPECT_EQ(m->ambient[0], (float)prefs_material_default_ambient);
  EXPECT_EQ(m->diffuse[2], 1.0f);
  EXPECT_EQ(m->diffuse[0], 0.0f);
  delete m;
}

TEST_F(MaterialTest, DuplicateCopiesValuesTextsAndUserData) {
  QBMaterial *m = qb_new_material();
  set3(m->diffuse, 0.1f, 0.2f, 0.3f);
  set3(m->ambient, 0.4f, 0.5f, 0.6f);
  set3(m->specular, 0.7f, 0.8f, 0.9f);
  set3(m->emissive, 0.05f, 0.15f, 0.25f);
  m->shininess = 17;
  m->transparency = 0.3f;
  // index and active get nonzero values so that the zeros expected in the duplicate prove they are
  // not carried over.
  m->index = 9;
  m->active = 1;
  int token = 0;
  qb_material_set_userdata(m, &token);
  qb_material_set_name(m, "brass");
  qb_material_set_data(m, "extra");
  QBMaterial *c = qb_material_duplicate(m);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(0, std::memcmp(c->diffuse, m->diffuse, sizeof m->diffuse));
  EXPECT_EQ(0, std::memcmp(c->ambient, m->ambient, sizeof m->ambient));
  EXPECT_EQ(0, std::memcmp(c->specular, m->specular, sizeof m->specular));
  EXPECT_EQ(0, std::memcmp(c->emissive, m->emissive, sizeof m->emissive));
  EXPECT_EQ(c->shininess, 17.0f);
  EXPECT_EQ(c->transparency, 0.3f);
  EXPECT_EQ(c->userdata, &token);
  EXPECT_STREQ(c->name, "brass");
  EXPECT_NE(c->name, m->name);  // a copy, not the same text
  EXPECT_STREQ(c->data, "extra");
  EXPECT_EQ(c->index, 0);
  EXPECT_EQ(c->active, 0);
  delete c;
  delete m;
}

TEST_F(MaterialTest, TemplateRoundTrip) {
  material_template_t t = plain_template();
  set3(t.rgb, 0.25f, 0.5f, 0.75f);
  set3(t.specular, 0.9f, 0.8f, 0.7f);
  set3(t.emissive, 0.1f, 0.0f, 0.0f);
  t.shininess = 64;
  t.transparency = 0.5f;
  QBMaterial *m = qb_new_material_from_template(&t);
  material_template_t back;
  // back starts uninitialised, so the call has to fill in each field. The byte comparison of the
  // whole struct covers the fields set above and also ambient, which kept its initial value.
  qb_material_get_template(m, &back);
  EXPECT_EQ(0, std::memcmp(&t, &back, sizeof t));
  EXPECT_EQ(material_compare(m, &t), 1);
  delete m;
}

// Colour components agree to two decimal places (truncated); shininess and
// transparency must be equal exactly. Each row changes one field of the
// material away from the template.
TEST_F(MaterialTest, CompareToTwoDecimalPlaces) {
  enum Field { DIFFUSE_R, AMBIENT_G, SPECULAR_B, EMISSIVE_R, SHININESS, TRANSPARENCY };
  // Both values of a row go to the same component. In hundredths 0.5 is 50; 0.5078125 is 50.78 and
  // truncates to 50, a match; 0.515625 gives 51 and 0.4990234375 gives 49. The float 0.29f lies
  // just below 0.29, yet it must count as 29, like 0.2999f.
  struct Case {
    const char *what;
    Field field;
    float template_value;
    float material_value;
    int equal;
  } cases[] = {
      {"same hundredth", DIFFUSE_R, 0.5f, 0.5078125f, 1},
      {"next hundredth", DIFFUSE_R, 0.5f, 0.515625f, 0},
      {"just below", DIFFUSE_R, 0.5f, 0.4990234375f, 0},
      {"third decimal ignored", AMBIENT_G, 0.2f, 0.2049f, 1},
      {"ambient differs", AMBIENT_G, 0.2f, 0.21f, 0},
      {"float form of a hundredth", AMBIENT_G, 0.29f, 0.2999f, 1},
      {"0.21 is not 0.2", DIFFUSE_R, 0.21f, 0.2f, 0},
      {"0.57 is not 0.56", DIFFUSE_R, 0.57f, 0.56f, 0},
      {"specular differs", SPECULAR_B, 0.2f, 0.3f, 0},
      {"specular same", SPECULAR_B, 0.25f, 0.2578125f, 1},
      {"emissive differs", EMISSIVE_R, 0.0f, 0.01f, 0},
      {"negative hundredths", EMISSIVE_R, -0.21f, -0.2f, 0},
      {"emissive below a hundredth", EMISSIVE_R, 0.0f, 0.0078125f, 1},
      {"shininess exact", SHININESS, 128.0f, 128.001f, 0},
      {"shininess same", SHININESS, 128.0f, 128.0f, 1},
      {"transparency exact", TRANSPARENCY, 0.5f, 0.5000001f, 0},
      // Values no integer type holds, from files: compared as they are.
      {"huge same", DIFFUSE_R, 1.10219e+23f, 1.10219e+23f, 1},
      {"huge differs", DIFFUSE_R, 1.10219e+23f, 2e+23f, 0},
      {"huge against small", AMBIENT_G, -3e38f, 0.5f, 0},
      {"infinite same", SPECULAR_B, INFINITY, INFINITY, 1},
      {"infinite signs", SPECULAR_B, INFINITY, -INFINITY, 0},
      {"NaN matches NaN", EMISSIVE_R, NAN, NAN, 1},
      {"NaN against a number", EMISSIVE_R, NAN, 0.0f, 0},
  };
  // The template and the new material start out equal in each round, so the one component written
  // below decides the result. The NaN rows need a rule of their own in material_compare, since NaN
  // == NaN is false.
  for (const Case &c : cases) {
    material_template_t t = plain_template();
    QBMaterial *m = qb_new_material_from_template(&t);
    float *tv = nullptr, *mv = nullptr;
    // tv and mv must point at the same component on both sides; the template calls its diffuse
    // colour rgb. The indices vary so that components after the first are reached too.
    switch (c.field) {
      case DIFFUSE_R: tv = &t.rgb[0]; mv = &m->diffuse[0]; break;
      case AMBIENT_G: tv = &t.ambient[1]; mv = &m->ambient[1]; break;
      case SPECULAR_B: tv = &t.specular[2]; mv = &m->specular[2]; break;
      case EMISSIVE_R: tv = &t.emissive[0]; mv = &m->emissive[0]; break;
      case SHININESS: tv = &t.shininess; mv = &m->shininess; break;
      case TRANSPARENCY: tv = &t.transparency; mv = &m->transparency; break;
    }
    *tv = c.template_value;
    *mv = c.material_value;
    EXPECT_EQ(material_compare(m, &t), c.equal) << c.what;
    delete m;
  }
}

// Specular and emissive are compared each with its own field, not crossed.
TEST_F(MaterialTest, CompareDoesNotMixFields) {
  material_template_t t = plain_template();
  set3(t.specular, 0.9f, 0.9f, 0.9f);
  set3(t.emissive, 0.1f, 0.1f, 0.1f);
  QBMaterial *m = qb_new_material_from_template(&t);
  EXPECT_EQ(material_compare(m, &t), 1);
  // The two fields now hold each other's values, so comparing specular with emissive would report
  // a match here.
  set3(m->specular, 0.1f, 0.1f, 0.1f);
  set3(m->emissive, 0.9f, 0.9f, 0.9f);
  EXPECT_EQ(material_compare(m, &t), 0);
  delete m;
}

TEST_F(MaterialTest, CompareName) {
  material_template_t t = plain_template();
  QBMaterial *m = qb_new_material_from_template(&t);
  qb_material_set_name(m, "wood");
  EXPECT_EQ(material_compare_name(m, &t, "wood"), 1);
  EXPECT_EQ(material_compare_name(m, &t, "Wood"), 0);
  EXPECT_EQ(material_compare_name(m, &t, "woo"), 0);
  EXPECT_EQ(material_compare_name(m, &t, nullptr), 0);
  // The name still matches, so this shows that one differing value is enough to reject the
  // material.
  t.shininess = 1;
  EXPECT_EQ(material_compare_name(m, &t, "wood"), 0);
  delete m;
}

TEST_F(MaterialTest, AddAndDivideAverage) {
  QBMaterial *sum = qb_new_material();
  // material_add sums into what is already there, so the defaults of the new material have to be
  // cleared. Twelve floats are four colours of three components, lying one after another from
  // diffuse on.
  std::memset(sum->diffuse, 0, sizeof(float) * 12);
  sum->shininess = 0;
  sum->transparency = 0;
  QBMaterial *a = qb_new_material_rgb(0x000000);
  QBMaterial *b = qb_new_material_rgb(0xffffff);
  a->shininess = 10;
  b->shininess = 30;
  b->transparency = 1;
  set3(b->emissive, 1, 1, 1);
  material_add(sum, a);
  material_add(sum, b);
  // Two additions and a division by 2 give the average: shininess (10 + 30) / 2 = 20. Ambient is
  // the same default in both materials, and doubling then halving is exact in binary, so it can be
  // compared by equality.
  material_divide(sum, 2);
  EXPECT_EQ(sum->diffuse[1], 0.5f);
  EXPECT_EQ(sum->emissive[2], 0.5f);
  EXPECT_EQ(sum->ambient[0], (float)prefs_material_default_ambient);
  EXPECT_EQ(sum->shininess, 20.0f);
  EXPECT_EQ(sum->transparency, 0.5f);
  delete sum;
  delete a;
  delete b;
}

TEST_F(MaterialTest, PrintLine) {
  QBMaterial *m = qb_new_material_rgb(0xffffff);
  testing::internal::CaptureStdout();
  print_material(m);
  std::string out = testing::internal::GetCapturedStdout();
  // rfind with position 0 is a prefix test. The middle of the line goes unchecked; the end expects
  // 128, which comes from the default shininess preference and changes with it.
  EXPECT_EQ(out.rfind("MATERIAL \"\" rgb 1 1 1  amb ", 0), 0u) << out;
  EXPECT_NE(out.find("  shi 128  trans 0\n"), std::string::npos) << out;
  delete m;
}

}  // namespace
