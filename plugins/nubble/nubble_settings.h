// The settings of one nubble run and how `wynnubble_go` reads them from its
// 19 words: flags, percentages (held as fractions), counts, the rotation
// step, the seed and the option text; crossed limits corrected; and the
// settings block that a committed run writes into its result's data text.
#ifndef NUBBLE_SETTINGS_H
#define NUBBLE_SETTINGS_H

#include <cstdint>
#include <string>
#include <vector>

struct wynnubble_settings {
  uint32_t random_seed;
  float minimum_width;      // thinner surfaces are skipped
  bool separate_objects;    // one object per plate and nubble, under a group
  bool bevel_on;
  bool random_bevel;        // draw per surface whether it is bevelled
  float bevel_frequency;    // fraction
  float bevel_min_height, bevel_max_height;
  float bevel_min_indent, bevel_max_indent;
  float divided_bevel_frequency;
  bool nubbling_on;
  bool random_nubbling;
  float nubble_frequency;
  uint16_t min_nubbles, max_nubbles;  // per surface
  float nubble_min_height, nubble_max_height;
  float nubble_min_size, nubble_max_size;
  float rotation_step;      // degrees
  bool fit_custom_shapes;   // fit custom shapes inside the face, unstretched
  bool use_custom_shapes;
  bool use_builtin_shapes;
};

// The defaults; the seed is the low 32 bits of the current time in seconds.
void wynnubble_settings_init(wynnubble_settings *settings);

// What a run of wynnubble_go was asked to do.
struct NubbleRequest {
  wynnubble_settings settings;
  bool preview = false;      // word 1: remember the result as the preview
  bool no_undo = false;      // word 2: add the result without an undo step
  bool write_block = true;   // option character 0
  // One line (ending in a line feed) per crossed pair of limits corrected.
  std::vector<std::string> corrections;
};

// Reads the words of wynnubble_go (argv[0] is the command's name). False when
// a word cannot be read, with the text of the message box in `error`; the
// request is then not to be used. Numbers must be finite; counts must lie in
// 0 .. 65535.
bool wynnubble_read_request(int argc, char **argv, NubbleRequest *request, std::string *error);

// The block "// Nubble settings (1.0)" with one line per setting: the words
// exactly as received, and the divided bevel frequency as a fraction.
std::string wynnubble_settings_block(char **argv, float divided_bevel_frequency);

// A flag word is off exactly when it is the text "0".
inline bool wynnubble_flag(const char *word) { return !(word[0] == '0' && word[1] == 0); }

#endif
