// File choosers: each asks the interface scripts and keeps its last answer.
#include "quib/file_choosers.h"

#include <string>

#include "quib/list.h"
#include "quib/tcl.h"

// The filter list as a Tcl file-type list, then the script's answer. The
// answer is kept whole: a cut file name would name another file.
static const char *ask_chooser(std::string &answer, const char *proc, const char *title,
                               const char **filters) {
  char *types = qb_filter_array_to_string(filters);
  debugf("filter string '%s'", types ? types : "");
  answer = tcl_call(proc, title, types ? types : "", nullptr);
  // After a failed call the returned text is no file name; clearing it makes failure look like an
  // empty answer to callers.
  if (tcl_last_call_failed()) answer.clear();
  myfree(types);
  // The pointer stays valid until the same chooser is called again, as it points into that
  // chooser's static string.
  return answer.c_str();
}

const char *qb_get_open_texturefilename(const char *title, const char **filters) {
  // Each chooser that calls the helper passes its own string, so asking for a texture does not
  // disturb an import name returned earlier.
  static std::string answer;
  return ask_chooser(answer, "get_opentexturename", title, filters);
}

const char *qb_get_export_filename_with_suffix(const char *title, const char **filters,
                                               const char *suffix) {
  static std::string answer;
  // Resets the filter selection before the script runs, so an index left by an earlier chooser is
  // not carried over.
  tcl_command("set fsBox(currentfilter) 0");
  char *types = qb_filter_array_to_string(filters);
  debugf("filter string '%s'", types ? types : "");
  // Without a suffix the script gets two arguments, title and types, rather than an empty third
  // one.
  if (suffix)
    answer = tcl_call("get_exportfilename", title, types ? types : "", suffix, nullptr);
  else
    answer = tcl_call("get_exportfilename", title, types ? types : "", nullptr);
  if (tcl_last_call_failed()) answer.clear();
  myfree(types);
  return answer.c_str();
}

// Shares one answer buffer with the save and suffix variants: a call to any of the three replaces
// the name the others returned.
const char *qb_get_export_filename(const char *title, const char **filters) {
  return qb_get_export_filename_with_suffix(title, filters, nullptr);
}

const char *qb_get_save_filename(const char *title, const char **filters) {
  return qb_get_export_filename_with_suffix(title, filters, nullptr);
}

const char *qb_get_export_folder(const char *title) {
  static std::string answer;
  // Folders need no filter list, so the title is the only argument; a failed call again gives an
  // empty string.
  answer = tcl_call("get_exportfolder", title, nullptr);
  if (tcl_last_call_failed()) answer.clear();
  return answer.c_str();
}

const char *qb_get_import_filename(const char *title, const char **filters) {
  static std::string answer;
  return ask_chooser(answer, "get_importfilename", title, filters);
}

const char *qb_get_load_filename(const char *title, const char **filters) {
  static std::string answer;
  return ask_chooser(answer, "get_loadfilename", title, filters);
}
