// VRML 1.0 / Inventor 2.1 ascii parsing. Stages: the whole file is read
// into memory; a lexer over those bytes takes characters (one of push-back),
// skips separator sets and comments and reads words; value readers fill the
// fields of each node, which starts with its description's defaults; nodes
// are parsed recursively and DEF names kept in a dictionary alive for one
// file. Nothing outside the returned tree is touched, so a failed parse
// leaves nothing behind.
#include "fileio/vrml/vrml1_parser.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "fileio/io/file_bytes.h"

namespace {

// ---------------------------------------------------------------- database

const char *const kConeParts[] = {"SIDES", "BOTTOM", "ALL", nullptr};
// The closing null is what ends the loop in allowed(), so a new word goes before it. Words are
// compared whole and with case: "all" is not "ALL".
const char *const kCylinderParts[] = {"SIDES", "TOP", "BOTTOM", "ALL", nullptr};
const char *const kJustification[] = {"LEFT", "CENTER", "RIGHT", nullptr};
const char *const kFamily[] = {"SERIF", "SANS", "TYPEWRITER", nullptr};
const char *const kFontStyle[] = {"NONE", "BOLD", "ITALIC", nullptr};
// Shared by MaterialBinding and NormalBinding, so a word added here becomes valid for both.
const char *const kBinding[] = {"DEFAULT",          "OVERALL",    "PER_PART",           "PER_PART_INDEXED",
                                "PER_FACE",         "PER_FACE_INDEXED", "PER_VERTEX", "PER_VERTEX_INDEXED",
                                nullptr};
const char *const kCulling[] = {"ON", "OFF", "AUTO", nullptr};
const char *const kWrap[] = {"REPEAT", "CLAMP", nullptr};
const char *const kAnchorMap[] = {"NONE", "POINT", nullptr};
const char *const kDiveType[] = {"INT", "FLOAT", "STRING", "POINT_T", "OBJID_T", "MAT_T", nullptr};

// The place of a name in this table is its type number: read_description stores the index it stops
// at as the field's type. The order must therefore match the WRL_ type constants that read_value
// switches on.
const char *const kTypeNames[WRL_FIELD_TYPE_COUNT] = {
    "SFBitMask", "SFBool",   "SFColor",  "SFEnum",  "SFFloat", "SFImage", "SFLong",  "SFMatrix", "SFRotation",
    "SFString",  "SFVec2f",  "SFVec3f",  "MFColor", "MFFloat", "MFLong",  "MFString", "MFVec2f", "MFVec3f"};

// The default is VRML text that defaults_of runs through the ordinary value readers. Those readers
// treat a word that touches the end of the text as cut off, so a default must end in a separator:
// "1 " gives 1, while "1" would be reported as an unexpected end of file.
WrlFieldDesc fd(int type, const char *name, const char *def, const char *const *allowed = nullptr) {
  return WrlFieldDesc{type, name, allowed, def};
}

std::vector<WrlNodeDesc> build_standard_nodes() {
  // G nodes may hold child nodes. L and E nodes carry the terminator flag, which makes parse_node
  // skip the rest of the body when it meets a word that is not one of the node's fields.
  const int G = 0, L = WRL_TERMINATOR, E = WRL_TERMINATOR | WRL_EXTENSION;
  // Base for two nodes: PointLight takes the list as it is, and SpotLight takes a copy with three
  // more fields. DirectionalLight has no location and is written out separately below.
  std::vector<WrlFieldDesc> light = {fd(WRL_SFBOOL, "on", "TRUE "), fd(WRL_SFFLOAT, "intensity", "1 "),
                                     fd(WRL_SFCOLOR, "color", "1 1 1 "), fd(WRL_SFVEC3F, "location", "0 0 1 ")};
  std::vector<WrlFieldDesc> spot = light;
  spot.push_back(fd(WRL_SFVEC3F, "direction", "0 0 -1 "));
  spot.push_back(fd(WRL_SFFLOAT, "dropOffRate", "0 "));
  spot.push_back(fd(WRL_SFFLOAT, "cutOffAngle", "0.785398 "));
  // A default without brackets is a list of one value, so an IndexedFaceSet that gives no
  // coordIndex still has the single entry 0. The -1 in the other three lists stands for no index
  // given; the importer treats a materialIndex holding nothing but -1 as absent.
  std::vector<WrlFieldDesc> indexed = {fd(WRL_MFLONG, "coordIndex", "0 "), fd(WRL_MFLONG, "materialIndex", "-1 "),
                                       fd(WRL_MFLONG, "normalIndex", "-1 "),
                                       fd(WRL_MFLONG, "textureCoordIndex", "-1 ")};
  // The two cameras differ in one field, the fourth: heightAngle for the perspective one, height
  // for the other.
  auto camera = [](bool perspective) {
    return std::vector<WrlFieldDesc>{
        fd(WRL_SFVEC3F, "position", "0 0 1 "), fd(WRL_SFROTATION, "orientation", "0 0 1 0 "),
        fd(WRL_SFFLOAT, "focalDistance", "5 "),
        perspective ? fd(WRL_SFFLOAT, "heightAngle", "0.785398 ") : fd(WRL_SFFLOAT, "height", "2 "),
        fd(WRL_SFFLOAT, "nearDistance", "1 "), fd(WRL_SFFLOAT, "farDistance", "10 ")};
  };
  // Node types are looked up here by exact name. A "[ ] " default gives an empty list, and an enum
  // with no list of allowed words, as in ShapeHints, accepts whatever word the file has. Adding a
  // node here is enough for it to be parsed; giving it an effect is up to the importer.
  return {
      {"AsciiText", L,
       {fd(WRL_MFSTRING, "string", "\"\" "), fd(WRL_SFFLOAT, "spacing", "1 "),
        fd(WRL_SFENUM, "justification", "LEFT ", kJustification), fd(WRL_MFFLOAT, "width", "0 ")}},
      {"Cone", L,
       {fd(WRL_SFBITMASK, "parts", "ALL ", kConeParts), fd(WRL_SFFLOAT, "bottomRadius", "1 "),
        fd(WRL_SFFLOAT, "height", "2 ")}},
      {"Coordinate3", L, {fd(WRL_MFVEC3F, "point", "0 0 0 ")}},
      {"Cube", L, {fd(WRL_SFFLOAT, "width", "2 "), fd(WRL_SFFLOAT, "height", "2 "), fd(WRL_SFFLOAT, "depth", "2 ")}},
      {"Cylinder", L,
       {fd(WRL_SFBITMASK, "parts", "ALL ", kCylinderParts), fd(WRL_SFFLOAT, "radius", "1 "),
        fd(WRL_SFFLOAT, "height", "2 ")}},
      {"DirectionalLight", L,
       {fd(WRL_SFBOOL, "on", "TRUE "), fd(WRL_SFFLOAT, "intensity", "1 "), fd(WRL_SFCOLOR, "color", "1 1 1 "),
        fd(WRL_SFVEC3F, "direction", "0 0 -1 ")}},
      {"FontStyle", L,
       {fd(WRL_SFFLOAT, "size", "10 "), fd(WRL_SFENUM, "family", "SERIF ", kFamily),
        fd(WRL_SFBITMASK, "style", "NONE ", kFontStyle)}},
      {"Group", G, {}},
      {"IndexedFaceSet", L, indexed},
      {"IndexedLineSet", L, indexed},
      {"Info", L, {fd(WRL_SFSTRING, "string", "\"<Undefined Info>\" ")}},
      {"LOD", G, {fd(WRL_MFFLOAT, "range", "[ ] "), fd(WRL_SFVEC3F, "center", "0 0 0 ")}},
      {"Material", L,
       {fd(WRL_MFCOLOR, "ambientColor", "0.2 0.2 0.2 "), fd(WRL_MFCOLOR, "diffuseColor", "0.8 0.8 0.8 "),
        fd(WRL_MFCOLOR, "specularColor", "0 0 0 "), fd(WRL_MFCOLOR, "emissiveColor", "0 0 0 "),
        fd(WRL_MFFLOAT, "shininess", "0.2 "), fd(WRL_MFFLOAT, "transparency", "0 ")}},
      {"MaterialBinding", L, {fd(WRL_SFENUM, "value", "OVERALL ", kBinding)}},
      {"MatrixTransform", L, {fd(WRL_SFMATRIX, "matrix", "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 ")}},
      {"Normal", L, {fd(WRL_MFVEC3F, "vector", "[ ] ")}},
      {"NormalBinding", L, {fd(WRL_SFENUM, "value", "DEFAULT ", kBinding)}},
      {"OrthographicCamera", L, camera(false)},
      {"PerspectiveCamera", L, camera(true)},
      {"PointLight", L, light},
      {"PointSet", L, {fd(WRL_SFLONG, "startIndex", "0 "), fd(WRL_SFLONG, "numPoints", "-1 ")}},
      {"Rotation", L, {fd(WRL_SFROTATION, "rotation", "0 0 1 0 ")}},
      {"Scale", L, {fd(WRL_SFVEC3F, "scaleFactor", "1 1 1 ")}},
      {"Separator", G, {fd(WRL_SFENUM, "renderCulling", "AUTO ", kCulling)}},
      {"ShapeHints", L,
       {fd(WRL_SFENUM, "vertexOrdering", "COUNTERCLOCKWISE "), fd(WRL_SFENUM, "shapeType", "SOLID "),
        fd(WRL_SFENUM, "faceType", "CONVEX "), fd(WRL_SFFLOAT, "creaseAngle", "0 ")}},
      {"Sphere", L, {fd(WRL_SFFLOAT, "radius", "1 ")}},
      {"SpotLight", L, spot},
      {"Switch", G, {fd(WRL_SFLONG, "whichChild", "-1 ")}},
      {"Texture2", L,
       {fd(WRL_SFSTRING, "filename", "\"\" "), fd(WRL_SFIMAGE, "image", "0 0 0 "),
        fd(WRL_SFENUM, "wrapS", "REPEAT ", kWrap), fd(WRL_SFENUM, "wrapT", "REPEAT ", kWrap)}},
      {"Texture2Transform", L,
       {fd(WRL_SFVEC2F, "translation", "0 0 "), fd(WRL_SFFLOAT, "rotation", "0 "),
        fd(WRL_SFVEC2F, "scaleFactor", "1 1 "), fd(WRL_SFVEC2F, "center", "0 0 ")}},
      {"TextureCoordinate2", L, {fd(WRL_MFVEC2F, "point", "0 0 ")}},
      {"Transform", L,
       {fd(WRL_SFVEC3F, "translation", "0 0 0 "), fd(WRL_SFROTATION, "rotation", "0 0 1 0 "),
        fd(WRL_SFVEC3F, "scaleFactor", "1 1 1 "), fd(WRL_SFROTATION, "scaleOrientation", "0 0 1 0 "),
        fd(WRL_SFVEC3F, "center", "0 0 0 ")}},
      {"TransformSeparator", G, {}},
      {"Translation", L, {fd(WRL_SFVEC3F, "translation", "0 0 0 ")}},
      {"WWWAnchor", G,
       {fd(WRL_SFSTRING, "name", "\"\" "), fd(WRL_SFSTRING, "description", "\"\" "),
        fd(WRL_SFENUM, "map", "NONE ", kAnchorMap)}},
      {"WWWInline", L,
       {fd(WRL_SFSTRING, "name", "\"\" "), fd(WRL_SFVEC3F, "bboxSize", "0 0 0 "),
        fd(WRL_SFVEC3F, "bboxCenter", "0 0 0 ")}},
      {"DiveScript", E, {fd(WRL_SFSTRING, "filename", "\"\" "), fd(WRL_SFSTRING, "inline", "\"\" ")}},
      {"DiveProperty", E,
       {fd(WRL_SFSTRING, "name", "\"\" "), fd(WRL_SFENUM, "type", "STRING ", kDiveType),
        fd(WRL_SFSTRING, "value", "\"\" ")}},
      {"DiveDirectionalVelocity", E, {fd(WRL_SFVEC3F, "velocity", "0 0 0 ")}},
      {"DiveAngularVelocity", E, {fd(WRL_SFVEC3F, "velocity", "0 0 0 ")}},
  };
}

// ---------------------------------------------------------------- separator sets

// A set of separator characters as a lookup table.
struct CharSet {
  // One flag per byte value. The cast in the constructor matters where char is signed: a byte
  // above 127 would otherwise become a negative index.
  bool member[256] = {};
  explicit CharSet(const char *chars) {
    for (const char *p = chars; *p; p++) member[(unsigned char)*p] = true;
  }
  // Negative values are tested first because kEnd is passed around as a character. It belongs to
  // no set, so a skipping loop cannot run on past the end of the text.
  bool has(int c) const { return c >= 0 && member[c]; }
};

// The closing brace is here so that "radius 1}" splits into the word "1" and a brace left unread.
// The body loop in parse_node then skips with kBodySeps, which lacks the brace, and so sees it and
// closes the node.
const CharSet kValueSeps(" \t\r\n}");  // values, node names, the top level
// The comma and bracket end a word here, so "1,2]" reads as "1" and "2". read_word leaves the
// separator unread, which lets read_multiple look at it next and decide whether the list goes on.
const CharSet kListSeps(" \t\r\n,]");  // inside multiple-value lists
const CharSet kBodySeps(" \t\r\n{[");  // node bodies
const CharSet kNoSeps("");             // a node body skipped to its brace

// Both values lie outside 0 to 255, so they cannot be mistaken for a byte of the file. kNone means
// there is nothing to push back.
constexpr int kEnd = -1;
constexpr int kNone = -2;

// ---------------------------------------------------------------- lexer

struct Lexer {
  // The text is borrowed, not copied, so it must outlive the lexer. p stands on the next character
  // not yet taken.
  const unsigned char *p, *end;
  int last = kNone;  // the last character taken
  int line = 1;
  std::string word;
  // The value readers take this as a failure even though a word was read, since a value that ends
  // with the text may have been cut short.
  bool word_at_end = false;  // the word ran into the end of the text
  // Set on failures that end the whole parse (the node budget).
  bool aborted = false;

  Lexer(const char *data, size_t size, int first_line)
      : p((const unsigned char *)data), end((const unsigned char *)data + size), line(first_line) {}

  // At the end p stays where it is, so further calls keep returning kEnd.
  int get() {
    if (p >= end) {
      last = kEnd;
      return kEnd;
    }
    int c = *p++;
    if (c == '\n') line++;
    last = c;
    return c;
  }
  // Gives back one character at most. After that last is kNone, so a second call in a row does
  // nothing, and at the end of the text there is nothing to give back because get() did not
  // advance. A returned newline also takes back its line count, otherwise it would be counted
  // twice.
  void unget() {
    if (last == kNone || last == kEnd) {
      last = kNone;
      return;
    }
    p--;
    if (last == '\n') line--;
    last = kNone;
  }
  // Takes separators and "#" comments; returns the first other character.
  int skip(const CharSet &set) {
    for (;;) {
      int c = get();
      if (c == kEnd) return kEnd;
      if (set.has(c)) continue;
      // A "#" starts a comment only where a new word or mark could begin. Inside a word read_word
      // tests separators alone, so "a#b" stays one word.
      if (c == '#') {
        do c = get();
        while (c != kEnd && c != '\n' && c != '\r');
        if (c == kEnd) return kEnd;
        continue;
      }
      return c;
    }
  }
  // A word after skipping; false at the end of the text before any word.
  // A word that runs into the end is returned with word_at_end set.
  bool read_word(const CharSet &set) {
    word.clear();
    word_at_end = false;
    int c = skip(set);
    if (c == kEnd) {
      word_at_end = true;
      return false;
    }
    // skip() has already taken the first character of the word, so the word starts one byte back.
    const unsigned char *start = p - 1;
    for (;;) {
      c = get();
      if (c == kEnd) {
        word_at_end = true;
        break;
      }
      if (set.has(c)) {
        unget();
        break;
      }
    }
    // After unget() p stands on the separator that ended the word, which is one past its last
    // character. At the end of the text nothing was given back and the word reaches to the end
    // itself.
    const unsigned char *stop = word_at_end ? end : p;
    word.assign((const char *)start, (size_t)(stop - start));
    return true;
  }
};

// ---------------------------------------------------------------- parser

struct Parser {
  // State for one text: the lexer, the names defined so far and the count of nodes made. The tree
  // is passed upward through unique_ptr returns and reaches the result only when parse_file
  // succeeds.
  Lexer lx;
  WrlParseResult *result;
  bool echo;
  // The pointers are borrowed from the tree being built. They stay good while nodes move between
  // unique_ptrs, since the node itself does not move, but a node must be taken out through drop()
  // before it is destroyed.
  std::unordered_map<std::string, const WrlNode *> dictionary;
  size_t nodes_made = 0, node_budget;
  const std::vector<WrlNodeDesc> &db;

  Parser(const char *data, size_t size, WrlParseResult *r, bool echo_)
      : lx(data, size, 1), result(r), echo(echo_), node_budget(wrl_node_budget(size)), db(wrl_standard_nodes()) {}

  void say(const char *format, ...) __attribute__((format(printf, 2, 3))) {
    va_list ap;
    va_start(ap, format);
    wrl_vsay(&result->messages, echo, format, ap);
    va_end(ap);
  }
  // Words quoted in messages are cut to a readable length.
  static std::string shown(const std::string &w) { return w.size() > 200 ? w.substr(0, 200) + "..." : w; }

  // Counts made nodes against the budget; false (and the parse ends) past it.
  bool count_nodes(size_t n) {
    // The budget exists because USE copies whole subtrees: ten levels of groups, each using the
    // one below twice, make 2^10 = 1024 copies of the lowest from a few lines of text. Callers
    // count before they allocate, so a copy that would go past the limit is not made.
    nodes_made += n;
    if (nodes_made <= node_budget) return true;
    // Said once. The aborted flag then makes parse_node and parse_file return without a tree, and
    // the message set here as the failure is what the user sees.
    if (!lx.aborted) {
      say("Too many nodes: the file makes more than %zu nodes (DEF/USE copies included); nothing is imported",
          node_budget);
      result->node_bound_met = true;
      result->failure = result->messages.back();
    }
    lx.aborted = true;
    return false;
  }

  // -------------------------------------------------------------- values

  bool read_float(Lexer &in, const CharSet &set, float *out) {
    // On failure *out is not written, so the field keeps its default or whatever it held.
    if (!in.read_word(set) || in.word_at_end) {
      say("Unexpected end of file while parsing float (line %d)", in.line);
      return false;
    }
    const char *s = in.word.c_str(), *e = s + in.word.size();
    // std::from_chars does not accept a leading plus, so it is stepped over first.
    if (*s == '+') s++;
    float v;
    // Does not depend on the locale, so a point is the decimal mark everywhere. Conversion stops
    // at the first character that does not fit and the rest of the word is ignored: "1.5x" gives
    // 1.5. A number too large for a float is reported like a word that is no number.
    auto r = std::from_chars(s, e, v);
    if (r.ec != std::errc() || r.ptr == s) {
      say("Could not understand %s as float, keeping default (line %d)", shown(in.word).c_str(), in.line);
      return false;
    }
    *out = v;
    return true;
  }

  // Reads like read_float, but a number out of range is clamped instead of refused. The wide
  // variable is there for that: 3000000000 fits in v and then becomes 2147483647.
  bool read_long(Lexer &in, const CharSet &set, int32_t *out) {
    if (!in.read_word(set) || in.word_at_end) {
      say("Unexpected end of file while parsing long (line %d)", in.line);
      return false;
    }
    const char *s = in.word.c_str(), *e = s + in.word.size();
    if (*s == '+') s++;
    long long v;
    auto r = std::from_chars(s, e, v);
    // Here the number did not fit even in 64 bits and v was left unset, so the sign of the word
    // decides which limit is taken.
    if (r.ec == std::errc::result_out_of_range) {
      // As strtol: the nearest value that fits.
      v = in.word[0] == '-' ? INT32_MIN : INT32_MAX;
    } else if (r.ec != std::errc() || r.ptr == s) {
      say("Could not understand %s as long, keeping default (line %d)", shown(in.word).c_str(), in.line);
      return false;
    }
    if (v > INT32_MAX) v = INT32_MAX;
    if (v < INT32_MIN) v = INT32_MIN;
    *out = (int32_t)v;
    return true;
  }

  // n floats into out[0..n-1]; components read before a failure stay.
  bool read_floats(Lexer &in, const CharSet &set, float *out, int n) {
    for (int i = 0; i < n; i++)
      if (!read_float(in, set, &out[i])) return false;
    return true;
  }

  // The three components are checked one at a time, after being stored. A colour refused at green
  // has already overwritten red and green in out; read_element avoids passing that on by reading
  // into a local array.
  bool read_colour(Lexer &in, const CharSet &set, float *out) {
    static const char *const names[3] = {"Red", "Green", "Blue"};
    for (int i = 0; i < 3; i++) {
      if (!read_float(in, set, &out[i])) return false;
      // Written as a negated range so that NaN, for which both comparisons are false, is refused
      // as well.
      if (!(out[i] >= 0 && out[i] <= 1)) {
        say("%s value %g is not between 0 and 1 (line %d)", names[i], (double)out[i], in.line);
        return false;
      }
    }
    return true;
  }

  // A quoted text or one word.
  bool read_text(Lexer &in, const CharSet &set, std::string *out) {
    // The first character decides the form. A quote starts a text that may hold blanks, "#" and
    // line breaks, since it is read with get() and not skip(). Anything else is given back and
    // read as one plain word. *out is set only on success.
    int c = in.skip(set);
    if (c == kEnd) {
      say("Unexpected end of file while parsing string (line %d)", in.line);
      return false;
    }
    if (c != '"') {
      in.unget();
      if (!in.read_word(set) || in.word_at_end) {
        say("Unexpected end of file while parsing string (line %d)", in.line);
        return false;
      }
      *out = in.word;
      return true;
    }
    std::string text;
    for (;;) {
      c = in.get();
      if (c == kEnd) {
        say("Unexpected end of file while parsing string (line %d)", in.line);
        return false;
      }
      if (c == '"') {
        // A quote after a backslash belongs to the text and replaces the backslash, so say \"hi\"
        // is stored with two plain quotes. Other backslashes are kept as they are, which leaves
        // file paths intact.
        if (!text.empty() && text.back() == '\\') {
          text.back() = '"';
          continue;
        }
        break;
      }
      text.push_back((char)c);
    }
    *out = std::move(text);
    return true;
  }

  // No list means no restriction. That covers the ShapeHints enums and the fields that a file
  // describes itself.
  static bool allowed(const WrlField &f, const std::string &w) {
    if (!f.allowed) return true;
    for (const char *const *a = f.allowed; *a; a++)
      if (w == *a) return true;
    return false;
  }

  // Accepts one flag, or flags in brackets with "|" between them. The marks are compared as whole
  // words, so "( SIDES | TOP )" is read as five words. The flags are kept as text in f.s, not
  // combined into a number.
  bool read_bitmask(Lexer &in, WrlField &f) {
    if (!in.read_word(kValueSeps) || in.word_at_end) {
      say("Unexpected end of file while parsing %s (line %d)", f.name.c_str(), in.line);
      return false;
    }
    if (in.word != "(") {
      if (!allowed(f, in.word)) {
        say("'%s' (line %d) is not a valid BitMask flag for %s", shown(in.word).c_str(), in.line, f.name.c_str());
        return false;
      }
      f.s.assign(1, in.word);
      return true;
    }
    // Collected aside and moved into the field at the closing bracket, so a mask that turns out to
    // be wrong leaves the default in place. "( )" gives an empty set of flags.
    std::vector<std::string> flags;
    for (;;) {
      if (!in.read_word(kValueSeps) || in.word_at_end) {
        say("Unexpected end of file while parsing %s (line %d)", f.name.c_str(), in.line);
        return false;
      }
      if (in.word == ")") break;
      if (!allowed(f, in.word)) {
        say("'%s' (line %d) is not a valid BitMask flag for %s", shown(in.word).c_str(), in.line, f.name.c_str());
        return false;
      }
      flags.push_back(in.word);
      if (!in.read_word(kValueSeps) || in.word_at_end) {
        say("Unexpected end of file while parsing %s (line %d)", f.name.c_str(), in.line);
        return false;
      }
      if (in.word == ")") break;
      if (in.word != "|") {
        say("Unexpected word '%s' while parsing bitmask %s (line %d)", shown(in.word).c_str(), f.name.c_str(),
            in.line);
        return false;
      }
    }
    f.s = std::move(flags);
    return true;
  }

  // Hexadecimal is tried first, with or without the prefix, so "10" is 16. The decimal reading is
  // reached only when the word does not begin with a hex digit, as in "-1": it is read as signed
  // and its low 32 bits are kept, giving 0xFFFFFFFF.
  bool read_pixel(Lexer &in, uint32_t *out) {
    if (!in.read_word(kValueSeps) || in.word_at_end) {
      say("Unexpected end of file while parsing image component (line %d)", in.line);
      return false;
    }
    const char *s = in.word.c_str(), *e = s + in.word.size();
    const char *h = s;
    // std::from_chars does not know the "0x" prefix, so it is stepped over, provided that
    // something follows it.
    if (e - h > 2 && h[0] == '0' && (h[1] == 'x' || h[1] == 'X')) h += 2;
    unsigned long long v = 0;
    auto r = std::from_chars(h, e, v, 16);
    if (r.ptr == h) {
      long long d = 0;
      auto rd = std::from_chars(s, e, d);
      if (rd.ptr == s) {
        say("%s was neither hexadecimal, neither decimal (line %d)", shown(in.word).c_str(), in.line);
        return false;
      }
      v = (unsigned long long)d;
    }
    *out = (uint32_t)v;
    return true;
  }

  // Order in the text: width, height, components, then one number per pixel. Width, height and
  // components are stored in the field only once the image is complete, or known to be empty.
  bool read_image(Lexer &in, WrlField &f) {
    int32_t w, h, n;
    if (!read_long(in, kValueSeps, &w) || !read_long(in, kValueSeps, &h) || !read_long(in, kValueSeps, &n))
      return false;
    if (w < 0 || h < 0) {
      say("Negative image size %d x %d (line %d)", (int)w, (int)h, in.line);
      return false;
    }
    f.pixels.clear();
    // An image with no pixels is valid, whatever its component count, and no pixel values are read
    // for it. The Texture2 default "0 0 0 " ends here.
    if ((int64_t)w * h * n == 0) {
      f.image_width = w, f.image_height = h, f.image_components = n;
      return true;
    }
    if (n < 1 || n > 4) {
      say("Number of components must be in [1, 4] (line %d)", in.line);
      return false;
    }
    // Every pixel takes at least one character and a separator: a count the
    // rest of the file cannot hold fails before anything is allocated.
    uint64_t count = (uint64_t)w * (uint64_t)h;
    // With 9 characters left the limit is 9 / 2 + 1 = 5 pixels, which "1 1 1 1 1" just fills. The
    // count is computed in 64 bits, so two large sizes cannot wrap around to a small one.
    uint64_t left = (uint64_t)(in.end - in.p);
    if (count > left / 2 + 1) {
      say("Image of %d x %d pixels is larger than the rest of the file (line %d)", (int)w, (int)h, in.line);
      return false;
    }
    std::vector<uint8_t> pixels((size_t)count * (size_t)n);
    for (uint64_t i = 0; i < count; i++) {
      uint32_t v;
      if (!read_pixel(in, &v)) return false;
      // The first component sits in the highest of the n bytes. For n = 3 the shifts are 16, 8 and
      // 0, so 0x112233 is stored as 0x11, 0x22, 0x33.
      for (int b = 0; b < n; b++) pixels[(size_t)i * n + b] = (uint8_t)(v >> (8 * (n - 1 - b)));
    }
    f.image_width = w, f.image_height = h, f.image_components = n;
    f.pixels = std::move(pixels);
    return true;
  }

  // One element of an MF field appended to it.
  bool read_element(Lexer &in, const CharSet &set, WrlField &f) {
    // Room for the widest element. Values are appended once the element is complete, so the length
    // of f.f stays a multiple of the element's width, which count() and the importer's divisions
    // rely on.
    float v[3];
    switch (f.type) {
      case WRL_MFCOLOR:
        if (!read_colour(in, set, v)) return false;
        f.f.insert(f.f.end(), v, v + 3);
        return true;
      case WRL_MFFLOAT:
        if (!read_float(in, set, v)) return false;
        f.f.push_back(v[0]);
        return true;
      case WRL_MFVEC2F:
        if (!read_floats(in, set, v, 2)) return false;
        f.f.insert(f.f.end(), v, v + 2);
        return true;
      case WRL_MFVEC3F:
        if (!read_floats(in, set, v, 3)) return false;
        f.f.insert(f.f.end(), v, v + 3);
        return true;
      case WRL_MFLONG: {
        int32_t l;
        if (!read_long(in, set, &l)) return false;
        f.l.push_back(l);
        return true;
      }
      case WRL_MFSTRING: {
        std::string s;
        if (!read_text(in, set, &s)) return false;
        f.s.push_back(std::move(s));
        return true;
      }
    }
    return false;
  }

  // Pixels are left alone: the fields read through read_multiple are lists and hold none.
  static void clear_values(WrlField &f) {
    f.f.clear();
    f.l.clear();
    f.s.clear();
  }

  // Reads either one bare element or a bracketed list with commas. Whatever the file gives
  // replaces the default as a whole; nothing is added to it.
  bool read_multiple(Lexer &in, WrlField &f) {
    int c = in.skip(kListSeps);
    if (c == kEnd) {
      say("Unexpected end of file while parsing %s (line %d)", f.name.c_str(), in.line);
      return false;
    }
    // Done after the check for the end of the text, so a field name with nothing behind it keeps
    // its default.
    clear_values(f);
    // A "~" in place of a value leaves the list empty.
    if (c == '~') return true;
    if (c != '[') {
      // A single element without brackets. It is read with kValueSeps because commas and brackets
      // have no meaning outside a list. If it cannot be read the field ends up empty, not back at
      // its default.
      in.unget();
      if (!read_element(in, kValueSeps, f)) {
        clear_values(f);
        return false;
      }
      return true;
    }
    c = in.skip(kValueSeps);
    if (c == ']') return true;
    in.unget();
    for (;;) {
      // Testing for the bracket before each element allows a comma before it: "[ 1, 2, ]" gives
      // two values.
      c = in.skip(kValueSeps);
      if (c == ']') return true;
      in.unget();
      // With kListSeps a comma also separates the parts of one element, so "0,0,0,1,1,1" makes two
      // points just as "0 0 0, 1 1 1" does. One bad element empties the whole list.
      if (!read_element(in, kListSeps, f)) {
        clear_values(f);
        return false;
      }
      // A comma has to stand between elements. When it is missing the reading stops here with
      // false, but the elements already read stay in the field: "[ 1 2 ]" for an MFLong leaves the
      // single value 1.
      c = in.skip(kValueSeps);
      if (c == ',') continue;
      if (c == ']') return true;
      if (c == kEnd)
        say("Unexpected end of file while parsing %s (line %d)", f.name.c_str(), in.line);
      else
        say("Missing MF separator ',' while parsing %s (line %d)", f.name.c_str(), in.line);
      return false;
    }
  }

  // Chooses the reader by the field's type. Fixed-size values are written straight into the field,
  // so the components read before a failure stay and the others keep their defaults. The resize
  // calls matter for a field described by the file: it has no default and starts empty, so its
  // missing components become 0.
  bool read_value(Lexer &in, WrlField &f) {
    switch (f.type) {
      case WRL_SFBITMASK:
        return read_bitmask(in, f);
      case WRL_SFBOOL: {
        if (!in.read_word(kValueSeps) || in.word_at_end) {
          say("Unexpected end of file while parsing %s (line %d)", f.name.c_str(), in.line);
          return false;
        }
        // A word that is neither true nor false counts as read: it has been taken from the text,
        // the value is unchanged and true is returned.
        if (in.word == "0" || in.word == "FALSE")
          f.l.assign(1, 0);
        else if (in.word == "1" || in.word == "TRUE")
          f.l.assign(1, 1);
        else
          say("%s is not a valid value for SFBool fields, keeping default (line %d)", shown(in.word).c_str(),
              in.line);
        return true;
      }
      case WRL_SFCOLOR:
        f.f.resize(3);
        return read_colour(in, kValueSeps, f.f.data());
      case WRL_SFENUM:
        if (!in.read_word(kValueSeps) || in.word_at_end) {
          say("Unexpected end of file while parsing %s (line %d)", f.name.c_str(), in.line);
          return false;
        }
        if (!allowed(f, in.word)) {
          say("%s (line %d) is not a valid enum flag for %s", shown(in.word).c_str(), in.line, f.name.c_str());
          return false;
        }
        f.s.assign(1, in.word);
        return true;
      case WRL_SFFLOAT:
        f.f.resize(1);
        return read_float(in, kValueSeps, f.f.data());
      case WRL_SFIMAGE:
        return read_image(in, f);
      case WRL_SFLONG:
        f.l.resize(1);
        return read_long(in, kValueSeps, f.l.data());
      case WRL_SFMATRIX:
        f.f.resize(16);
        return read_floats(in, kValueSeps, f.f.data(), 16);
      case WRL_SFROTATION:
        f.f.resize(4);
        return read_floats(in, kValueSeps, f.f.data(), 4);
      case WRL_SFSTRING: {
        std::string s;
        if (!read_text(in, kValueSeps, &s)) return false;
        f.s.assign(1, std::move(s));
        return true;
      }
      case WRL_SFVEC2F:
        f.f.resize(2);
        return read_floats(in, kValueSeps, f.f.data(), 2);
      case WRL_SFVEC3F:
        f.f.resize(3);
        return read_floats(in, kValueSeps, f.f.data(), 3);
      // The types without a case of their own are the lists.
      default:
        return read_multiple(in, f);
    }
  }

  // -------------------------------------------------------------- nodes

  // The default field values of a description, parsed once per field.
  std::vector<WrlField> defaults_of(const WrlNodeDesc &desc) {
    // Shared by all parsers for the life of the program and keyed by the address of the
    // description. What is returned is a copy, so a node can change its fields without touching
    // the cache.
    static std::unordered_map<const WrlNodeDesc *, std::vector<WrlField>> cache;
    auto found = cache.find(&desc);
    if (found != cache.end()) return found->second;
    std::vector<WrlField> fields;
    for (const WrlFieldDesc &d : desc.fields) {
      WrlField f;
      f.name = d.name;
      f.type = d.type;
      f.allowed = d.allowed;
      // Fields described in the file have no default text and start with no values at all. Code
      // that reads them has to check for an empty list.
      if (d.default_text) {
        Lexer text(d.default_text, std::strlen(d.default_text), 0);
        read_value(text, f);
      }
      fields.push_back(std::move(f));
    }
    // Only the standard descriptions live long enough to be kept.
    bool standard = &desc >= db.data() && &desc < db.data() + db.size();
    // A description read from a file is a local variable of parse_node, and a later one may get
    // the same address. Were it cached, that later type would be given the fields of the earlier
    // one.
    if (standard) cache.emplace(&desc, fields);
    return fields;
  }

  const WrlNodeDesc *standard_desc(const std::string &type) const {
    for (const WrlNodeDesc &d : db)
      if (d.name == type) return &d;
    return nullptr;
  }

  // Control characters, blanks, quotes, backslashes and braces are refused, as is a leading digit:
  // "box2" passes, "2box" does not. The loop uses unsigned char so that bytes above 127 are not
  // taken for control characters.
  static bool valid_name(const std::string &name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
    for (unsigned char c : name)
      if (c < 0x20 || c == 0x7f || c == ' ' || c == '"' || c == '\'' || c == '\\' || c == '{' || c == '}')
        return false;
    return true;
  }

  static bool valid_type(const std::string &type) {
    if (type.empty() || !(type[0] >= 'A' && type[0] <= 'Z')) return false;
    // std::strchr also finds the closing zero of its list, so a zero byte inside the word is
    // excluded by the second test.
    for (size_t i = 1; i < type.size(); i++)
      if (std::strchr("{}[]'\"#\\&", type[i]) && type[i]) return false;
    return true;
  }

  // Skips a node body to the brace that closes it (the opening one taken).
  bool skip_body() {
    // The empty separator set makes each skip() return the very next character, except that
    // comments are still passed over, so a brace in a comment is not counted. For "a { b } c }"
    // the depth goes 1, 2, 1, 0 and the last brace ends the skipping.
    int depth = 1;
    for (;;) {
      int c = lx.skip(kNoSeps);
      if (c == kEnd) {
        say("Unexpected end of file (line %d)", lx.line);
        return false;
      }
      if (c == '{') depth++;
      if (c == '}' && --depth == 0) return true;
    }
  }

  // A node description: "[" then pairs of type and name separated by ","
  // up to "]". The word "fields" has been read.
  bool read_description(const std::string &type, WrlNodeDesc *out) {
    out->name = type;
    // A described type is a terminator, so its nodes cannot hold child nodes, only the fields
    // listed.
    out->flags = WRL_TERMINATOR | WRL_EXTENSION;
    out->fields.clear();
    int c = lx.skip(kValueSeps);
    if (c == kEnd) {
      say("Unexpected end of file when parsing node description (line %d)", lx.line);
      return false;
    }
    if (c != '[') {
      say("Node description must start with a '['");
      return false;
    }
    c = lx.skip(kValueSeps);
    if (c == kEnd) {
      say("Unexpected end of file while parsing node descrition (line %d)", lx.line);
      return false;
    }
    if (c == ']') return true;
    lx.unget();
    for (;;) {
      if (!lx.read_word(kListSeps) || lx.word_at_end) {
        say("Unexpected end of file when parsing node description (line %d)", lx.line);
        return false;
      }
      // The index where the search stops is stored as the type, and reaching WRL_FIELD_TYPE_COUNT
      // means that no name matched.
      int t = 0;
      while (t < WRL_FIELD_TYPE_COUNT && lx.word != kTypeNames[t]) t++;
      if (t == WRL_FIELD_TYPE_COUNT) {
        say("'%s' is an unknown field type (line %d)", shown(lx.word).c_str(), lx.line);
        return false;
      }
      if (!lx.read_word(kListSeps) || lx.word_at_end) {
        say("Unexpected end of file when parsing node description (line %d)", lx.line);
        return false;
      }
      // No allowed words and no default: an enum of this type takes any word, and the field stays
      // empty until the node gives a value.
      out->fields.push_back(WrlFieldDesc{t, lx.word, nullptr, nullptr});
      c = lx.skip(kValueSeps);
      if (c == ',') continue;
      if (c == ']') return true;
      if (c == kEnd)
        say("Unexpected end of file when parsing node description (line %d)", lx.line);
      else
        say("Missing coma after field description (line %d)", lx.line);
      return false;
    }
  }

  // The order of the fields does not matter. Equal counts, plus a match on name and type for every
  // field in the file, are enough.
  static bool same_description(const WrlNodeDesc &file, const WrlNodeDesc &standard) {
    if (file.fields.size() != standard.fields.size()) return false;
    for (const WrlFieldDesc &f : file.fields) {
      bool found = false;
      for (const WrlFieldDesc &s : standard.fields)
        if (s.name == f.name && s.type == f.type) found = true;
      if (!found) return false;
    }
    return true;
  }

  // Reads a DEF or USE name into lx.word; false (message said) when it is
  // missing or invalid.
  bool read_node_name() {
    if (!lx.read_word(kValueSeps) || lx.word_at_end) {
      say("Unexpected end of file when parsing node name (line %d)", lx.line);
      return false;
    }
    if (!valid_name(lx.word)) {
      say("Wrong syntax for node name '%s' (line %d)", shown(lx.word).c_str(), lx.line);
      return false;
    }
    return true;
  }

  // Not a failure of the parse: the node is left out, the flag lets the importer tell the user,
  // and reading goes on after it.
  void drop_too_deep(const std::string &type) {
    say("Node %s (line %d) is nested deeper than %d levels: dropped", shown(type).c_str(), lx.line, kWrlMaxDepth);
    result->depth_bound_met = true;
  }

  // One node at the given depth (1 for the top node). `first` is its first
  // word when the caller has read it already.
  std::unique_ptr<WrlNode> parse_node(int depth, const std::string *first) {
    // Null is returned for NULL, for a node that could not be read and for one that was dropped,
    // and callers treat these alike: they add nothing and continue. Only lx.aborted tells them to
    // stop altogether.
    if (lx.aborted) return nullptr;
    std::string word;
    if (first) {
      word = *first;
    } else {
      if (!lx.read_word(kBodySeps) || lx.word_at_end) {
        say("Unexpected end of file when parsing node type (line %d)", lx.line);
        return nullptr;
      }
      word = lx.word;
    }
    if (word == "NULL") return nullptr;
    // A USE becomes a full copy instead of a second pointer, so every node has one parent and the
    // importer can rearrange one use without changing another.
    if (word == "USE") {
      if (!read_node_name()) return nullptr;
      auto found = dictionary.find(lx.word);
      if (found == dictionary.end()) {
        say("Can not USE '%s', it has never been DEF'ined (line %d)", shown(lx.word).c_str(), lx.line);
        return nullptr;
      }
      const WrlNode *source = found->second;
      // The copy takes the levels from depth to depth - 1 + height: a source two levels high used
      // at depth 3 fills levels 3 and 4. Checking here keeps the recursive walks over the tree
      // within the limit.
      if (depth - 1 + source->height > kWrlMaxDepth) {
        drop_too_deep(source->type);
        return nullptr;
      }
      if (!count_nodes(copy_cost(*source))) return nullptr;
      return wrl_node_copy(*source);
    }
    std::string def_name;
    if (word == "DEF") {
      if (!read_node_name()) return nullptr;
      def_name = lx.word;
      if (!lx.read_word(kBodySeps) || lx.word_at_end) {
        say("Unexpected end of file when parsing node type (line %d)", lx.line);
        return nullptr;
      }
      word = lx.word;
    }
    // Checked before the brace is looked for, so a stray number or mark between nodes is reported
    // by itself and costs just that word.
    if (!valid_type(word)) {
      say("Wrong syntax for node type - %s (line %d)", shown(word).c_str(), lx.line);
      return nullptr;
    }
    int c = lx.skip(kValueSeps);
    if (c == kEnd) {
      say("Unexpected end of file when parsing '{' (line %d)", lx.line);
      return nullptr;
    }
    if (c != '{') {
      say("No opening brace after node type - %s (line %d)", shown(word).c_str(), lx.line);
      return nullptr;
    }
    // Tested after the opening brace has been taken, because skip_body starts counting from inside
    // the body. The whole subtree is passed over in a loop, without recursion.
    if (depth > kWrlMaxDepth) {
      drop_too_deep(word);
      skip_body();
      return nullptr;
    }
    if (!count_nodes(1)) return nullptr;

    const WrlNodeDesc *desc = standard_desc(word);
    // Declared out here because desc may point to it until the end of the function.
    WrlNodeDesc own;
    if (!desc) {
      // A type that is not in the standard list has to begin its body with "fields" and a
      // description; without one the words in it cannot be told apart as fields or values.
      c = lx.skip(kBodySeps);
      bool closed = c == '}';
      bool described = false;
      if (c != kEnd && !closed) {
        lx.unget();
        lx.read_word(kBodySeps);
        described = lx.word == "fields" && !lx.word_at_end;
      }
      if (!described) {
        say("'%s' is not a standard node, its description should start with the keyword 'fields' (line %d)",
            shown(word).c_str(), lx.line);
        // When the body was closed at once, as in "Foo { }", its brace is already taken. Skipping
        // then would run on to the closing brace of the parent.
        if (c == kEnd)
          say("Unexpected end of file (line %d)", lx.line);
        else if (!closed)
          skip_body();
        return nullptr;
      }
      if (!read_description(word, &own)) {
        say("Unrecognized node type - %s (line %d)", shown(word).c_str(), lx.line);
        return nullptr;
      }
      desc = &own;
    }

    auto node = std::make_unique<WrlNode>();
    node->type = word;
    node->def_name = def_name;
    // Every field of the description is present from the start, so field() returns null only for a
    // name that the type does not have.
    node->fields = defaults_of(*desc);
    bool enter_def = true;
    for (;;) {
      // A child that went past the node budget set this flag; the node holding it is given up too,
      // and so on up to the top.
      if (lx.aborted) return drop(std::move(node));
      c = lx.skip(kBodySeps);
      if (c == kEnd) {
        say("Unexpected end of file when parsing field (line %d)", lx.line);
        return drop(std::move(node));
      }
      if (c == '}') break;
      lx.unget();
      lx.read_word(kBodySeps);
      // Unlike a single value, a body that meets the end of the text gives up the whole node, and
      // with it the children already read.
      if (lx.word_at_end) {
        say("Unexpected end of file when parsing field (line %d)", lx.line);
        return drop(std::move(node));
      }
      // A standard node may describe itself. The description is read to get past it and to compare
      // it, but the built-in one stays in force. For a type described by the file this test is
      // false, since its description has been read above.
      if (lx.word == "fields" && desc != &own) {
        WrlNodeDesc described;
        if (!read_description(word, &described)) {
          say("Error when describing a standard node (line %d)", lx.line);
          return drop(std::move(node));
        }
        if (!same_description(described, *desc))
          say("Self-description of a standard node does not match the specification, keeping the one from the "
              "specification (line %d)",
              lx.line);
        continue;
      }
      // Field names are tried before node types, so a word that names a field of this node is not
      // taken for a child.
      WrlField *f = node->field(lx.word.c_str());
      if (f) {
        // The result is not used on purpose of flow: after a failed value the message has been
        // said, the field holds what its reader left, and parsing goes on with the next word in
        // the body.
        read_value(lx, *f);
        continue;
      }
      // The node is kept with the fields read so far, but its DEF name is not entered, so a later
      // USE of that name does not find this node.
      if (desc->flags & WRL_TERMINATOR) {
        say("Found %s inside a %s, which is a terminator node (line %d), ignoring all information until closing "
            "brace of node...",
            shown(lx.word).c_str(), word.c_str(), lx.line);
        if (!skip_body()) return drop(std::move(node));
        enter_def = false;
        break;
      }
      // Copied because the nested call reads its own words into lx.word, while it still needs this
      // one.
      std::string child_word = lx.word;
      std::unique_ptr<WrlNode> child = parse_node(depth + 1, &child_word);
      // Height is one more than that of the tallest child. It is kept up to date here because the
      // USE check depends on it and does not walk the tree.
      if (child) {
        child->parent = node.get();
        if (child->height + 1 > node->height) node->height = child->height + 1;
        node->children.push_back(std::move(child));
      }
    }
    // Entered when the node is complete, so a USE inside the node's own body cannot refer to it
    // and no node can contain itself. A later DEF of the same name takes over from then on.
    if (enter_def && !node->def_name.empty()) dictionary[node->def_name] = node.get();
    return node;
  }

  // What a USE copy of the node costs against the budget: one per node and
  // one per 64 values copied.
  static size_t copy_cost(const WrlNode &n) {
    // A node holding 6400 numbers costs 1 + 6400 / 64 = 101. Without the values, repeated USE of
    // one big coordinate list would fill the memory while counting as a few nodes. The division
    // comes after summing the whole subtree, so many small lists add up.
    size_t values = 0, nodes = 0;
    add_copy_cost(n, &nodes, &values);
    return nodes + values / 64;
  }
  static void add_copy_cost(const WrlNode &n, size_t *nodes, size_t *values) {
    ++*nodes;
    for (const WrlField &f : n.fields) *values += f.f.size() + f.l.size() + f.s.size() + f.pixels.size() / 4;
    for (const auto &c : n.children) add_copy_cost(*c, nodes, values);
  }

  // Forgets the DEF names of a subtree that is being dropped.
  void forget(const WrlNode &n) {
    // The pointer is compared as well as the name. The entry may belong to another node that used
    // the name later, or this node may be a USE copy, which carries the name without being in the
    // dictionary.
    if (!n.def_name.empty()) {
      auto found = dictionary.find(n.def_name);
      if (found != dictionary.end() && found->second == &n) dictionary.erase(found);
    }
    for (const auto &c : n.children) forget(*c);
  }
  // Gives up a node and always returns null, so it can stand in a return statement. Names are
  // forgotten first because the node is destroyed when the function ends.
  std::unique_ptr<WrlNode> drop(std::unique_ptr<WrlNode> node) {
    if (node) forget(*node);
    return nullptr;
  }

  // The whole file.
  void parse_file() {
    // The heading is read with get(), since skip() would pass over it as a comment. Blanks and
    // stray closing braces before it are ignored.
    int c;
    do c = lx.get();
    while (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '}');
    if (c == kEnd) {
      say("Unexpected end of file when parsing '#' (line %d)", lx.line);
      fail();
      return;
    }
    if (c == '#') {
      std::string heading;
      for (;;) {
        c = lx.get();
        if (c == kEnd) {
          say("Unexpected end of file in the heading line (line %d)", lx.line);
          fail();
          return;
        }
        // Stopping at either line ending lets files with "\r\n" match. The rest of the line is
        // otherwise compared exactly, so a trailing blank makes it another heading.
        if (c == '\n' || c == '\r') break;
        // Further characters are read but not kept, so a very long first line does not grow the
        // string. A cut heading is far longer than the two accepted ones and cannot match them.
        if (heading.size() < 510) heading.push_back((char)c);
      }
      if (heading != "VRML V1.0 ascii" && heading != "Inventor V2.1 ascii") {
        say("File does not starts with a valid VRML heading line,\ntrying to continue as VRML 1.0 anyhow...");
        result->other_heading = true;
      }
    } else {
      // No heading at all: the character belongs to the first node. other_heading stays false, as
      // nothing claimed to be another format.
      lx.unget();
    }
    std::unique_ptr<WrlNode> top = parse_node(1, nullptr);
    // No call to fail() here, because count_nodes has already set the failure.
    if (lx.aborted) return;
    if (!top) {
      say("Could not parse any top node");
      fail();
      return;
    }
    // A file should have one top node. If anything but separators and comments follows it, a
    // Separator is put around all of them so that the result still has a single root.
    c = lx.skip(kValueSeps);
    if (c != kEnd) {
      lx.unget();
      say("Adding additional topmost node");
      std::unique_ptr<WrlNode> sep = wrl_new_standard_node("Separator");
      // The new top pushes every node one level down.
      if (top->height + 1 > kWrlMaxDepth) {
        drop_too_deep(top->type);
        // The names defined in the dropped tree go with it, so a USE in the nodes that follow
        // cannot reach freed memory.
        drop(std::move(top));
      } else {
        top->parent = sep.get();
        sep->height = top->height + 1;
        sep->children.push_back(std::move(top));
      }
      for (;;) {
        c = lx.skip(kValueSeps);
        if (c == kEnd) break;
        lx.unget();
        // Depth 2, since these nodes are children of the added Separator. One that cannot be read
        // is passed over; the loop still moves forward, because parse_node takes at least one word
        // from what is left.
        std::unique_ptr<WrlNode> next = parse_node(2, nullptr);
        if (lx.aborted) return;
        if (!next) continue;
        next->parent = sep.get();
        if (next->height + 1 > sep->height) sep->height = next->height + 1;
        sep->children.push_back(std::move(next));
      }
      top = std::move(sep);
    }
    // The one place where the result receives a tree. The returns above leave it null, which the
    // importer takes as failure.
    result->top = std::move(top);
  }

  // The failure the user is shown: the last message, after the one that
  // led to it.
  void fail() {
    // A failure already set is kept. Otherwise the last two messages are joined: the first, such
    // as a wrong node type, gives the cause, and the second, "Could not parse any top node", the
    // outcome.
    if (!result->failure.empty() || result->messages.empty()) return;
    size_t n = result->messages.size();
    result->failure = result->messages[n - 1];
    if (n >= 2) result->failure = result->messages[n - 2] + "\n" + result->failure;
  }
};

}  // namespace

void wrl_vsay(std::vector<std::string> *messages, bool echo, const char *format, va_list args) {
  // Longer messages are cut to 511 characters. The arguments can be walked only once, so the text
  // is formatted here and then used for both the list and the console.
  char buf[512];
  std::vsnprintf(buf, sizeof buf, format, args);
  messages->emplace_back(buf);
  if (echo) std::printf("%s\n", buf);
}

// Counts elements, not numbers: six floats are two colours but three texture points. A
// single-value type counts as 1 even when nothing is stored in it.
size_t WrlField::count() const {
  switch (type) {
    case WRL_MFCOLOR:
    case WRL_MFVEC3F:
      return f.size() / 3;
    case WRL_MFVEC2F:
      return f.size() / 2;
    case WRL_MFFLOAT:
      return f.size();
    case WRL_MFLONG:
      return l.size();
    case WRL_MFSTRING:
      return s.size();
    default:
      return 1;
  }
}

// Returns null when the type has no such field; a field that is present may still be empty. The
// first match wins if a description lists a name twice.
const WrlField *WrlNode::field(const char *name) const {
  for (const WrlField &f : fields)
    if (f.name == name) return &f;
  return nullptr;
}

// Used while parsing to fill the field in place. The pointer is good as long as the node's list of
// fields is not changed.
WrlField *WrlNode::field(const char *name) {
  for (WrlField &f : fields)
    if (f.name == name) return &f;
  return nullptr;
}

size_t wrl_node_budget(size_t file_size) {
  // One node per four bytes, but not less than a million: a file of 8,000,000 bytes may make
  // 2,000,000 nodes, and one below 4,000,000 bytes gets the minimum.
  size_t by_size = file_size / 4;
  return by_size > 1000000 ? by_size : 1000000;
}

const std::vector<WrlNodeDesc> &wrl_standard_nodes() {
  // Built at the first call and not changed afterwards. Parsers keep a reference to it, and
  // defaults_of uses the addresses of its entries as keys, so the entries must not move.
  static const std::vector<WrlNodeDesc> db = build_standard_nodes();
  return db;
}

// The text is needed during the call only, as names and values are copied into the nodes.
WrlParseResult wrl_parse_text(const char *data, size_t size, bool echo) {
  WrlParseResult result;
  Parser parser(data, size, &result, echo);
  parser.parse_file();
  // Makes sure that a parse ended by the node budget hands over no part of a tree.
  if (parser.lx.aborted) result.top.reset();
  return result;
}

WrlParseResult wrl_parse(const char *file_name, bool echo) {
  // Opening is tried first so that a file that cannot be opened gets a message of its own, instead
  // of one about an unexpected end of file.
  FILE *probe = std::fopen(file_name, "rb");
  if (!probe) {
    WrlParseResult result;
    result.failure = "Could not open file";
    result.messages.push_back(result.failure);
    if (echo) std::printf("%s\n", result.failure.c_str());
    return result;
  }
  std::fclose(probe);
  std::vector<unsigned char> bytes = read_file_bytes(file_name);
  return wrl_parse_text((const char *)bytes.data(), bytes.size(), echo);
}

// Returns the matching entry of names, which is handy as a truth value too. The node's own type is
// tried first, then the types listed in its isA field: a type described by the file with isA
// "Cube" is accepted wherever a Cube is. Among several isA matches the order of names decides.
const char *wrl_node_is_a(const WrlNode *node, const char *const *names) {
  if (!node) return nullptr;
  for (const char *const *n = names; *n; n++)
    if (node->type == *n) return *n;
  const WrlField *isa = node->field("isA");
  if (!isa || isa->type != WRL_MFSTRING) return nullptr;
  for (const char *const *n = names; *n; n++)
    for (const std::string &s : isa->s)
      if (s == *n) return *n;
  return nullptr;
}

bool wrl_node_is(const WrlNode *node, const char *name) {
  const char *names[2] = {name, nullptr};
  return wrl_node_is_a(node, names) != nullptr;
}

// A deep copy that shares no nodes with the source. The parent of the top copy is left for the
// caller to set, and position is not carried over, so siblings have to be numbered after copying.
std::unique_ptr<WrlNode> wrl_node_copy(const WrlNode &node) {
  auto copy = std::make_unique<WrlNode>();
  copy->def_name = node.def_name;
  copy->type = node.type;
  copy->fields = node.fields;
  copy->height = node.height;
  copy->children.reserve(node.children.size());
  for (const auto &c : node.children) {
    std::unique_ptr<WrlNode> k = wrl_node_copy(*c);
    k->parent = copy.get();
    copy->children.push_back(std::move(k));
  }
  return copy;
}

// Gives a node with its default fields, without name, parent or children, or null when the type is
// not a standard one.
std::unique_ptr<WrlNode> wrl_new_standard_node(const char *type) {
  const std::vector<WrlNodeDesc> &db = wrl_standard_nodes();
  for (const WrlNodeDesc &d : db) {
    if (d.name != type) continue;
    WrlParseResult scratch;
    // defaults_of is a member of Parser, so one over an empty text is made to reach it. Its
    // messages go to scratch and are not echoed.
    Parser p("", 0, &scratch, false);
    auto node = std::make_unique<WrlNode>();
    node->type = type;
    node->fields = p.defaults_of(d);
    return node;
  }
  return nullptr;
}
