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
  if (tcl_last_call_failed()) answer.clear();
  myfree(types);
  return answer.c_str();
}

const char *qb_get_open_texturefilename(const char *title, const char **filters) {
  static std::string answer;
  return ask_chooser(answer, "get_opentexturename", title, filters);
}
