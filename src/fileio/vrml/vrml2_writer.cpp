// The "VRML2" and "VRML2PROTO" exporters: the object tree as VRML 2.0,
// either one Group of every object or each top-level object as a PROTO.
// Each object gives up to two Shapes (its lines, its polygons) over its
// whole vertex list. The file is written beside its target and renamed over
// it only when every write succeeded.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "fileio/io/text_output.h"
#include "fileio/vrml/vrml_write_common.h"
#include "quib/hierarchy.h"
#include "quib/list.h"
#include "quib/material.h"
#include "quib/object.h"
#include "quib/pref_values.h"
#include "quib/vertex.h"
#include "quib/vrml.h"

namespace {

// Node type names and words of VRML 2.0 that a PROTO name must not take.
const char *const kReservedNames[] = {
    "Anchor", "Appearance", "AudioClip", "Background", "Billboard", "Box", "Collision", "Color",
    "ColorInterpolator", "Cone", "Coordinate", "CoordinateInterpolator", "Cylinder", "CylinderSensor",
    "DirectionalLight", "ElevationGrid", "Extrusion", "Fog", "FontStyle", "Group", "ImageTexture",
    "IndexedFaceSet", "IndexedLineSet", "Inline", "LOD", "Material", "MovieTexture", "NavigationInfo", "Normal",
    "NormalInterpolator", "OrientationInterpolator", "PixelTexture", "PlaneSensor", "PointLight", "PointSet",
    "PositionInterpolator", "ProximitySensor", "ScalarInterpolator", "Script", "Shape", "Sound", "Sphere",
    "SphereSensor", "SpotLight", "Switch", "Text", "TextureCoordinate", "TextureTransform", "TimeSensor",
    "TouchSensor", "Transform", "Viewpoint", "VisibilitySensor", "WorldInfo", "DEF", "EXTERNPROTO", "FALSE", "IS",
    "NULL", "PROTO", "ROUTE", "TO", "TRUE", "USE", "eventIn", "eventOut", "exposedField", "field", nullptr};

// A valid VRML 2.0 identifier for the name: characters a name may not
// hold become "_", a leading digit, "+" or "-" gets a "_" before it, and a
// reserved word or a name already given gets a number after it.
std::string proto_identifier(const char *name, std::set<std::string> *taken) {
  // For example, "2 box" becomes "2_box" and then "_2_box". A null or empty name becomes "Object".
  std::string id;
  for (const char *p = name ? name : ""; *p; p++) {
    // Unsigned, so that the bytes of UTF-8 letters lie above 0x7f and are kept; as negative values
    // they would pass the <= 0x20 test and turn into "_".
    unsigned char c = (unsigned char)*p;
    bool bad = c <= 0x20 || c == 0x7f || c == '"' || c == '#' || c == '\'' || c == ',' || c == '.' || c == '[' ||
               c == '\\' || c == ']' || c == '{' || c == '}';
    id.push_back(bad ? '_' : (char)c);
  }
  if (id.empty()) id = "Object";
  if ((id[0] >= '0' && id[0] <= '9') || id[0] == '+' || id[0] == '-') id = "_" + id;
  bool reserved = false;
  for (const char *const *r = kReservedNames; *r; r++)
    if (id == *r) reserved = true;
  std::string unique = reserved ? id + "_1" : id;
  // "Box" is reserved and becomes "Box_1"; a second "Box" finds that taken and becomes "Box_2".
  // Two objects "Lamp" give "Lamp" and "Lamp_2". Each candidate is looked up, so an object really
  // named "Lamp_2" causes no clash.
  for (int n = 2; taken->count(unique); n++) unique = id + "_" + std::to_string(n);
  taken->insert(unique);
  return unique;
}

// Writes an object and its descendants as nodes through a borrowed stream. Each Shape carries its
// own copy of the whole vertex list, and the surface and corner lists within it walk the same
// surface vector, since their entries are matched by position.
struct Vrml2Writer {
  SafeOutput &out;
  const char *file_name;

  void colour(const float *c) { out.g3(c[0], c[1], c[2]); }

  // Has to run before coord_index for the same object, as writing the points also numbers the
  // vertices.
  void coordinates(QBObject *o) {
    out.text("coord Coordinate { \npoint [\n");
    vrml_write_points(out, o);
    out.text("]\n}\n");
  }

  void coord_index(const std::vector<Surface *> &surfaces) {
    out.text("\ncoordIndex [\n ");
    vrml_write_coord_index(out, surfaces, ",\n ");
  }

  // Used when the surfaces do not share one material. No colorIndex is written, so with
  // colorPerVertex FALSE the colours go to the faces or lines in order: the vector must be the one
  // given to coord_index.
  void surface_colours(const std::vector<Surface *> &surfaces) {
    out.text("\n    color Color { ");
    out.text("\n    color [ ");
    bool first = true;
    for (Surface *s : surfaces) {
      if (!first) out.text(",\n");
      first = false;
      QBMaterial *m = vrml_material(s->col);
      static const float white[3] = {1, 1, 1};
      // A col outside the palette still takes its place in the list, as white, so later colours
      // stay with their surfaces.
      colour(m ? m->diffuse : white);
    }
    out.text("]\n");
    out.text("}\n");
    out.text("colorPerVertex FALSE\n");
  }

  // How many root nodes the object's output makes (an Anchor is one).
  static int root_nodes(QBObject *o) {
    // Everything below an Anchor is nested inside it, so the children need no counting.
    if (o->url && *o->url) return 1;
    VrmlSurfaceSplit split = vrml_split_surfaces(o);
    // Each test adds 0 or 1. Children are written beside their parent's Shapes, not inside them,
    // so an object with polygons and one child with both lines and polygons makes 3. The count has
    // to follow any change in what object() writes at its outer level.
    int n = !split.lines.empty() + !split.polygons.empty();
    for (listitem *k = o->children; k; k = k->next) n += root_nodes((QBObject *)k->data);
    return n;
  }

  void object(QBObject *o) {
    out.text("\n");
    bool anchor = o->url && *o->url;
    if (anchor) {
      out.text("Anchor { url ");
      out.quoted(o->url);
      out.ch(' ');
      if (prefs_vrml2_use_object_name_as_desc) {
        out.text("description ");
        out.quoted(o->name ? o->name : "");
        out.ch(' ');
      }
      out.text(" children [\n");
    }
    if (o->name && *o->name) {
      out.text("# Object ");
      out.quoted(vrml_comment_text(o->name).c_str());
      out.text(" \n");
    }
    int shared = object_surfaces_find_same_material(o);
    QBMaterial *material = shared >= 0 ? vrml_material(shared) : nullptr;
    // Kept apart from material: a shared index outside the palette leaves this true with a null
    // material, and the Shape then gets an empty Material node and no colour list.
    bool have_shared = shared >= 0;
    VrmlSurfaceSplit split = vrml_split_surfaces(o);
    if (!split.lines.empty()) {
      out.text("Shape {\n");
      out.text("appearance Appearance { \n");
      if (have_shared && material) {
        out.text(" material Material {\n");
        out.text("  emissiveColor ");
        // VRML 2.0 does not light lines, so the diffuse colour is given as the emissive one to be
        // visible.
        colour(material->diffuse);
        out.text("\n }\n");
      } else {
        out.text(" material Material {  }\n");
      }
      out.text("}\n");
      out.text("geometry IndexedLineSet {\n");
      coordinates(o);
      coord_index(split.lines);
      if (!have_shared) surface_colours(split.lines);
      out.text("}\n");
      out.text("}\n");
    }
    if (!split.polygons.empty()) {
      out.text("Shape {\n");
      out.text("appearance Appearance { \n");
      std::string texture = prefs_output_vrml_textures ? vrml_texture_name(o, file_name) : "";
      if (!texture.empty()) {
        out.text("texture ImageTexture { url ");
        out.quoted(texture.c_str());
        out.text(" }\n");
        out.text("textureTransform TextureTransform {\n");
        if (o->texture_repeat[0] != 1 || o->texture_repeat[1] != 1) {
          out.text("  scale ");
          out.f6(o->texture_repeat[0]);
          out.ch(' ');
          out.f6(o->texture_repeat[1]);
          out.ch('\n');
        }
        if (o->texture_offset[0] != 0 || o->texture_offset[1] != 0) {
          out.text("  translation ");
          out.f6(o->texture_offset[0]);
          out.ch(' ');
          out.f6(o->texture_offset[1]);
          out.ch('\n');
        }
        out.text("}\n");
      }
      if (have_shared && material) {
        out.text(" material Material {\n");
        out.text("  diffuseColor ");
        colour(material->diffuse);
        out.text("\n  specularColor ");
        colour(material->specular);
        out.text("\n  emissiveColor ");
        colour(material->emissive);
        out.text("\n  shininess ");
        // VRML shininess runs from 0 to 1; a stored 64 gives 0.5.
        out.f6(material->shininess / 128);
        out.text("\n  transparency ");
        out.f6(material->transparency);
        out.text("\n }\n");
      } else {
        out.text(" material Material {  }\n");
      }
      out.text("}\n");
      out.text("geometry IndexedFaceSet {\n");
      // Turns off back-face culling, so the polygons show from both sides.
      out.text("solid FALSE\n");
      if (prefs_output_vrml_normals) {
        out.text("\nnormalPerVertex TRUE\n");
      } else {
        // Without written normals the browser makes its own, and this angle, turned from degrees
        // to radians, decides which edges look smooth; 90 gives about 1.57.
        out.text("creaseAngle ");
        out.g((float)(o->crease_angle * 3.1415927 / 180));
        out.ch('\n');
      }
      coordinates(o);
      coord_index(split.polygons);
      if (prefs_output_vrml_normals) {
        out.text("\nnormal Normal {");
        out.text("\n    vector [ \n");
        vrml_write_normals(out, split.polygons);
        out.text("\n]\n}\n");
        out.text("\n    normalIndex [ ");
        vrml_write_corner_numbers(out, split.polygons);
      }
      if (!texture.empty()) {
        out.text("\n texCoord TextureCoordinate {");
        out.text("\n    point [ \n");
        // Scaled by 1 because the repeat is already in the TextureTransform above. Passing it here
        // too would apply it twice: a repeat of 4 would become 16.
        vrml_write_texture_points(out, split.polygons, 1, 1);
        out.text("\n]\n}\n");
        out.text("\n    texCoordIndex [ ");
        vrml_write_corner_numbers(out, split.polygons);
      }
      if (!have_shared) surface_colours(split.polygons);
      out.text("}\n");
      out.text("}\n");
    }
    // Comes before the Anchor is closed, so a child without its own url takes part in its parent's
    // link.
    for (listitem *k = o->children; k; k = k->next) object((QBObject *)k->data);
    if (anchor) out.text("]}\n");
  }
};

// Serves both exporters and returns 1 after a successful commit, else 0. top itself is not
// written, only what lies below it.
int vrml2_write_file(const char *file_name, QBObject *top, bool proto) {
  SafeOutput out;
  if (!out.open(file_name)) return vrml_write_failed(file_name, out, true);
  vrml_announce();
  out.text("#VRML V2.0 utf8\n\n");
  std::vector<QBObject *> objects;
  // Lights are left out at this level because the loop over the lights list writes them.
  for (listitem *k = top->children; k; k = k->next)
    if (!object_is_light((QBObject *)k->data)) objects.push_back((QBObject *)k->data);
  std::vector<std::string> ids;
  if (proto) {
    std::set<std::string> taken;
    // ids runs parallel to objects, so ids[i] names objects[i] below. All names are settled first
    // because the comment lines at the top of the file already list them.
    for (QBObject *o : objects) ids.push_back(proto_identifier(o->name, &taken));
    for (const std::string &id : ids) {
      // The leading "#" makes these lines comments, so a VRML reader takes no nodes from them.
      out.text("#EXTERNPROTO ");
      out.text(id);
      out.text(" [] ");
      out.quoted((std::string(file_name) + "#" + id).c_str());
      out.ch('\n');
    }
    out.text("#Group { children [ ");
    for (const std::string &id : ids) {
      out.text(id);
      out.text(" {} ");
    }
    out.text("]}\n\n");
  } else {
    out.text("Group {\n");
    out.text("children [\n");
  }
  // The light Transforms become children of the open Group, or root nodes in PROTO mode.
  for (listitem *l = qb_get_lights_list(); l; l = l->next) {
    QBObject *light = (QBObject *)l->data;
    out.text("# Light ");
    out.text(vrml_comment_text(light->name));
    out.text("\nTransform {\n");
    out.text("\ttranslation ");
    out.g3(light->loc.x, light->loc.y, light->loc.z);
    out.text("\n\tchildren [\n");
    out.text("\t\tPointLight\n\t\t{\n\t\ton TRUE\n");
    out.text("\t\tintensity 1\n");
    out.text("\t\tcolor 1 1 1\n");
    out.text("\t\t}\n");
    out.text("\t\t]\n");
    out.text("}\n\n");
  }
  Vrml2Writer w{out, file_name};
  for (size_t i = 0; i < objects.size(); i++) {
    QBObject *o = objects[i];
    if (!proto) {
      w.object(o);
      continue;
    }
    out.text("PROTO ");
    out.text(ids[i]);
    out.text(" [] {\n");
    // Only a PROTO body's first node is drawn: more (or no) root nodes go
    // into one Group.
    bool wrap = Vrml2Writer::root_nodes(o) != 1;
    if (wrap) out.text("Group { children [\n");
    w.object(o);
    if (wrap) out.text("]}\n");
    out.text("}\n\n");
  }
  if (!proto) {
    out.text("]\n");
    out.text("}\n");
  }
  if (!out.commit()) return vrml_write_failed(file_name, out, false);
  std::printf("written file %s\n", file_name);
  return 1;
}

}  // namespace

int write_vrml2(const char *file_name, QBObject *top) { return vrml2_write_file(file_name, top, false); }

int write_vrml2_proto(const char *file_name, QBObject *top) { return vrml2_write_file(file_name, top, true); }
