// The remembered model file and the shared error report of the readers.
#include "fileio/qb/model_file_state.h"

#include "quib/list.h"
#include "quib/messages.h"
#include "quib/model_file.h"

static std::string full_name, folder, bare_name;

void remember_model_file(const char *file_name) {
  full_name = file_name;
  // The list.h helpers cut at 255 characters; keep whole names here.
  size_t slash = full_name.find_last_of('/');
  folder = slash == std::string::npos ? std::string() : full_name.substr(0, slash + 1);
  bare_name = slash == std::string::npos ? full_name : full_name.substr(slash + 1);
  debugf("path %s\n", folder.c_str());
  debugf("name %s\n", bare_name.c_str());
}

const char *qb_model_file_name(void) { return full_name.c_str(); }
const char *qb_model_file_folder(void) { return folder.c_str(); }
const char *qb_model_file_bare_name(void) { return bare_name.c_str(); }

void report_model_file_error(const char *file_name, int line, const std::string &what) {
  message_dialog("Load Quib file:\n\n%s, line %d: %s", file_name, line, what.c_str());
  display_message("no objects loaded");
}
