// The COLLADA reader's images, effects and materials: palette materials
// made from effects, textures found for images and reached through the
// sampler chain, and the binding of material symbols.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dae_fixtures.h"
#include "image_fixtures.h"
#include "quib/material.h"
#include "quib/palette.h"
#include "quib/texture.h"

namespace {

// A triangle of material symbol "S" bound to material "#m" of effect "fx",
// so that reading it makes and uses the palette material of the effect.
std::string bound_triangle(const std::string &effects, const std::string &images = "",
                           const std::string &materials = "<library_materials><material id=\"m\"><instance_effect url=\"#fx\"/>"
                                                          "</material></library_materials>") {
  // The effects text sits inside a single library_effects element, so a caller can pass a closing
  // and reopening tag in it to get two libraries. The chain S to "#m" to "#fx" only ends in a
  // palette material when the effects define an effect "fx"; the document still reads without one.
  return dae_document(images + "<library_effects>" + effects + "</library_effects>" + materials +
                      "<library_geometries>" +
                      dae_geometry("g", "0 0 0 1 0 0 1 1 0",
                                   "<triangles count=\"1\" material=\"S\"><input semantic=\"VERTEX\" source=\"#g-vtx\" "
                                   "offset=\"0\"/><p>0 1 2</p></triangles>") +
                      "</library_geometries>" + dae_scene(dae_node("n", dae_instance("g", {{"S", "#m"}}))));
}

// Gives the palette index held by the first surface of the first object. With no object or no
// surface it returns -1, so a test that expects an index fails cleanly instead of following a null
// list.
int surface_material(QBObject *world) {
  std::vector<QBObject *> o = dae_objects(world);
  if (o.empty() || !o[0]->geom.surfacelist) return -1;
  return ((Surface *)o[0]->geom.surfacelist->data)->col;
}

std::string colours(QBMaterial *m) {
  std::string s;
  for (const float *c : {m->diffuse, m->ambient, m->specular})
    s += (s.empty() ? "" : " / ") + dae_number(c[0]) + " " + dae_number(c[1]) + " " + dae_number(c[2]);
  return s;
}

// Checks which shader element supplies the colours and what fills those it omits. In the first two
// cases the shader that must lose stands first in the document, so a reader that took the first
// one it met would give red instead of the expected colours.
TEST_F(DaeTest, EffectsBecomePaletteMaterials) {
  material_template_t d;
  qb_material_template_init(&d);
  // The ambient and specular that an effect leaves out are expected to be the template's, taken
  // from the template itself so that a change of defaults does not break the test. The text starts
  // with " / " because it is appended to a diffuse colour.
  std::string defaults_after_diffuse = " / " + dae_number(d.ambient[0]) + " " + dae_number(d.ambient[1]) + " " +
                                       dae_number(d.ambient[2]) + " / " + dae_number(d.specular[0]) + " " +
                                       dae_number(d.specular[1]) + " " + dae_number(d.specular[2]);
  // Nine different numbers, so a swapped channel or a colour stored in the wrong field shows up in
  // the text.
  const char *full_shader =
      "<diffuse><color>0.1 0.2 0.3 1</color></diffuse><ambient><color>0.4 0.5 0.6 1</color></ambient>"
      "<specular><color>0.7 0.8 0.9 1</color></specular>";
  struct Case {
    const char *what;
    std::string technique;
    std::string colours;  // diffuse / ambient / specular
  } cases[] = {
      {"blinn before phong", std::string("<phong><diffuse><color>1 0 0 1</color></diffuse></phong><blinn>") + full_shader + "</blinn>",
       "0.1 0.2 0.3 / 0.4 0.5 0.6 / 0.7 0.8 0.9"},
      {"phong before lambert", std::string("<lambert><diffuse><color>1 0 0</color></diffuse></lambert><phong>") + full_shader + "</phong>",
       "0.1 0.2 0.3 / 0.4 0.5 0.6 / 0.7 0.8 0.9"},
      {"lambert alone, all three colours from it", std::string("<lambert>") + full_shader + "</lambert>",
       "0.1 0.2 0.3 / 0.4 0.5 0.6 / 0.7 0.8 0.9"},
      {"RGBA: the first three", "<blinn><diffuse><color>0.25 0.5 0.75 0.1</color></diffuse></blinn>",
       "0.25 0.5 0.75" + defaults_after_diffuse},
      {"one number: only red", "<blinn><diffuse><color>0.5</color></diffuse></blinn>",
       dae_number(0.5f) + " " + dae_number(d.rgb[1]) + " " + dae_number(d.rgb[2]) + defaults_after_diffuse},
      {"a diffuse texture keeps the default colour", "<blinn><diffuse><texture texture=\"x\"/></diffuse></blinn>",
       dae_number(d.rgb[0]) + " " + dae_number(d.rgb[1]) + " " + dae_number(d.rgb[2]) + defaults_after_diffuse},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The first three cases expect the same colours under the same name "fx". In a palette kept
    // from the case before, the second would reuse the entry of the first and the count below
    // would not rise.
    create_palette();
    // The count before the read is also the index the next material will get, which is why it
    // serves below as an index.
    int before = qb_get_num_palette();
    ASSERT_NE(read(bound_triangle("<effect id=\"fx\"><profile_COMMON><technique sid=\"t\">" + c.technique +
                                  "</technique></profile_COMMON></effect>")),
              nullptr);
    // Must hold before the lookup that follows, since the index is in range only if the read has
    // added an entry.
    ASSERT_EQ(qb_get_num_palette(), before + 1);
    QBMaterial *m = qb_palette_get_material(before);
    EXPECT_STREQ(qb_material_get_name(m), "fx");
    EXPECT_EQ(colours(m), c.colours);
    // The surface has to carry the index of the new entry, which shows that the symbol was
    // followed to it and not merely that a material was made.
    EXPECT_EQ(surface_material(world), before);
  }
}

// Four ways for an effect to give no material: no profile, a profile without a technique, a
// technique with only a constant shader, and a shader under a profile other than profile_COMMON.
// The document still loads in each of them.
TEST_F(DaeTest, EffectsThatMakeNoMaterial) {
  for (std::string effect : {std::string("<effect id=\"fx\"/>"),
                             std::string("<effect id=\"fx\"><profile_COMMON/></effect>"),
                             std::string("<effect id=\"fx\"><profile_COMMON><technique><constant/></technique>"
                                         "</profile_COMMON></effect>"),
                             std::string("<effect id=\"fx\"><profile_GLSL><technique><blinn/></technique>"
                                         "</profile_GLSL></effect>")}) {
    SCOPED_TRACE(effect);
    int before = qb_get_num_palette();
    ASSERT_NE(read(bound_triangle(effect)), nullptr);
    EXPECT_EQ(qb_get_num_palette(), before);
    // With nothing to bind to, the surface stays on material 1.
    EXPECT_EQ(surface_material(world), 1);
    // The message names the material "m" and not the effect "fx", and is printed although an
    // element with that id is in the document: an effect that makes no material counts as not
    // found.
    EXPECT_EQ(lines_with("no effect found for this material: m\n"), 1) << all_lines();
  }
}

// Equal colours under different ids are two materials; reading an effect
// again reuses its entry (same colours, same name).
TEST_F(DaeTest, MaterialsAreNamedByTheirEffects) {
  // The counts below are relative to this one and add up over the reads: 2 after "a" and "b", 3
  // after "c", 5 after "d" and "e".
  int before = qb_get_num_palette();
  // The material in this document points to "#fx", which is not defined here, so "a" and "b" are
  // used by no surface. They still become palette entries, in document order.
  ASSERT_NE(read(bound_triangle(dae_effect("a", "blinn", "0.5 0.5 0.5") + dae_effect("b", "blinn", "0.5 0.5 0.5"))),
            nullptr);
  ASSERT_EQ(qb_get_num_palette(), before + 2);
  EXPECT_STREQ(qb_material_get_name_index(before), "a");
  EXPECT_STREQ(qb_material_get_name_index(before + 1), "b");
  // Two reads of the same effect, but the count below rises by one only.
  for (int again = 0; again < 2; again++) ASSERT_NE(read(bound_triangle(dae_effect("c", "lambert", "0.1 0.2 0.3"))), nullptr);
  EXPECT_EQ(qb_get_num_palette(), before + 3);
  // Several libraries: each read and made in turn.
  ASSERT_NE(read(bound_triangle(dae_effect("d", "phong", "1 0 0") + "</library_effects><library_effects>" +
                                dae_effect("e", "phong", "0 1 0"))),
            nullptr);
  EXPECT_EQ(qb_get_num_palette(), before + 5);
}

// A texture is reached in four steps: the texture attribute names the sid "samp", its sampler
// names "surf", that surface names "img", and the image names wood.png. The cases marked false
// each break or bypass one step and must leave the material untextured.
TEST_F(DaeTest, DiffuseTexturesComeThroughTheSamplerChain) {
  std::filesystem::copy_file(image_fixture("rgb.png"), path("wood.png"));
  const std::string images = "<library_images><image id=\"img\"><init_from>wood.png</init_from></image></library_images>";
  // The params go beside the technique, within the profile, so a case can drop or reorder them
  // without touching the shader that refers to them.
  auto effect = [](const std::string &params, const std::string &texture) {
    return "<effect id=\"fx\"><profile_COMMON>" + params + "<technique sid=\"t\"><lambert><diffuse>" + texture +
           "</diffuse></lambert></technique></profile_COMMON></effect>";
  };
  const std::string surface = "<newparam sid=\"surf\"><surface type=\"2D\"><init_from>img</init_from></surface></newparam>";
  const std::string sampler = "<newparam sid=\"samp\"><sampler2D><source>surf</source></sampler2D></newparam>";
  struct Case {
    const char *what;
    std::string effect;
    bool textured;
  } cases[] = {
      {"sampler, surface, image", effect(surface + sampler, "<texture texture=\"samp\"/>"), true},
      {"the sampler before its surface", effect(sampler + surface, "<texture texture=\"samp\"/>"), true},
      {"the image named directly", effect(surface + sampler, "<texture texture=\"img\"/>"), false},
      {"the surface named directly", effect(surface + sampler, "<texture texture=\"surf\"/>"), false},
      {"no sampler", effect(surface, "<texture texture=\"samp\"/>"), false},
      {"a sampler without a source", effect(surface + "<newparam sid=\"samp\"><sampler2D/></newparam>", "<texture texture=\"samp\"/>"), false},
      {"a texture without its attribute", effect(surface + sampler, "<texture/>"), false},
      {"a sampler naming no surface", effect(sampler, "<texture texture=\"samp\"/>"), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    create_palette();
    ASSERT_NE(read(bound_triangle(c.effect, images)), nullptr);
    // The image has to be loaded in the failing cases too. This separates a texture that was not
    // found from one that was loaded but not reached by the effect.
    int wood = texture_find_by_name(path("wood.png").c_str());
    ASSERT_GE(wood, 0);
    QBMaterial *m = qb_palette_get_material(qb_palette_find_material_by_name("fx"));
    ASSERT_NE(m, nullptr);
    // A texture_id of -1 means the material has no texture.
    EXPECT_EQ(m->texture_id, c.textured ? wood : -1);
    ASSERT_EQ(objects().size(), 1u);
    // The object's own answer has to agree with its material's, so this also covers the binding
    // from the surface to the textured material.
    EXPECT_EQ(qb_object_has_texture(objects()[0]) != 0, c.textured);
  }
}

// An image's first init_from: "file:///" names are loaded as they stand,
// other names go through the texture search from the document's folder.
TEST_F(DaeTest, ImagesBecomeTextures) {
  std::filesystem::create_directories(path("maps"));
  std::filesystem::copy_file(image_fixture("rgb.png"), path("maps/a b.png"));
  // Besides being a target itself, this file is named by the second init_from in every document
  // below. A reader that went on to a later init_from when the first failed would find it and
  // break the cases that expect no texture.
  std::filesystem::copy_file(image_fixture("rgba.png"), path("beside.png"));
  std::string absolute = path("maps/a b.png");
  std::string escaped = "file://" + path("maps/a%20b.png");
  struct Case {
    const char *what;
    std::string init_from;
    std::string file;  // the texture's file, "" for none
  } cases[] = {
      {"file:/// and an absolute name", "file://" + absolute, absolute},
      {"more slashes fold to one, escapes decode", "file:///" + escaped.substr(7), absolute},
      {"a bare name beside the document", "beside.png", path("beside.png")},
      {"a relative name", "maps/a b.png", absolute},
      {"a relative name written with backslashes", "maps\\a b.png", absolute},
      {"a name in other capitals", "maps\\A B.PNG", absolute},
      {"a name the search does not find", "nowhere.png", ""},
      {"a file:/// name that is not there, not searched", "file:///beside.png", ""},
      {"an empty init_from", "", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    create_palette();  // a palette material of the same name and colours would keep its texture
    // No geometry and no scene: the texture is looked up on the palette material, which is made
    // without a surface that uses it.
    std::string doc = dae_document("<library_images><image id=\"i\"><init_from>" + c.init_from +
                                   "</init_from><init_from>beside.png</init_from></image></library_images>"
                                   "<library_effects>" + dae_textured_effect("fx", "i") + "</library_effects>"
                                   "<library_materials>" + dae_material("m", "fx") + "</library_materials>");
    ASSERT_NE(read(doc), nullptr);
    QBMaterial *m = qb_palette_get_material(qb_palette_find_material_by_name("fx"));
    ASSERT_NE(m, nullptr);
    if (c.file.empty()) {
      EXPECT_EQ(m->texture_id, -1);
    } else {
      ASSERT_GE(m->texture_id, 0);
      // Comparing the full name shows which file was taken. The names with backslashes or other
      // capitals must end up as the real file's own name.
      EXPECT_EQ(std::string(texture_id_to_name(m->texture_id)), c.file);
    }
    bool searched = c.init_from.compare(0, 8, "file:///") != 0;
    EXPECT_EQ(lines_with("unable to find texture file '" + c.init_from + "' for model '" + path("m.dae") + "'\n"),
              c.file.empty() && searched ? 1 : 0)
        << all_lines();
  }
}

// Symbols bind through the instance's table to a material, the material
// to an effect, the effect to a palette entry.
TEST_F(DaeTest, MaterialSymbolsBindThroughTheTables) {
  // The effect is present in every case, so where the surface stays unbound the cause lies in the
  // symbol's target or in the material, not in a lacking effect.
  const std::string effect = dae_effect("fx", "blinn", "0.3 0.3 0.3");
  // The cases cut the path from symbol to palette at different places, and the message tells
  // where. A material without instance_effect is reported as not in the library, while one that
  // names an unknown effect gets the other message. The target "#" leaves an empty name, hence the
  // two spaces in its line.
  struct Case {
    const char *what;
    std::string materials;
    std::string target;  // of symbol S
    bool made;           // the surface takes the effect's material
    const char *line;
  } cases[] = {
      {"bound", "<library_materials>" + dae_material("m", "fx") + "</library_materials>", "#m", true, ""},
      {"a material not in the library", "<library_materials>" + dae_material("m", "fx") + "</library_materials>", "#q",
       false, "material q not found in material library\n"},
      {"a material whose effect made nothing", "<library_materials>" + dae_material("m", "gone") + "</library_materials>",
       "#m", false, "no effect found for this material: m\n"},
      {"a material without instance_effect", "<library_materials><material id=\"m\"/></library_materials>", "#m", false,
       "material m not found in material library\n"},
      {"a target of one character", "<library_materials>" + dae_material("m", "fx") + "</library_materials>", "#", false,
       "material  not found in material library\n"},
      {"an empty target leaves the symbol unbound", "<library_materials>" + dae_material("m", "fx") + "</library_materials>",
       "", false, ""},
      {"the later material of an id wins",
       "<library_materials>" + dae_material("m", "gone") + dae_material("m", "fx") + "</library_materials>", "#m", true, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string doc = dae_document(
        "<library_effects>" + effect + "</library_effects>" + c.materials + "<library_geometries>" +
        dae_geometry("g", "0 0 0 1 0 0 1 1 0",
                     "<triangles count=\"1\" material=\"S\"><input semantic=\"VERTEX\" source=\"#g-vtx\"/><p>0 1 2</p></triangles>") +
        "</library_geometries>" + dae_scene(dae_node("n", dae_instance("g", {{"S", c.target}}))));
    ASSERT_NE(read(doc), nullptr) << ctx.fault;
    // The palette is not made anew between these cases, so "fx" may already be there from an
    // earlier one. Its index is therefore looked up by name and not worked out from a count.
    EXPECT_EQ(surface_material(world), c.made ? qb_palette_find_material_by_name("fx") : 1);
    expect_line(c.line);
  }
}

}  // namespace
