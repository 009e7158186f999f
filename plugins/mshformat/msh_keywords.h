// The keywords of MSH files: the first blank-separated word of a line,
// compared exactly (case matters).
#ifndef QUIB_PLUGINS_MSH_KEYWORDS_H
#define QUIB_PLUGINS_MSH_KEYWORDS_H

enum MshKeyword {
  MSH_NONE = 0,
  MSH_GROUPS,
  MSH_MATERIALS,
  MSH_TEXTURES,
  MSH_MATERIAL,
  MSH_TEXTURE,
  MSH_TEXWRAP,
  MSH_NONORMAL,
  MSH_FLAG,
  MSH_GEOM,
  MSH_LABEL,
};

// The keyword a line begins with; MSH_NONE for an empty line or any other
// first word.
MshKeyword msh_keyword(const char *line);
// The keyword's text ("GROUPS", ...); "" for MSH_NONE.
const char *msh_keyword_text(MshKeyword keyword);

#endif
