// Writing the scene as a ".x" text mesh file ("xof 0302txt 0064"), steered
// by a string of 50 option digits.
//
// The writer walks the tree twice: a collect pass (materials in use, corner
// counts for the progress bar), then the header, the materials and the
// frames with their meshes. It writes to a stream it is given and changes
// nothing in the scene but the objects' derived normals (recalculated
// before each mesh). Progress, status texts and cancel polls go through
// hooks, so the writer runs without an interface.
#ifndef QUIB_PLUGINS_XDX_EXPORT_H
#define QUIB_PLUGINS_XDX_EXPORT_H

#include <cstdio>
#include <string>

class QBObject;

// The option string: exactly 50 characters, one per option 0..49.
enum { XDX_OPTION_COUNT = 50 };
extern const char XDX_DEFAULT_OPTIONS[XDX_OPTION_COUNT + 1];

class XdxOptions {
 public:
  XdxOptions() { set(XDX_DEFAULT_OPTIONS); }
  explicit XdxOptions(const char *text) : XdxOptions() { set(text); }
  // Copies the text over the leading characters (at most 50); the rest stay.
  void set(const char *text);
  // Options 1..29: on when their character is '1'.
  bool on(int n) const { return n >= 1 && n <= 29 && chars[n] == '1'; }
  // Character 49: the most decimal places of written numbers, 0 (or not a
  // digit) for no limit.
  int places() const { return chars[49] >= '0' && chars[49] <= '9' ? chars[49] - '0' : 0; }
  const char *text() const { return chars; }

 private:
  char chars[XDX_OPTION_COUNT + 1];
};

// The interface while an export runs; every member may be null.
struct XdxHooks {
  // Status line text (sent now and then, never per corner).
  void (*status)(const char *text) = nullptr;
  // Progress bar 0..100.
  void (*progress)(int percent) = nullptr;
  // Polled now and then; true cancels the export.
  bool (*cancelled)(void) = nullptr;
};

// Texts of the header that come from the host.
struct XdxHeaderTexts {
  std::string version;     // the host's version string
  std::string model_info;  // its scene report (option 1)
};

enum XdxResult {
  XDX_WRITTEN,
  XDX_CANCELLED,  // the stream ends with the abort note; discard it
  XDX_NOT_FINITE, // a number that is infinite or not a number: nothing usable written
  XDX_WRITE_ERROR,
};

// Writes the tree under `world` (normally the world) to the stream, which
// must be seekable when options 1 and 23 are on (the vertex count in the
// header is written last). `problem` receives the message for
// XDX_NOT_FINITE.
XdxResult xdx_write_scene(FILE *out, QBObject *world, const XdxOptions &options, const XdxHeaderTexts &header,
                          const XdxHooks &hooks, std::string *problem);

// A name made fit for a ".x" name token: blanks, control characters and
// {}()[]<>,;"#/ become '_'; with `digit_prefix` a leading digit gets a '_'
// in front.
std::string xdx_clean_name(const char *name, bool digit_prefix);

#endif
