#include "fileio/exports/written_files.h"

static std::vector<std::string> noted;

void note_written_files(const std::vector<std::string> &names) { noted = names; }

std::string take_written_message(const char *chosen) {
  std::vector<std::string> names;
  names.swap(noted);
  if (names.empty()) return std::string("File ") + (chosen ? chosen : "") + " written";
  if (names.size() == 1) return "File " + names[0] + " written";
  std::string text = "Files ";
  for (size_t i = 0; i < names.size(); i++)
    text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return text + " written";
}
