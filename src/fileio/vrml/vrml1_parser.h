// The VRML 1.0 / Inventor 2.1 ascii parser: text to a tree of generic nodes
// (type name, DEF name, typed fields, children), driven by a table of node
// descriptions. It builds no scene objects (vrml1_import.cpp does that).
//
// It keeps going after most faults: a value that cannot be read keeps its
// field's default, a node whose structure is broken is dropped, and each
// fault is one console line. Two bounds keep hostile files in check: nodes
// nested deeper than kWrlMaxDepth are dropped (with a message), and once one
// file has made more than wrl_node_budget(size) nodes (USE copies included)
// the whole parse fails.
#ifndef QUIB_FILEIO_VRML1_PARSER_H
#define QUIB_FILEIO_VRML1_PARSER_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

// Field types; the numbers are the file format's own order.
enum WrlFieldType {
  WRL_SFBITMASK = 0,
  WRL_SFBOOL,
  WRL_SFCOLOR,
  WRL_SFENUM,
  WRL_SFFLOAT,
  WRL_SFIMAGE,
  WRL_SFLONG,
  WRL_SFMATRIX,
  WRL_SFROTATION,
  WRL_SFSTRING,
  WRL_SFVEC2F,
  WRL_SFVEC3F,
  WRL_MFCOLOR,
  WRL_MFFLOAT,
  WRL_MFLONG,
  WRL_MFSTRING,
  WRL_MFVEC2F,
  WRL_MFVEC3F,
  WRL_FIELD_TYPE_COUNT
};

// Node description flags.
enum : int { WRL_TERMINATOR = 1, WRL_EXTENSION = 2 };

// Nodes nested deeper than this are dropped.
constexpr int kWrlMaxDepth = 1000;

struct WrlFieldDesc {
  int type;
  std::string name;
  const char *const *allowed;  // null-terminated words, or null: any word
  const char *default_text;    // VRML field text, or null (file-described)
};

struct WrlNodeDesc {
  std::string name;
  int flags;
  std::vector<WrlFieldDesc> fields;
};

// A parsed field. Numbers go to `f` (floats; colours, vectors, rotations
// and matrices as their components, element after element) or `l` (SFBool,
// SFLong, MFLong); words and texts to `s` (SFEnum, SFString, MFString and the
// flags of an SFBitMask). An SFImage has its size and pixel bytes.
struct WrlField {
  std::string name;
  int type = 0;
  const char *const *allowed = nullptr;
  std::vector<float> f;
  std::vector<int32_t> l;
  std::vector<std::string> s;
  int32_t image_width = 0, image_height = 0, image_components = 0;
  std::vector<uint8_t> pixels;
  // Elements of an MF field (or 1 for an SF field that holds a value).
  size_t count() const;
};

struct WrlNode {
  std::string def_name;  // empty: not named
  std::string type;
  std::vector<WrlField> fields;
  std::vector<std::unique_ptr<WrlNode>> children;
  WrlNode *parent = nullptr;
  int height = 1;    // levels of this node and its deepest descendant
  int position = 0;  // index among the parent's children (set by the assembly)

  // The field of that name, or null.
  const WrlField *field(const char *name) const;
  WrlField *field(const char *name);
};

// The outcome of one parse: the tree (null when none could be read), every
// console line said, and which bounds were met.
struct WrlParseResult {
  std::unique_ptr<WrlNode> top;
  std::vector<std::string> messages;
  // The message that made the parse fail (empty on success).
  std::string failure;
  bool depth_bound_met = false;
  bool node_bound_met = false;
  // The heading line named neither VRML 1.0 nor Inventor 2.1.
  bool other_heading = false;
};

// Adds a console line of an import to the messages (printf-style) and, with
// `echo`, prints it.
void wrl_vsay(std::vector<std::string> *messages, bool echo, const char *format, va_list args);

// The most nodes one file may make: a million, or more for big files.
size_t wrl_node_budget(size_t file_size);

// The standard node descriptions (built on first use, kept for the run).
const std::vector<WrlNodeDesc> &wrl_standard_nodes();

// Parses the text of a file. With `echo` each message also goes to the
// console as it is said.
WrlParseResult wrl_parse_text(const char *data, size_t size, bool echo);
// Reads the file and parses it; a file that cannot be read fails with
// "Could not open file".
WrlParseResult wrl_parse(const char *file_name, bool echo);

// The first name of the list (null-terminated) that the node is: its own
// type, else any text of its MFString field "isA"; null when none.
const char *wrl_node_is_a(const WrlNode *node, const char *const *names);
// The same for one name.
bool wrl_node_is(const WrlNode *node, const char *name);

// A deep copy (fields, children with their own copies and parent links);
// the copy's parent is null.
std::unique_ptr<WrlNode> wrl_node_copy(const WrlNode &node);

// A new node of a standard type with its default field values (null for an
// unknown type).
std::unique_ptr<WrlNode> wrl_new_standard_node(const char *type);

#endif
