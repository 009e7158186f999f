// FreeType faces, sizes, character maps and the glyph caches.
#include "shapes/font_face.h"

#include <algorithm>

namespace {

// Owns the library for the program's whole run.
struct LibraryHandle {
  FT_Library library = nullptr;
  LibraryHandle() {
    // After a failed start the null stays for the whole run: the destructor skips the release and
    // FTFace reports an invalid library handle.
    if (FT_Init_FreeType(&library)) library = nullptr;
  }
  ~LibraryHandle() {
    if (library) FT_Done_FreeType(library);
  }
};

}  // namespace

FT_Library ft_library_handle(void) {
  static LibraryHandle handle;
  return handle.library;
}

// ---- FTSize ----

bool FTSize::char_size(FT_Face face, unsigned points, unsigned resolution) {
  // FreeType takes the size in 1/64 point, so 12 points go in as 768; the width of 0 means "same
  // as the height".
  error_ = FT_Set_Char_Size(face, 0, (FT_F26Dot6)points * 64, resolution, resolution);
  if (error_) {
    // A failure also forgets the last good size: points() gives 0 until a later call succeeds.
    face_ = nullptr;
    points_ = 0;
    size_ = nullptr;
    return false;
  }
  face_ = face;
  points_ = points;
  size_ = face->size;
  return true;
}

// ---- FTCharToGlyphIndexMap ----

int FTCharToGlyphIndexMap::find(unsigned code) const {
  if (code > 0xFFFF) return -1;
  // The high byte picks the bucket, the low byte the entry: U+0416 is entry 22 of bucket 4.
  const int *bucket = buckets_[code >> 8].get();
  return bucket ? bucket[code & 0xFF] : -1;
}

void FTCharToGlyphIndexMap::insert(unsigned code, int index) {
  if (code > 0xFFFF) return;
  std::unique_ptr<int[]> &bucket = buckets_[code >> 8];
  if (!bucket) {
    bucket.reset(new int[256]);
    // Index 0 is FreeType's answer for a missing glyph and is cached like the others, so an empty
    // entry needs -1.
    std::fill(bucket.get(), bucket.get() + 256, -1);
  }
  bucket[code & 0xFF] = index;
}

void FTCharToGlyphIndexMap::clear() {
  for (auto &b : buckets_) b.reset();
}

// ---- FTCharmap ----

FTCharmap::FTCharmap(FT_Face face) : face_(face) {
  if (!face_->charmap && face_->num_charmaps > 0) error_ = FT_Set_Charmap(face_, face_->charmaps[0]);
  encoding_ = face_->charmap ? face_->charmap->encoding : FT_ENCODING_NONE;
}

bool FTCharmap::set_encoding(FT_Encoding encoding) {
  cache_.clear();
  if (encoding == encoding_) return true;
  error_ = FT_Select_Charmap(face_, encoding);
  if (error_) {
    // With the encoding forgotten, a request for the earlier one goes to FreeType again instead of
    // returning early above.
    encoding_ = FT_ENCODING_NONE;
    return false;
  }
  encoding_ = encoding;
  return true;
}

unsigned FTCharmap::glyph_index(unsigned code) {
  const int cached = cache_.find(code);
  if (cached >= 0) return (unsigned)cached;
  const unsigned index = FT_Get_Char_Index(face_, code);
  cache_.insert(code, (int)index);
  return index;
}

// ---- FTFace ----

FTFace::FTFace(const char *path) {
  FT_Library library = ft_library_handle();
  if (!library) {
    error_ = FT_Err_Invalid_Library_Handle;
    return;
  }
  error_ = FT_New_Face(library, path ? path : "", 0, &face_);
  if (error_) {
    face_ = nullptr;
    return;
  }
  charmap_ = std::make_unique<FTCharmap>(face_);
  glyph_count_ = (unsigned)std::max<FT_Long>(0, face_->num_glyphs);
}

FTFace::~FTFace() {
  // The character map holds the raw face pointer, so it goes before the face is released.
  charmap_.reset();
  if (face_) FT_Done_Face(face_);
}

FT_Glyph FTFace::load_glyph(unsigned index) {
  if (!face_) return nullptr;
  error_ = FT_Load_Glyph(face_, index, FT_LOAD_NO_HINTING);
  if (error_) return nullptr;
  FT_Glyph glyph = nullptr;
  // Loading fills the face's single glyph slot; the copy taken here outlives the next load.
  error_ = FT_Get_Glyph(face_->glyph, &glyph);
  if (error_) return nullptr;
  return glyph;
}

FTPoint FTFace::kern(unsigned left, unsigned right) const {
  FTPoint k = {0, 0, 0};
  if (!face_ || !FT_HAS_KERNING(face_) || !left || !right) return k;
  FT_Vector v;
  if (FT_Get_Kerning(face_, left, right, FT_KERNING_UNFITTED, &v)) return k;
  // Unfitted kerning comes in 1/64 pixel: 96 gives 1.5.
  k.x = v.x / 64.0;
  k.y = v.y / 64.0;
  return k;
}

// ---- FTGlyphStore ----

bool FTGlyphStore::add(unsigned index, FTGlyph *glyph) {
  // On false the caller still owns the glyph; otherwise a glyph already stored at the index is
  // deleted.
  if (index >= glyphs_.size()) return false;
  glyphs_[index].reset(glyph);
  return true;
}
