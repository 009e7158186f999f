/*
 * Turns the first word of a line into a keyword number and back, using one table for both
 * directions.
 */
#include "msh_keywords.h"

#include <cstring>

// Indexed by MshKeyword, so the order must match the enum.
static const char *const keyword_texts[] = {
    "", "GROUPS", "MATERIALS", "TEXTURES", "MATERIAL", "TEXTURE",
    "TEXWRAP", "NONORMAL", "FLAG", "GEOM", "LABEL",
};

static bool is_blank(char c) { return c == ' ' || c == '\t'; }

MshKeyword msh_keyword(const char *line) {
  while (is_blank(*line)) line++;
  size_t length = 0;
  while (line[length] && !is_blank(line[length])) length++;
  if (length == 0) return MSH_NONE;
  for (int k = MSH_GROUPS; k <= MSH_LABEL; k++) {
    const char *text = keyword_texts[k];
    // The length test keeps "MATERIAL" from matching "MATERIALS".
    if (std::strlen(text) == length && std::memcmp(text, line, length) == 0) return (MshKeyword)k;
  }
  return MSH_NONE;
}

const char *msh_keyword_text(MshKeyword keyword) {
  if (keyword < MSH_NONE || keyword > MSH_LABEL) return "";
  return keyword_texts[keyword];
}
