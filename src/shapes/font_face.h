// A font file as FreeType reads it: the shared library instance, the face,
// its character size, its character map with a cache of glyph indices, and
// the cache of built glyphs per size.
#ifndef QUIB_SHAPES_FONT_FACE_H
#define QUIB_SHAPES_FONT_FACE_H

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <memory>
#include <vector>

#include "shapes/glyph_builders.h"

// The one FreeType library of the program, made on first use and released
// at exit; null when FreeType could not start.
FT_Library ft_library_handle(void);

// The size of a face: set in points at a resolution; remembers the last
// success and the last error.
class FTSize {
 public:
  virtual ~FTSize() = default;
  // FT_Set_Char_Size(face, 0, points × 64, resolution, resolution).
  bool char_size(FT_Face face, unsigned points, unsigned resolution);
  unsigned points() const { return points_; }
  int error() const { return error_; }

 private:
  FT_Face face_ = nullptr;
  unsigned points_ = 0;
  FT_Size size_ = nullptr;
  int error_ = 0;
};

// Character code to glyph index: 256 buckets of 256 entries, each bucket
// made on first store and filled with -1 (not looked up yet). Codes above
// U+FFFF are not cached.
class FTCharToGlyphIndexMap {
 public:
  virtual ~FTCharToGlyphIndexMap() = default;
  // The cached index, or -1.
  int find(unsigned code) const;
  void insert(unsigned code, int index);
  void clear();

 private:
  std::unique_ptr<int[]> buckets_[256];
};

// The face's character map: the current encoding and the index cache.
class FTCharmap {
 public:
  // Makes the face's first map current when it has none.
  explicit FTCharmap(FT_Face face);
  virtual ~FTCharmap() = default;
  // Selects the encoding; false (encoding forgotten) when the face has no
  // such map. The index cache is emptied either way.
  bool set_encoding(FT_Encoding encoding);
  FT_Encoding encoding() const { return encoding_; }
  unsigned glyph_index(unsigned code);
  int error() const { return error_; }

 private:
  FT_Face face_;
  FT_Encoding encoding_ = FT_ENCODING_NONE;
  FTCharToGlyphIndexMap cache_;
  int error_ = 0;
};

// An opened font file.
class FTFace {
 public:
  explicit FTFace(const char *path);
  virtual ~FTFace();
  FTFace(const FTFace &) = delete;
  FTFace &operator=(const FTFace &) = delete;

  FT_Face face() const { return face_; }
  FTCharmap *charmap() { return charmap_.get(); }
  unsigned glyph_count() const { return glyph_count_; }
  int error() const { return error_; }
  void set_error(int error) { error_ = error; }
  // The glyph at the index, unhinted; the caller releases it. Null (error
  // kept) when it cannot be loaded.
  FT_Glyph load_glyph(unsigned index);
  // Kerning of the pair in pixels (unfitted); (0, 0) without kerning, for
  // index 0 or on an error.
  FTPoint kern(unsigned left, unsigned right) const;

 private:
  FT_Face face_ = nullptr;
  std::unique_ptr<FTCharmap> charmap_;
  unsigned glyph_count_ = 0;
  int error_ = 0;
};

// Built glyphs by glyph index, for one size; owns them.
class FTGlyphStore {
 public:
  explicit FTGlyphStore(unsigned glyph_count) : glyphs_(glyph_count) {}
  FTGlyph *glyph(unsigned index) const { return index < glyphs_.size() ? glyphs_[index].get() : nullptr; }
  // Keeps the glyph; false (glyph not taken) for an index past the face's
  // glyphs.
  bool add(unsigned index, FTGlyph *glyph);

 private:
  std::vector<std::unique_ptr<FTGlyph>> glyphs_;
};

#endif
