#include "fileio/exports/written_files.h"

static std::vector<std::string> noted;

void note_written_files(const std::vector<std::string> &names) { noted = names; }

std::string take_written_message(const char *chosen) {
  std::vector<std::string> names;
  names.swap(noted);
  if (names.empty()) return std::string("File ") + (chosen ? chosen : "") + " written";
  if (names.size() == 1) return "File " + names[0] + " written";
  // Files in one folder: their names first and the folder last, so that a
  // status line too narrow for all of it still shows which files they are.
  const size_t slash = names[0].rfind('/');
  std::string folder = slash == std::string::npos ? "" : names[0].substr(0, slash + 1);
  for (const std::string &n : names)
    if (n.compare(0, folder.size(), folder) != 0 || n.find('/', folder.size()) != std::string::npos) folder.clear();
  std::string text = "Files ";
  for (size_t i = 0; i < names.size(); i++)
    text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i].substr(folder.size());
  text += " written";
  if (folder.size() > 1) folder.pop_back();  // "/" stays as it is
  return folder.empty() ? text : text + " in " + folder;
}
