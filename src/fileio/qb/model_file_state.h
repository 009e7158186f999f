// The model file read or written last (texture names in a model file are
// relative to its folder), and what both model readers share.
#ifndef QUIB_FILEIO_MODEL_FILE_STATE_H
#define QUIB_FILEIO_MODEL_FILE_STATE_H

#include <string>

class QBObject;

// Remembers the full name, its folder and its bare name; prints the folder
// and the name with debugf ("path %s\n", "name %s\n").
void remember_model_file(const char *file_name);

// Deepest nesting of objects a model file may have: deeper files are refused
// rather than recursed into.
enum { QB_MAX_OBJECT_DEPTH = 256 };

// One message box for a file that cannot be read: the file, the line and
// the fault; the status line then shows "no objects loaded".
void report_model_file_error(const char *file_name, int line, const std::string &what);

#endif
