// TrueType text: a font file and one kind of glyph geometry, laying a text
// out as a group of one object per character along the baseline, with the
// font's advances and kerning.
//
// Units: the size is set at 4608 dots per inch (72 × 64), so one point is
// 64 pixels and one model unit one point; the pen is kept in pixels.
#ifndef QUIB_SHAPES_TTFONT_H
#define QUIB_SHAPES_TTFONT_H

#include <memory>

#include "shapes/font_face.h"

// Dots per inch of the text command: one point is 64 pixels.
constexpr unsigned kTextResolution = 72 * 64;

class FTFont {
 public:
  // Opens the font file; error() tells whether that worked.
  explicit FTFont(const char *path);
  virtual ~FTFont();
  FTFont(const FTFont &) = delete;
  FTFont &operator=(const FTFont &) = delete;

  // Sets the size in points at the resolution and starts an empty glyph
  // cache; on failure the error is kept and the old cache stays.
  virtual bool set_char_size(unsigned size, unsigned resolution);
  // The depth of solid text (nothing for flat and outlined text).
  virtual void set_depth(float depth) {}
  // Stored clamped to [0, 1]; the contours take 0 as their default step.
  void set_curve_step(float step);
  float curve_step() const { return curve_step_; }
  bool set_char_map(FT_Encoding encoding);
  int error() const { return error_; }

  // Lays the text (UTF-8, see text_characters.h) out as a new group named
  // after it, replacing the previous one. `progress` (may be null) is called
  // with the characters done and the total every so often; when it answers
  // false the layout stops and the group is dropped: false is returned.
  bool render_text(const char *text, bool (*progress)(int done, int total) = nullptr);
  // The group of the last layout (the font owns it), or null.
  QBObject *group() const { return group_; }
  // Hands the group of the last layout over to the caller (null when none).
  QBObject *take_group() {
    QBObject *g = group_;
    group_ = nullptr;
    return g;
  }

 protected:
  // The subclass's glyph for the index, or null (error kept) when it cannot
  // be loaded.
  virtual FTGlyph *make_glyph(unsigned index) = 0;
  // The FreeType glyph at the index for make_glyph; null on an error.
  FT_Glyph load_glyph(unsigned index);

  float curve_step_ = 0.2f;

 private:
  // The placed copy of the character's glyph (null without one); the pen
  // moves on by the glyph's advance and the pair's kerning.
  QBObject *render_character(unsigned code, unsigned next, const char *name);

  FTFace face_;
  FTSize size_;
  int error_ = 0;
  std::unique_ptr<FTGlyphStore> glyphs_;
  FTPoint pen_ = {0, 0, 0};
  QBObject *group_ = nullptr;
};

class FTGLPolygonFont : public FTFont {
 public:
  using FTFont::FTFont;

 protected:
  FTGlyph *make_glyph(unsigned index) override;
};

class FTGLOutlineFont : public FTFont {
 public:
  using FTFont::FTFont;

 protected:
  FTGlyph *make_glyph(unsigned index) override;
};

class FTGLExtrdFont : public FTFont {
 public:
  using FTFont::FTFont;
  void set_depth(float depth) override { depth_ = depth; }

 protected:
  FTGlyph *make_glyph(unsigned index) override;

 private:
  float depth_ = 0;
};

class FTGLBevelFont : public FTFont {
 public:
  using FTFont::FTFont;
  void set_depth(float depth) override { depth_ = depth; }
  // The bevel's depth and its angle in degrees.
  void set_bevel(float depth, float degrees);

 protected:
  FTGlyph *make_glyph(unsigned index) override;

 private:
  float depth_ = 0;
  float bevel_ = 0;
  float angle_ = 3.14159265358979f / 4;  // radians
};

#endif
