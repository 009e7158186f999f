/*
 * Reads ".x" text into a new world of groups and polygon objects. A lexer cuts the bytes into
 * tokens, and a recursive parser turns frames into groups and meshes into objects, passing down
 * the accumulated matrix so that vertices are stored already transformed. Failure has two grades:
 * a token of the wrong kind returns false up the chain and keeps what was built so far, while
 * Fatal discards the whole world. The header functions stand apart and tell from the first bytes
 * whether the data is uncompressed text.
 */
#include "xdx_reader.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "quib.h"

namespace {

// Kinds 1 to 10 must follow the order of kPunctuation, because the lexer computes the kind from
// the position in that string: ',' at position 8 gives T_COMMA, 9.
enum TokenKind {
  T_END = 0,
  T_LBRACE, T_RBRACE, T_LPAREN, T_RPAREN, T_LBRACKET, T_RBRACKET, T_LANGLE, T_RANGLE, T_COMMA, T_SEMICOLON,
  T_WORD = 11,
  T_NUMBER = 12,
};

const char kPunctuation[] = "{}()[]<>,;";
// Longer words are cut to this length; the lexer still consumes the rest, so it does not turn into
// another token.
const size_t kWordMax = 64;

struct Token {
  int kind = T_END;
  std::string text;
  double number = 0;
};

// Ends the whole read: nothing is kept.
struct Fatal {};

// A whole word that reads as one number (scanf's "%lf%1s" giving exactly one
// value), in the "C" notation.
bool whole_number(const std::string &w, double &value) {
  // from_chars takes no leading '+', so one is skipped here, while "+-5" is still refused. "1.5"
  // passes; "1.5f" leaves a rest and stays a word, as does "1e999", which is out of range.
  const char *p = w.c_str(), *end = p + w.size();
  if (*p == '+' && p[1] != '-' && p[1] != '+') p++;
  auto r = std::from_chars(p, end, value);
  return r.ec == std::errc() && r.ptr == end && r.ptr != p;
}

class Lexer {
 public:
  Lexer(const char *d, size_t n) : p(d), end(d + n) {}

  // The next character: CR LF and LF CR pairs are one line end; -1 at the end.
  int get() {
    if (pushed >= 0) {
      int c = pushed;
      pushed = -1;
      return c;
    }
    if (p >= end) return -1;
    int c = (unsigned char)*p++;
    if (c == '\r' || c == '\n') {
      // Only a differing second character joins the pair, so two LF in a row remain two line ends.
      if (p < end && (*p == '\r' || *p == '\n') && *p != c) p++;
      line++;
      return '\n';
    }
    return c;
  }
  // Holds a single character; a second call before get() would overwrite the first.
  void unget(int c) { pushed = c; }

  Token next() {
    if (has_peeked) {
      has_peeked = false;
      return peeked;
    }
    Token t;
    int c;
    for (;;) {
      c = get();
      // One '#' or '/' is enough to start a comment that runs to the end of the line.
      if (c == '#' || c == '/') {
        while (c != -1 && c != '\n') c = get();
        continue;
      }
      if (c == -1 || c > ' ') break;
    }
    if (c == -1) return t;
    // strchr would also match the string's end mark for a zero character, but the loop above let
    // through only characters above the blank.
    if (const char *q = std::strchr(kPunctuation, c)) {
      t.kind = T_LBRACE + (int)(q - kPunctuation);
      t.text = (char)c;
      return t;
    }
    while (c != -1 && c > ' ' && !std::strchr(kPunctuation, c) && c != '#' && c != '/') {
      if (t.text.size() < kWordMax) t.text += (char)c;
      c = get();
    }
    // The character that ended the word is handed back, so "12;" gives the number and then the
    // semicolon.
    if (c != -1) unget(c);
    t.kind = whole_number(t.text, t.number) ? T_NUMBER : T_WORD;
    return t;
  }
  const Token &peek() {
    if (!has_peeked) {
      peeked = next();
      has_peeked = true;
    }
    return peeked;
  }
  // Bytes not yet read.
  size_t left() const { return (size_t)(end - p); }

 private:
  const char *p, *end;
  int pushed = -1;
  int line = 1;
  Token peeked;
  bool has_peeked = false;
};

// Row vectors times a 4x4 matrix in the file's row order.
struct Matrix {
  double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

// With row vectors the result applies a first and then b.
Matrix multiply(const Matrix &a, const Matrix &b) {
  Matrix r;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      double s = 0;
      for (int k = 0; k < 4; k++) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  return r;
}

bool iequal(const std::string &a, const char *b) { return strcasecmp(a.c_str(), b) == 0; }

// Exact positions to vertices: equal positions share one vertex, as the
// model's reuse of vertices does (-0 equals +0; a NaN equals nothing).
struct PositionKey {
  float x, y, z;
  bool operator==(const PositionKey &o) const { return x == o.x && y == o.y && z == o.z; }
};
struct PositionHash {
  size_t operator()(const PositionKey &k) const {
    uint64_t h = 0x84222325;
    for (float f : {k.x, k.y, k.z}) {
      // -0 and +0 compare equal but differ in their bits. Without this they would hash differently
      // and a vertex on a zero plane could be missed by the lookup.
      if (f == 0) f = 0;
      uint32_t b;
      std::memcpy(&b, &f, sizeof b);
      h = (h ^ b) * 0x100000001B3ull;
    }
    return (size_t)(h ^ (h >> 31));
  }
};

class Parser {
 public:
  Parser(const char *data, size_t size) : in(data, size) {}

  // Reads tokens into the parent until "}" or the end; false when a token of
  // the wrong kind ended the block.
  bool block(QBObject *parent, Matrix &matrix, int depth) {
    // Bounds the recursion between block() and frame(), which deeply nested input could otherwise
    // drive through the stack.
    if (depth > XDX_MAX_DEPTH) throw Fatal{};
    for (;;) {
      Token t = in.next();
      // The end of the input closes open frames as well, so missing braces at the very end do not
      // count as an error here.
      if (t.kind == T_END || t.kind == T_RBRACE) return true;
      if (t.kind != T_WORD) return false;
      bool ok;
      if (iequal(t.text, "Frame"))
        ok = frame(parent, matrix, depth);
      else if (iequal(t.text, "Mesh"))
        ok = mesh(parent, matrix);
      else if (iequal(t.text, "FrameTransformMatrix"))
        ok = transform(matrix);
      else
        ok = skip_block();
      if (!ok) return false;
    }
  }

 private:
  bool expect(int kind) { return in.next().kind == kind; }

  // An optional name, then "{".
  bool name_and_brace(std::string &name) {
    Token t = in.next();
    // A name made of digits, such as "12", arrives as a number token, whose text still holds the
    // name.
    if (t.kind == T_WORD || t.kind == T_NUMBER) {
      name = t.text;
      t = in.next();
    }
    return t.kind == T_LBRACE;
  }

  // Called with the keyword already read. It passes over a name up to the first "{" and then
  // counts levels, so nested blocks inside are skipped along with it.
  bool skip_block() {
    Token t;
    do {
      t = in.next();
      if (t.kind == T_END) return false;
    } while (t.kind != T_LBRACE);
    for (int level = 1; level > 0;) {
      t = in.next();
      if (t.kind == T_END) return false;
      if (t.kind == T_LBRACE) level++;
      if (t.kind == T_RBRACE) level--;
    }
    return true;
  }

  bool frame(QBObject *parent, const Matrix &matrix, int depth) {
    std::string name;
    if (!name_and_brace(name)) return false;
    QBObject *group = new_object(OBJECT_TYPE_GROUP);
    qb_object_set_name(group, name.c_str());
    object_add_child(parent, group);
    // A copy, so that a transform read inside this frame reaches its own meshes and inner frames
    // but not its siblings.
    Matrix own = matrix;
    return block(group, own, depth + 1);
  }

  // A frame's transform applies inside the frames around it: the point goes
  // through the frame's own matrix first.
  bool transform(Matrix &matrix) {
    if (!expect(T_LBRACE)) return false;
    Matrix read;
    for (int i = 0; i < 16; i++) {
      Token t = in.next();
      if (t.kind != T_NUMBER) return false;
      read.m[i / 4][i % 4] = t.number;
      if (i < 15 && !expect(T_COMMA)) return false;
    }
    if (!expect(T_SEMICOLON) || !expect(T_SEMICOLON) || !expect(T_RBRACE)) return false;
    // Replaced only after the whole block has been read. Meshes use the matrix as it stands when
    // they are met, so the transform affects what follows it in the frame.
    matrix = multiply(read, matrix);
    return true;
  }

  // A number and the separators after it.
  bool number(double &value) {
    Token t = in.next();
    if (t.kind != T_NUMBER) return false;
    value = t.number;
    while (in.peek().kind == T_SEMICOLON || in.peek().kind == T_COMMA) in.next();
    return true;
  }
  // A whole count from 0 to `most`; a larger one cannot fit in the input.
  bool count(int &value, double most) {
    // A NaN fails the comparison with its floor and returns false; infinity passes that test but
    // exceeds the limit and is fatal.
    double d;
    if (!number(d)) return false;
    if (d < 0 || d != std::floor(d)) return false;
    if (d > most) throw Fatal{};
    value = (int)d;
    return true;
  }

  bool mesh(QBObject *parent, const Matrix &matrix) {
    std::string name;
    if (!name_and_brace(name)) return false;
    QBObject *o = new_object(OBJECT_TYPE_POLY);
    qb_object_set_name(o, name.c_str());
    object_add_child(parent, o);

    // A vertex takes at least "0;0;0" in the text, a face "1;0".
    int nv;
    // Checked before the vector is sized, so a false count cannot ask for more memory than the
    // text could fill: 100 bytes left allow at most 21 vertices.
    if (!count(nv, in.left() / 5.0 + 1)) return false;
    std::vector<Vertex *> vertices(nv);
    // Sharing stays within one mesh. The vector keeps a slot per listed position, so if position 3
    // repeats position 0, both slots point to the same vertex and the file's face indices remain
    // valid.
    std::unordered_map<PositionKey, Vertex *, PositionHash> at;
    for (Vertex *&v : vertices) {
      double p[3];
      for (double &c : p)
        if (!number(c)) return false;
      double h[4];
      for (int j = 0; j < 4; j++)
        h[j] = p[0] * matrix.m[0][j] + p[1] * matrix.m[1][j] + p[2] * matrix.m[2][j] + matrix.m[3][j];
      // Guards the division by the fourth component on the next line.
      if (h[3] == 0) throw Fatal{};
      // z changes sign on the way in, which undoes the negation the exporter applies by default.
      PositionKey key{(float)(h[0] / h[3]), (float)(h[1] / h[3]), (float)(-h[2] / h[3])};
      auto found = at.find(key);
      if (found != at.end()) {
        v = found->second;
      } else {
        v = new_vertex_set(key.x, key.y, key.z);
        object_add_vertex_head(o, v);
        at.emplace(key, v);
      }
    }
    int nf;
    if (!count(nf, in.left() / 3.0 + 1)) return false;
    for (int f = 0; f < nf; f++) {
      int n;
      if (!count(n, std::min(65535.0, in.left() / 2.0 + 1))) return false;
      std::vector<int> index(n);
      for (int &i : index) {
        double d;
        if (!number(d)) return false;
        // These values index the vertex vector below, so anything outside 0 to nv - 1, or not
        // whole, ends the read before a surface is made.
        if (d < 0 || d >= nv || d != std::floor(d)) throw Fatal{};
        i = (int)d;
      }
      Surface *s = new_surface();
      surface_set_type(s, SURFACE_POLYGON);
      for (int c = n - 1; c >= 0; c--) surface_add_vertex(s, vertices[index[c]], 0, 0);
      surface_set_twosided(s, 0);
      surface_set_shading(s, 1);
      object_add_surface_head(o, s);
    }
    // Materials, normals, texture coordinates: skipped.
    for (;;) {
      Token t = in.next();
      if (t.kind == T_RBRACE) return true;
      if (t.kind != T_WORD || !skip_block()) return false;
    }
  }

  Lexer in;
};

}  // namespace

XdxHeaderKind xdx_header_kind(const char *data, size_t size) {
  // The length test must come first, as it makes the bytes compared at offset 8 readable. The
  // version digits between "xof " and the format are not examined.
  if (size < 16 || std::memcmp(data, "xof ", 4) != 0) return XDX_HEADER_NOT_X;
  const char *format = data + 8;
  if (std::memcmp(format, "txt ", 4) == 0) return XDX_HEADER_TEXT;
  if (std::memcmp(format, "bin ", 4) == 0) return XDX_HEADER_BINARY;
  if (std::memcmp(format, "tzip", 4) == 0) return XDX_HEADER_TEXT_ZIP;
  if (std::memcmp(format, "bzip", 4) == 0) return XDX_HEADER_BINARY_ZIP;
  return XDX_HEADER_UNKNOWN;
}

// Answers 1 for uncompressed text alone; in the other cases it tells the user why in a dialog and
// answers 0.
int xdx_check_header(const char *data, size_t size) {
  XdxHeaderKind kind = xdx_header_kind(data, size);
  if (kind == XDX_HEADER_TEXT) return 1;
  if (kind == XDX_HEADER_NOT_X) {
    message_dialog(" This is not a valid X file ! ");
    return 0;
  }
  const char *what = kind == XDX_HEADER_BINARY       ? "a binary file"
                     : kind == XDX_HEADER_TEXT_ZIP   ? "a compressed text file"
                     : kind == XDX_HEADER_BINARY_ZIP ? "a compressed binary file"
                                                     : "an unknown file type";
  message_dialog(" Sorry, this import plugin only \n supports uncompressed text files. \n\n This is %s. ", what);
  return 0;
}

QBObject *xdx_read_text(const char *data, size_t size, bool *complete) {
  QBWorld *world = qb_new_world();
  if (!world) return nullptr;
  Parser parser(data, size);
  Matrix identity;
  try {
    // A false result still returns the world with the objects read so far, marked as incomplete.
    // The caller owns it. Only the fatal case frees it and returns null.
    bool ok = parser.block(world, identity, 0);
    if (complete) *complete = ok;
  } catch (const Fatal &) {
    object_free(world);
    if (complete) *complete = false;
    return nullptr;
  }
  return world;
}
