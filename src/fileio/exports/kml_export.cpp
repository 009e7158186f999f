// KML: each polygon of the model becomes a placemark on the earth's surface,
// the model's origin at the longitude and latitude the preferences give.
#include "fileio/exports/kml_export.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "fileio/exports/export_text.h"
#include "fileio/io/text_output.h"
#include "quib/file_registry.h"
#include "quib/list.h"
#include "quib/messages.h"
#include "quib/object.h"
#include "quib/palette.h"
#include "quib/prefs.h"
#include "quib/subdivision.h"
#include "quib/tcl.h"
#include "quib/vector.h"
#include "quib/vertex.h"

namespace {

// Turns the model into KML placemarks, one per surface. write_kml reads the origin and rotation
// from the preferences once and hands them down the tree; write_kml_object rotates each corner
// about the y axis, divides metres by the length of a degree and adds the origin. The preferences
// are read as text first, so a number may be stored under any of the handled types. Numbers are
// written through the locale-independent helpers, and the name passes through xml_escape before it
// enters the document.
const float kPi = 3.1415927410125732f;

// The preference's value as text, whatever its type; empty when missing.
std::string pref_text(const char *name) {
  prefspec *spec = qb_prefs_get_spec(name);
  if (!spec || !spec->value) return "";
  // The low six bits of flags hold the type, which decides how the value pointer is read.
  int type = spec->flags & 0x3F;
  if (type == PREF_STRING) {
    const char *s = *(char **)spec->value;
    return s ? s : "";
  }
  if (type == PREF_DOUBLE) return format_fixed(*(double *)spec->value, 10);
  if (type == PREF_INT || type == PREF_BOOLEAN || type == PREF_HEX) return std::to_string(*(int *)spec->value);
  return "";
}

// The preference's value as a number (C notation); 0 when missing or not a
// number.
double pref_number(const char *name) {
  std::string text = pref_text(name);
  const char *p = text.c_str(), *end = p + text.size();
  while (p < end && (*p == ' ' || *p == '\t')) p++;
  // from_chars accepts a minus sign but neither a plus nor leading blanks, so these are skipped
  // beforehand.
  if (p < end && *p == '+') p++;
  double value = 0;
  auto r = std::from_chars(p, end, value);
  // from_chars also reads "inf" and "nan", which become 0 here, as does a number out of range.
  // Text after the number is ignored: "12.5 m" gives 12.5.
  if (r.ec != std::errc() || !std::isfinite(value)) return 0;
  return value;
}

// Longitude, latitude and rotation are in degrees; altitude is added to the model's y.
struct Placement {
  double longitude, latitude, altitude, rotation;
};

void write_kml_object(SafeOutput &out, QBObject *object, const Placement &at) {
  float per_latitude, per_longitude;
  // The scale is taken at the origin's latitude and used for the whole model, not worked out again
  // for each corner.
  kml_metres_per_degree((float)at.latitude, &per_latitude, &per_longitude);
  QBObject *source = object;
  // Only the surfaces are taken from the subdivision; the children below are still those of the
  // object itself. Without a copy the object's own surfaces are used.
  if (object->is_subdivided())
    if (QBObject *copy = qb_object_get_subdivision(object)) source = copy;
  // The matrix is global state that rotate_point_3d reads, so it must be set before the first
  // corner.
  set_global_matrix_rotate(0, -(float)at.rotation * kPi / 180.0f, 0);
  for (listitem *l = source->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    unsigned long rgb = (unsigned long)index_to_rgb(s->col);
    // KML orders a colour as alpha, blue, green, red, so red and blue change places: 0xFF8000
    // becomes ff0080ff. The full alpha also keeps the hex text at eight digits.
    unsigned long colour = 0xFF000000UL | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
    char hex[24];
    auto r = std::to_chars(hex, hex + sizeof hex, colour, 16);
    out.text("<Placemark><Style><PolyStyle><color>");
    out.append(hex, (size_t)(r.ptr - hex));
    out.text("</color><fill>1</fill><outline>0</outline></PolyStyle>");
    out.text("</Style>\n");
    out.text("<Polygon>\n<altitudeMode>\nrelativeToGround\n</altitudeMode>\n<outerBoundaryIs>\n<LinearRing>\n"
             "<coordinates>\n");
    int repeat = s->numvert == 3 ? 2 : 1;
    for (listitem *c = s->svlist; c; c = c->next) {
      // A copy, so the rotation leaves the model's vertex unchanged.
      Point3 p = *((SVertex *)c->data)->vertex;
      rotate_point_3d(&p);
      std::string line;
      // East is the model's negative x and north its positive z. With the origin at 0, 0 a degree
      // of longitude is about 111319 m, so x = -1113.19 gives longitude 0.01.
      append_fixed(&line, (double)(-p.x / per_longitude) + at.longitude, 10);
      line += ',';
      append_fixed(&line, (double)(p.z / per_latitude) + at.latitude, 10);
      line += ',';
      append_fixed(&line, (double)p.y + at.altitude, 10);
      line += '\n';
      for (int k = 0; k < repeat; k++) out.text(line);
    }
    out.text("</coordinates>\n</LinearRing>\n</outerBoundaryIs>\n</Polygon></Placemark>\n");
  }
  for (listitem *k = object->children; k; k = k->next) write_kml_object(out, (QBObject *)k->data, at);
}

// Length of the UTF-8 sequence at p (1..4), or 0 when it is not one.
size_t utf8_length(const unsigned char *p, size_t left) {
  unsigned char c = p[0];
  size_t n;
  unsigned min;
  unsigned code;
  if (c < 0x80) return 1;
  // The lead byte gives the length and the first bits; min is the smallest code that needs this
  // length. C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
  if ((c & 0xE0) == 0xC0) n = 2, min = 0x80, code = c & 0x1F;
  else if ((c & 0xF0) == 0xE0) n = 3, min = 0x800, code = c & 0x0F;
  else if ((c & 0xF8) == 0xF0) n = 4, min = 0x10000, code = c & 0x07;
  else return 0;
  // Checked before the loop so that a sequence cut off at the end of the text is not read past it.
  if (left < n) return 0;
  for (size_t i = 1; i < n; i++) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    code = code << 6 | (p[i] & 0x3F);
  }
  // Refuses codes written longer than needed (C0 80 would decode to 0), codes above the Unicode
  // range and surrogates.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  if (code == 0xFFFE || code == 0xFFFF) return 0;  // not XML characters
  return n;
}

}  // namespace

void kml_metres_per_degree(float latitude, float *per_degree_latitude, float *per_degree_longitude) {
  // A degree of longitude shrinks towards the poles: about 111319 m at latitude 0, about 55800 m
  // at 60.
  float phi = latitude * kPi / 180.0f;
  *per_degree_latitude = (float)(111132.92 - 559.82 * std::cos(2 * phi) + 1.175 * std::cos(4 * phi) -
                                 0.0023 * std::cos(6 * phi));
  *per_degree_longitude =
      (float)(111412.84 * std::cos(phi) - 93.5 * std::cos(3 * phi) + 0.118 * std::cos(5 * phi));
}

std::string xml_escape(const std::string &text) {
  std::string out;
  const unsigned char *p = (const unsigned char *)text.data();
  size_t left = text.size();
  while (left) {
    unsigned char c = *p;
    size_t n = 1;
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        // Control characters other than tab, line feed and carriage return are dropped, as XML 1.0
        // does not allow them.
        if (c < 0x20) {
          if (c == '\t' || c == '\n' || c == '\r') out += (char)c;
        } else if (c < 0x80) {
          out += (char)c;
        } else if ((n = utf8_length(p, left)) != 0) {
          out.append((const char *)p, n);
        } else {
          out += '?';
          n = 1;
        }
    }
    p += n;
    left -= n;
  }
  return out;
}

int write_kml(const char *file_name, QBObject *top) {
  SafeOutput out;
  if (!out.open(file_name)) {
    message_dialog("KML Exporter: can't open file '%s' for writing: %s", file_name, out.error());
    return 0;
  }
  Placement at;
  at.longitude = pref_number("kml_export_longitude");
  at.latitude = pref_number("kml_export_latitude");
  at.altitude = pref_number("kml_export_altitude");
  at.rotation = pref_number("kml_export_rotation");
  std::string name = pref_text("kml_export_name");

  out.text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  out.text(std::string("<!-- Generated by Quib (") + kQuibWebAddress + ") -->\n");
  out.text("<kml xmlns=\"http://earth.google.com/kml/2.1\">\n");
  out.text("<Document>\n");
  out.text(std::string("<description><![CDATA[Created with <a href=\"") + kQuibWebAddress +
           "\">Quib</a>]]></description>\n");
  out.text("<name>" + xml_escape(name) + "</name>\n");
  out.text("<LookAt>\n<longitude>" + format_fixed(at.longitude, 6) + "</longitude>\n<latitude>" +
           format_fixed(at.latitude, 6) + "</latitude>\n<range>500</range>\n<tilt>0.0</tilt>\n<heading>0</heading>\n"
           "</LookAt>\n");
  // Unlike the DIVE writers, this starts with the top object itself, so its own surfaces are
  // written too.
  write_kml_object(out, top, at);
  out.text("</Document>\n</kml>\n");
  if (!out.commit()) {
    message_dialog("KML Exporter: can't write file '%s': %s", file_name, out.error());
    return 0;
  }
  return 1;
}

void register_kml_export(void) {
  qb_register_file_exporter("KML", ".kml", "Google Earth KML", write_kml, "internal, version 1.0, by Velmor");
  qb_exporter_set_settings_function(".kml", kml_settings_check);
}

int kml_settings_check(void) {
  const char *answer = tcl_command("kml_settings");
  // Only the exact text "true" counts as consent; a null answer or other text gives 0.
  return answer && std::strcmp(answer, "true") == 0;
}
