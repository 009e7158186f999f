// Reading the words of wynnubble_go. Numbers are read as C's scanf would
// read them (leading blanks skipped, trailing text ignored, a number
// required), locale-free; a number that is not finite, and a count outside
// 0 .. 65535, count as unreadable, so no setting can carry an infinity or
// ask for a negative number of nubbles.
#include "nubble_settings.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

// Starting values, with percentages already held as fractions. wynnubble_read_request calls this
// first and then, when it succeeds, has replaced every field except minimum_width, so 0.0005 is
// the one value here that lasts through a reading.
void wynnubble_settings_init(wynnubble_settings *s) {
  s->random_seed = (uint32_t)(uint64_t)std::time(nullptr);
  s->minimum_width = 0.0005f;
  s->separate_objects = true;
  s->bevel_on = true;
  s->random_bevel = true;
  s->bevel_frequency = 0.8f;
  s->bevel_min_height = 0.7f;
  s->bevel_max_height = 1.0f;
  s->bevel_min_indent = 0.01f;
  s->bevel_max_indent = 0.1f;
  s->divided_bevel_frequency = 1.0f;
  s->nubbling_on = true;
  s->random_nubbling = true;
  s->nubble_frequency = 0.8f;
  s->min_nubbles = 1;
  s->max_nubbles = 4;
  s->nubble_min_height = 0.2f;
  s->nubble_max_height = 1.0f;
  s->nubble_min_size = 0.1f;
  s->nubble_max_size = 0.45f;
  s->rotation_step = 90;
  s->fit_custom_shapes = true;
  s->use_custom_shapes = false;
  s->use_builtin_shapes = true;
}

namespace {

const char *skip_blanks(const char *p) {
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') p++;
  return p;
}

// std::from_chars accepts neither leading blanks nor a plus sign, so both are passed over by hand.
// The plus stays when a minus follows, which makes "+-5" fail instead of reading as -5. Text after
// the number is ignored ("12abc" gives 12), a word such as "inf" parses but fails the finite test,
// and `out` keeps its value on failure.
bool read_float(const char *word, float *out) {
  const char *p = skip_blanks(word);
  if (*p == '+' && p[1] != '-') p++;
  float value = 0;
  auto [end, error] = std::from_chars(p, p + std::strlen(p), value, std::chars_format::general);
  if (error != std::errc() || end == p || !std::isfinite(value)) return false;
  *out = value;
  return true;
}

// Only decimal digits are taken, so reading stops at a point or an exponent: "3.7" gives 3 and
// "1e3" gives 1. A number too large for long long is an error and does not wrap.
bool read_integer(const char *word, long long *out) {
  const char *p = skip_blanks(word);
  if (*p == '+' && p[1] != '-') p++;
  long long value = 0;
  auto [end, error] = std::from_chars(p, p + std::strlen(p), value);
  if (error != std::errc() || end == p) return false;
  *out = value;
  return true;
}

// The range is tested on the wide value before narrowing, so 65536 is refused instead of wrapping
// to 0.
bool read_count(const char *word, uint16_t *out) {
  long long value;
  if (!read_integer(word, &value) || value < 0 || value > 65535) return false;
  *out = (uint16_t)value;
  return true;
}

// Takes both the signed and the unsigned spelling of a 32-bit seed: -1 and 4294967295 give the
// same one.
bool read_seed(const char *word, uint32_t *out) {
  long long value;
  if (!read_integer(word, &value) || value < -2147483648LL || value > 4294967295LL) return false;
  *out = (uint32_t)value;
  return true;
}

// `format` must hold exactly one %s. The word goes in as an argument, so percent signs in it stay
// plain text, and a result longer than 2047 characters is cut.
std::string quoted(const char *format, const char *word) {
  char text[2048];
  std::snprintf(text, sizeof text, format, word);
  return text;
}

// The lower limit becomes the upper when it exceeds it by more than the
// slack; one line for the console says so.
void correct(float *low, float high, const char *line, std::vector<std::string> *lines) {
  // The limits are fractions by now, so the slack is a mere 0.00005 percent. A lower limit within
  // it is left alone, while 0.7 against 0.5 becomes 0.5.
  if (*low - 0.0000005f > high) {
    *low = high;
    lines->push_back(line);
  }
}

}  // namespace

// Takes the words in order and stops at the first unreadable one, leaving the request partly
// overwritten. Percentages are read into the fields as typed, then scaled together and only then
// compared, because the slack in correct() is meant for fractions.
bool wynnubble_read_request(int argc, char **argv, NubbleRequest *request, std::string *error) {
  if (argc - 1 < 19) {
    *error = "Insufficient parameters passed to nubble plugin";
    return false;
  }
  NubbleRequest &r = *request;
  wynnubble_settings &s = r.settings;
  wynnubble_settings_init(&s);
  r.preview = wynnubble_flag(argv[1]);
  r.no_undo = wynnubble_flag(argv[2]);
  s.bevel_on = wynnubble_flag(argv[3]);

  struct FloatWord {
    int word;
    float *value;
    const char *message;
  };
  // Kept apart from the settings because the comparison with 100 further down needs them unscaled.
  float bevel_percent = 0, nubble_percent = 0;
  const FloatWord bevel_words[] = {
      {4, &bevel_percent, "Error parsing random bevel percent (%s)"},
      {5, &s.bevel_min_height, "Error parsing bevel height minimum percent (%s)"},
      {6, &s.bevel_max_height, "Error parsing bevel height maximum percent (%s)"},
      {7, &s.bevel_min_indent, "Error parsing bevel minimum indent percent (%s)"},
      {8, &s.bevel_max_indent, "Error parsing bevel maximum indent percent (%s)"},
  };
  for (const FloatWord &w : bevel_words)
    if (!read_float(argv[w.word], w.value)) {
      *error = quoted(w.message, argv[w.word]);
      return false;
    }
  s.nubbling_on = wynnubble_flag(argv[9]);
  if (!read_float(argv[10], &nubble_percent)) {
    *error = quoted("Error parsing random nubble percent (%s)", argv[10]);
    return false;
  }
  if (!read_count(argv[11], &s.min_nubbles)) {
    *error = quoted("Error parsing minimum nubbles per surface (%s)", argv[11]);
    return false;
  }
  if (!read_count(argv[12], &s.max_nubbles)) {
    *error = quoted("Error parsing maximum nubbles per surface (%s)", argv[12]);
    return false;
  }
  const FloatWord nubble_words[] = {
      {13, &s.nubble_min_height, "Error parsing minimum nubble height percent (%s)"},
      {14, &s.nubble_max_height, "Error parsing maximum nubble height percent (%s)"},
      {15, &s.nubble_min_size, "Error parsing minimum nubble size percent (%s)"},
      {16, &s.nubble_max_size, "Error parsing maximum nubble size percent (%s)"},
      {17, &s.rotation_step, "Error parsing nubble rotation increment degrees (%s)"},
  };
  for (const FloatWord &w : nubble_words)
    if (!read_float(argv[w.word], w.value)) {
      *error = quoted(w.message, argv[w.word]);
      return false;
    }
  if (!read_seed(argv[18], &s.random_seed)) {
    *error = quoted("Error parsing random seed (%s)", argv[18]);
    return false;
  }

  // The option text: five flags at even positions, then the divided bevel
  // percentage; eight characters or fewer keep the defaults.
  const char *options = argv[19];
  // A short option text gets these values, which differ from wynnubble_settings_init: separate
  // objects and fitting are off, and the divided bevel percentage is 90, not 100.
  r.write_block = true;
  s.use_custom_shapes = false;
  s.use_builtin_shapes = true;
  s.separate_objects = false;
  s.fit_custom_shapes = false;
  float divided_percent = 90;
  // More than eight characters means that indexes 0 to 8 exist and options[9] is at worst the
  // closing zero. "1|0|1|0|1|75" turns on the block, the built-in shapes and fitting, and reads
  // 75, later 0.75. Exactly nine characters leave an empty tail, which read_float refuses.
  if (std::strlen(options) > 8) {
    r.write_block = options[0] != '0';
    s.use_custom_shapes = options[2] != '0';
    s.use_builtin_shapes = options[4] != '0';
    s.separate_objects = options[6] != '0';
    s.fit_custom_shapes = options[8] != '0';
    const char *tail = options + (options[9] == '|' ? 10 : 9);
    if (!read_float(tail, &divided_percent)) {
      *error = quoted("Error parsing divided bevel frequency (%s)", tail);
      return false;
    }
  }

  // At 100 percent or more the random flag is off; 99.5 leaves it on.
  s.random_bevel = bevel_percent < 100;
  s.random_nubbling = nubble_percent < 100;
  const float percent = 0.01f;
  s.bevel_frequency = bevel_percent * percent;
  s.nubble_frequency = nubble_percent * percent;
  // From here on the limits are fractions (70 becomes 0.7). The rotation step is not scaled, being
  // in degrees.
  s.bevel_min_height *= percent;
  s.bevel_max_height *= percent;
  s.bevel_min_indent *= percent;
  s.bevel_max_indent *= percent;
  s.nubble_min_height *= percent;
  s.nubble_max_height *= percent;
  s.nubble_min_size *= percent;
  s.nubble_max_size *= percent;
  s.divided_bevel_frequency = divided_percent * percent;

  // A request that was used before may still hold the lines of its last reading.
  r.corrections.clear();
  correct(&s.bevel_min_height, s.bevel_max_height,
          "nubble : minimum bevel height must be less than or equal to maximum bevel height.\n", &r.corrections);
  correct(&s.bevel_min_indent, s.bevel_max_indent,
          "nubble : minimum bevel indent must be less than or equal to maximum bevel indent.\n", &r.corrections);
  correct(&s.nubble_min_height, s.nubble_max_height,
          "nubble : minimum nubble height must be less than or equal to maximum nubble height.\n", &r.corrections);
  correct(&s.nubble_min_size, s.nubble_max_size,
          "nubble : minimum nubble size must be less than or equal to maximum nubble size.\n", &r.corrections);
  if (s.min_nubbles > s.max_nubbles) {
    s.min_nubbles = s.max_nubbles;
    r.corrections.push_back(
        "nubble : minimum number of nubbles per surface must be less than or equal to maximum number of nubbles "
        "per surface.\n");
  }
  return true;
}

// Label i describes word 3 + i, so the labels must keep the order of words 3 to 18. A limit that
// was corrected still appears here with the number as typed.
std::string wynnubble_settings_block(char **argv, float divided_bevel_frequency) {
  static const char *const labels[] = {
      "Beveling on",          "Bevel frequency",           "Bevel min height",
      "Bevel max height",     "Bevel min indent",          "Bevel max indent",
      "Nubbling on",          "Nubble frequency",          "Min nubbles per surface",
      "Max nubbles per surface", "Nubble min height",     "Nubble max height",
      "Nubble min size",      "Nubble max size",           "Nubble rotation increment",
      "Random seed",
  };
  std::string block = "// Nubble settings (1.0)";
  for (int i = 0; i < 16; i++) {
    block += "\n// ";
    block += labels[i];
    block += ": ";
    block += argv[3 + i];
  }
  char last[64];
  std::snprintf(last, sizeof last, "\n// Divided bevel: %g", (double)divided_bevel_frequency);
  return block + last;
}
