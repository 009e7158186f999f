// The KML exporter: polygons placed on the earth's surface as placemarks.
#ifndef QUIB_FILEIO_KML_EXPORT_H
#define QUIB_FILEIO_KML_EXPORT_H

#include <string>

class QBObject;

// Registers the exporter "KML" with its settings function.
void register_kml_export(void);
// Writes the tree under `top` as a KML document placed by the preferences
// kml_export_longitude, _latitude, _altitude, _rotation and _name (missing
// ones count as 0 or empty). 1, or 0 after a message box when the file
// cannot be written (an earlier file of that name is then kept).
int write_kml(const char *file_name, QBObject *top);
// The exporter's settings function: runs the interface's dialog
// (kml_settings); 1 only when it answers "true".
int kml_settings_check(void);
// Metres per degree of latitude and of longitude at the latitude (degrees).
void kml_metres_per_degree(float latitude, float *per_degree_latitude, float *per_degree_longitude);
// The text with XML's special characters escaped, characters XML does not
// allow dropped and bytes that are not UTF-8 replaced by '?'.
std::string xml_escape(const std::string &text);

#endif
