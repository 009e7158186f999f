// The COLLADA reader's images, effects and materials: images become
// textures (through the texture search), effects become palette materials
// (blinn, else phong, else lambert, with their diffuse texture), and the
// material library maps material ids to effects, through which the symbols
// of the primitives are bound to palette entries.
#include <tinyxml2.h>

#include <algorithm>
#include <string>

#include "fileio/collada/dae_reader.h"
#include "fileio/textures/missing_textures.h"
#include "fileio/textures/texture_url.h"
#include "quib/material.h"
#include "quib/palette.h"
#include "quib/texture.h"

void dae_read_asset(dae_read_context &ctx, const dae_element *asset) {
  for (const dae_element *u = asset->FirstChildElement("up_axis"); u; u = u->NextSiblingElement("up_axis"))
    ctx.up_axis = dae_text(u);
}

// The file a "file:///" name stands for: what follows "file://", its
// leading slashes folded to one and its percent escapes decoded (an escape
// of the NUL byte, which no path holds, is kept as written).
static std::string file_url_path(const std::string &url) {
  size_t at = 7;  // the first slash of the path
  while (at + 1 < url.size() && url[at + 1] == '/') at++;
  std::string path;
  auto hex = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  for (size_t i = at; i < url.size(); i++) {
    int hi, lo;
    if (url[i] == '%' && i + 2 < url.size() && (hi = hex(url[i + 1])) >= 0 && (lo = hex(url[i + 2])) >= 0 &&
        (hi | lo) != 0) {
      path += (char)(hi * 16 + lo);
      i += 2;
    } else {
      path += url[i];
    }
  }
  return path;
}

// The texture of an image's first init_from text: a "file:///" name is
// loaded as it stands, any other goes through the texture search from the
// model file (URLs understood).
static int image_texture(dae_read_context &ctx, const std::string &name) {
  if (name.compare(0, 8, "file:///") == 0) {
    std::string path = file_url_path(name);
    int id = add_new_texture_opt(path.c_str(), path.c_str());
    if (id < 0) note_missing_texture(path.c_str());
    return id;
  }
  // Names written on Windows separate folders with backslashes
  // (..\maps\wood.jpg), and relative URLs ("file://..\maps\wood.jpg")
  // are found from the model's folder.
  const char *found = name.empty() ? nullptr : search_texture_url(ctx.model_file.c_str(), name.c_str());
  if (!found) {
    ctx.say("unable to find texture file '%s' for model '%s'\n", name.c_str(), ctx.model_file.c_str());
    if (!name.empty()) note_missing_texture(name.c_str());
    return -1;
  }
  std::string file = found;  // the search's text lasts only until its next call
  int id = add_new_texture_opt(file.c_str(), file.c_str());
  if (id < 0) note_missing_texture(name.c_str());
  return id;
}

void dae_read_image(dae_read_context &ctx, const dae_element *element) {
  dae_image_t image;
  dae_attribute(element, "id", &image.id);
  image.init_from = dae_child_texts(element, "init_from");
  if (image.init_from.empty()) return;
  const std::string &first = image.init_from[0];
  int id = ctx.image_texture ? ctx.image_texture(ctx, first) : image_texture(ctx, first);
  if (id != -1) ctx.images[image.id] = id;
}

// Appends read(child) to the list for each child of the name, in order.
template <typename T, typename Read>
static void read_children(const dae_element *element, const char *name, std::vector<T> *list, Read read) {
  for (const dae_element *c = element->FirstChildElement(name); c; c = c->NextSiblingElement(name))
    list->push_back(read(c));
}

dae_colour_t dae_read_colour(const dae_element *element) {
  dae_colour_t colour;
  if (const dae_element *c = element->FirstChildElement("color"))
    dae_split_floats(c->GetText(), &colour.numbers);
  return colour;
}

dae_shader_t dae_read_shader(const dae_element *element) {
  dae_shader_t shader;
  read_children(element, "diffuse", &shader.diffuse, dae_read_colour);
  read_children(element, "ambient", &shader.ambient, dae_read_colour);
  read_children(element, "specular", &shader.specular, dae_read_colour);
  return shader;
}

dae_technique_t dae_read_technique(const dae_element *element) {
  dae_technique_t technique;
  read_children(element, "blinn", &technique.blinn, dae_read_shader);
  read_children(element, "phong", &technique.phong, dae_read_shader);
  read_children(element, "lambert", &technique.lambert, dae_read_shader);
  return technique;
}

dae_newparam_t dae_read_newparam(const dae_element *element) {
  dae_newparam_t param;
  dae_attribute(element, "sid", &param.sid);
  auto init_froms = [](const dae_element *e) { return dae_child_texts(e, "init_from"); };
  auto sources = [](const dae_element *e) { return dae_child_texts(e, "source"); };
  read_children(element, "surface", &param.surfaces, init_froms);
  read_children(element, "sampler2D", &param.samplers, sources);
  return param;
}

dae_profile_t dae_read_profile(const dae_element *element) {
  dae_profile_t profile;
  read_children(element, "technique", &profile.techniques, dae_read_technique);
  read_children(element, "newparam", &profile.newparams, dae_read_newparam);
  // A sampler names a surface parameter, the surface names an image.
  std::map<std::string, std::string> sampler_sources, surface_images;
  for (const dae_newparam_t &p : profile.newparams) {
    if (!p.samplers.empty() && !p.samplers[0].empty()) sampler_sources[p.sid] = p.samplers[0][0];
    if (!p.surfaces.empty() && !p.surfaces[0].empty()) surface_images[p.sid] = p.surfaces[0][0];
  }
  for (const auto &s : sampler_sources) {
    auto image = surface_images.find(s.second);
    profile.samplers[s.first] = image == surface_images.end() ? std::string() : image->second;
  }
  return profile;
}

dae_effect_t dae_read_effect(dae_read_context &ctx, dae_element *element) {
  dae_effect_t effect;
  dae_attribute(element, "id", &effect.id);
  read_children(element, "profile_COMMON", &effect.profiles, dae_read_profile);
  if (effect.profiles.empty()) return effect;
  dae_element *texture = dae_find_element(dae_find_element(element, "diffuse"), "texture");
  std::string sampler = dae_attribute(texture, "texture");
  if (sampler.empty()) return effect;
  const std::map<std::string, std::string> &samplers = effect.profiles[0].samplers;
  auto s = samplers.find(sampler);
  if (s == samplers.end() || s->second.empty()) return effect;
  auto image = ctx.images.find(s->second);
  if (image != ctx.images.end()) effect.texture_id = image->second;
  return effect;
}

// The first three numbers of the list's first record into `rgb`; a record
// of fewer numbers sets only those.
static void take_colour(const std::vector<dae_colour_t> &list, float *rgb) {
  if (list.empty()) return;
  const std::vector<float> &n = list[0].numbers;
  for (size_t i = 0; i < 3 && i < n.size(); i++) rgb[i] = n[i];
}

void dae_build_effect_materials(dae_read_context &ctx, dae_element *library) {
  std::vector<dae_effect_t> effects;
  for (dae_element *e = library->FirstChildElement("effect"); e; e = e->NextSiblingElement("effect"))
    effects.push_back(dae_read_effect(ctx, e));
  for (const dae_effect_t &effect : effects) {
    if (effect.profiles.empty() || effect.profiles[0].techniques.empty()) continue;
    const dae_technique_t &technique = effect.profiles[0].techniques[0];
    const dae_shader_t *shader = !technique.blinn.empty()   ? &technique.blinn[0]
                                 : !technique.phong.empty() ? &technique.phong[0]
                                 : !technique.lambert.empty() ? &technique.lambert[0]
                                                              : nullptr;
    if (!shader) continue;
    material_template_t t;
    qb_material_template_init(&t);
    take_colour(shader->diffuse, t.rgb);
    take_colour(shader->ambient, t.ambient);
    take_colour(shader->specular, t.specular);
    int index = qb_palette_get_new_material_index2(&t, effect.id.c_str());
    if (effect.texture_id != -1)
      if (QBMaterial *m = qb_palette_get_material(index)) m->texture_id = effect.texture_id;
    ctx.effects[effect.id] = index;
  }
}

// The id a "#id" reference names; an empty reference is a fault of the
// document that ends the read.
std::string dae_url_id(const std::string &url, const char *what) {
  if (url.empty()) throw dae_fault(std::string("an empty url in ") + what);
  return url.substr(1);
}

dae_material_t dae_read_material(dae_read_context &ctx, const dae_element *element) {
  dae_material_t material;
  dae_attribute(element, "id", &material.id);
  for (const dae_element *i = element->FirstChildElement("instance_effect"); i;
       i = i->NextSiblingElement("instance_effect"))
    material.effect_urls.push_back(dae_attribute(i, "url"));
  if (!material.effect_urls.empty())
    ctx.materials[material.id] = dae_url_id(material.effect_urls[0], "an instance_effect");
  return material;
}

int dae_material_index(dae_read_context &ctx, const std::string &material_id) {
  auto material = ctx.materials.find(material_id);
  if (material == ctx.materials.end()) {
    ctx.say("material %s not found in material library\n", material_id.c_str());
    return 1;
  }
  auto effect = ctx.effects.find(material->second);
  if (effect == ctx.effects.end()) {
    ctx.debug("no effect found for this material: %s\n", material_id.c_str());
    return 1;
  }
  return effect->second;
}

int dae_bind_material(dae_read_context &ctx, const std::string &symbol, const dae_binding_table &binding,
                      QBMaterial **material, int *palette_index) {
  auto target = binding.find(symbol);
  if (target == binding.end() || target->second.empty()) return 0;
  int index = dae_material_index(ctx, target->second.substr(1));
  *palette_index = index;
  *material = qb_palette_get_material(index);
  return 1;
}
