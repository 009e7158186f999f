// Reading brick-model files (.ldr, .dat, .mpd) into a new world: file
// references placed by their matrices, sub-files found beside the model
// and in the part library, multi-part files split into a folder of
// sections, colours as palette materials.
#ifndef QUIB_PLUGINS_BRIXEL_READER_H
#define QUIB_PLUGINS_BRIXEL_READER_H

#include <string>

class QBObject;

// What the reading tells the user and asks of them; the defaults do
// nothing (the program's glue shows them in the interface).
struct BrixelHooks {
  virtual ~BrixelHooks() = default;
  virtual void status(const char *text) { (void)text; }
  virtual void progress(int percent) { (void)percent; }
  // The cancel window's text ("Loading : 12 - 40").
  virtual void abort_label(const std::string &text) { (void)text; }
  // True when the user asked to stop.
  virtual bool cancelled() { return false; }
  // A message box.
  virtual void message(const std::string &text);
};

// The option digits: option n is on when character n is '1'; digits beyond
// the end of the text are off.
struct BrixelOptions {
  std::string digits;
  bool on(int n) const { return n >= 0 && n < (int)digits.size() && digits[n] == '1'; }
};

// Where sub-files are looked for besides the model's folder.
struct BrixelPaths {
  std::string library;     // the part library's root (PARTS, P, MODELS)
  std::string mpd_folder;  // where multi-part files are split
};

// Reads the file into a new world (null only when the world cannot be
// made). A multi-part file is split into `paths.mpd_folder` first (or a
// private temporary folder when that cannot be made); the folder is
// removed afterwards unless option 20 is on. With option 21 a complete
// multi-part copy "<folder><base>-complete.mpd" is written beside the file.
QBObject *brixel_read(const char *file_name, const BrixelOptions &options, const BrixelPaths &paths,
                      BrixelHooks &hooks);

// Reads `text` as the contents of the file `file_name`, as brixel_read
// reads that file, without writing anything: the sections of a multi-part
// text stand for files of `paths.mpd_folder` (nothing is made there, and
// option 21 writes no copy); other references are looked for on the disk.
QBObject *brixel_read_text(const char *file_name, const std::string &text, const BrixelOptions &options,
                           const BrixelPaths &paths, BrixelHooks &hooks);

// Splits a multi-part file into one file per "0 FILE" section in `folder`
// (made anew); returns the first section's path, or "" when the file holds
// none or cannot be opened. Section names keep only their base name; an
// empty, "." or ".." name is refused with a message naming the file and
// line, and its lines are dropped.
std::string brixel_split_mpd(const char *file_name, const std::string &folder, BrixelHooks &hooks);

// The section folder actually used for `wanted`: made anew there, or, when
// that fails, a new private temporary folder (with a console line). "" when
// neither can be made.
std::string brixel_make_mpd_folder(const std::string &wanted);

#endif
