// Element access for the COLLADA reader, and the number lists of element
// texts. Documents are parsed with white space collapsed, but the splitting
// here accepts any run of white space, so it does not depend on that mode.
#include <locale.h>
#include <tinyxml2.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "fileio/collada/dae_reader.h"

void dae_attribute(const dae_element *element, const char *name, std::string *out) {
  if (!element) return;
  const char *value = element->Attribute(name);
  out->assign(value ? value : "");
}

std::string dae_attribute(const dae_element *element, const char *name) {
  std::string s;
  dae_attribute(element, name, &s);
  return s;
}

std::string dae_text(const dae_element *element) {
  const char *text = element ? element->GetText() : nullptr;
  return text ? text : "";
}

dae_element *dae_find_element(dae_element *element, const char *name) {
  if (!element) return nullptr;
  if (dae_element *child = element->FirstChildElement(name)) return child;
  for (dae_element *child = element->FirstChildElement(); child; child = child->NextSiblingElement())
    if (dae_element *found = dae_find_element(child, name)) return found;
  return nullptr;
}

dae_element *dae_find_element_sid(dae_element *element, const char *name, const char *sid) {
  if (!element) return nullptr;
  dae_element *child = element->FirstChildElement(name);
  if (child && dae_attribute(child, "sid") == sid) return child;
  for (dae_element *c = element->FirstChildElement(); c; c = c->NextSiblingElement())
    if (dae_element *found = dae_find_element(c, name)) return found;
  return nullptr;
}

std::vector<std::string> dae_child_texts(const dae_element *element, const char *name) {
  std::vector<std::string> texts;
  for (const dae_element *c = element->FirstChildElement(name); c; c = c->NextSiblingElement(name))
    texts.push_back(dae_text(c));
  return texts;
}

static bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// One piece as the C library's strtod reads it in the "C" locale: the
// longest prefix that is a number, 0 when there is none. Most pieces are
// plain decimal numbers and take the fast path; the rest (a leading '+',
// hexadecimal, trailing letters, overflow) go to strtod itself.
static double piece_value(const char *begin, const char *end) {
  double value = 0;
  std::from_chars_result r = std::from_chars(begin, end, value);
  if (r.ec == std::errc() && r.ptr == end) return value;
  static locale_t c_locale = newlocale(LC_ALL_MASK, "C", (locale_t)0);
  std::string piece(begin, end);
  return strtod_l(piece.c_str(), nullptr, c_locale);
}

// The number of pieces of the text, so that a list grows once.
static size_t count_pieces(const char *p) {
  size_t n = 0;
  bool in_piece = false;
  for (; *p; p++) {
    bool space = is_space(*p);
    n += !space && !in_piece;
    in_piece = !space;
  }
  return n;
}

// Calls `take` with the value of every piece of the text.
template <typename Take>
static void split_numbers(const char *text, Take take) {
  if (!text) return;
  const char *p = text;
  for (;;) {
    while (*p && is_space(*p)) p++;
    if (!*p) return;
    const char *begin = p;
    while (*p && !is_space(*p)) p++;
    take(piece_value(begin, p));
  }
}

void dae_split_floats(const char *text, std::vector<float> *out) {
  if (text) out->reserve(out->size() + count_pieces(text));
  split_numbers(text, [out](double v) { out->push_back((float)v); });
}

void dae_split_indices(const char *text, std::vector<int32_t> *out) {
  if (text) out->reserve(out->size() + count_pieces(text));
  split_numbers(text, [out](double v) {
    double t = std::trunc(v);
    out->push_back(t >= 0 && t <= (double)INT32_MAX ? (int32_t)t : (int32_t)DAE_BAD_INDEX);
  });
}

bool dae_int_attribute(const dae_element *element, const char *name, int *out) {
  const char *text = element ? element->Attribute(name) : nullptr;
  if (!text) return false;
  while (is_space(*text)) text++;
  bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  char *end = nullptr;
  long long v = std::strtoll(hex ? text + 2 : text, &end, hex ? 16 : 10);
  if (end == (hex ? text + 2 : text)) return false;
  *out = v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : (int)v;
  return true;
}
