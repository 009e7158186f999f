// Reading MSH files into the scene.
//
// Two stages: the whole text is parsed into records first (msh_parse), with
// every count and number checked; only a file that parsed completely is
// turned into palette entries, textures and objects (msh_build_world). A
// fault therefore leaves the scene, the palette and the texture table as
// they were.
#ifndef QUIB_PLUGINS_MSH_READER_H
#define QUIB_PLUGINS_MSH_READER_H

#include <cstddef>
#include <string>

#include "msh_records.h"

class QBObject;

// Where a parse stopped: the error text, the number of the line last read,
// what was being read, and that line's text.
struct MshError {
  std::string text;
  int line = 0;
  std::string activity;
  std::string last_line;
};

// Parses MSH text. True with the records in `file`; false with the fault in
// `error` (`file` then holds whatever was read). Reads from memory, shows
// nothing.
bool msh_parse(const char *data, size_t size, MshFile &file, MshError &error);

// Makes the palette entries, loads the textures found in `folder` (a folder
// name ending in '/', or empty), and returns a new world holding one
// polygon object per group that has vertices, the last group first.
QBObject *msh_build_world(MshFile &file, const std::string &folder);

// The importer: reads the file and returns the new world, or null after a
// message box naming the fault.
QBObject *msh_read_file(const char *file_name);

#endif
