// TrueType text layout: glyphs made once per glyph index and size, placed
// along the pen's path as children of one group.
#include "shapes/ttfont.h"

#include <cstring>
#include <vector>

#include "quib/hierarchy.h"
#include "quib/object.h"
#include "shapes/text_characters.h"

namespace {

// How many characters pass between two progress reports.
constexpr int kProgressEvery = 64;

}  // namespace

FTFont::FTFont(const char *path) : face_(path) { error_ = face_.error(); }

// A group that take_group has handed over is no longer in group_, so only one still held here is
// freed.
FTFont::~FTFont() {
  glyphs_.reset();
  if (group_) object_free(group_);
}

bool FTFont::set_char_size(unsigned size, unsigned resolution) {
  if (!face_.face()) return false;
  const bool ok = size_.char_size(face_.face(), size, resolution);
  error_ = size_.error();
  face_.set_error(error_);
  if (!ok) return false;
  // The stored glyphs were made for the old size, so a new size needs an empty store. render_text
  // lays out nothing until this has succeeded once.
  glyphs_ = std::make_unique<FTGlyphStore>(face_.glyph_count());
  return true;
}

void FTFont::set_curve_step(float step) {
  // The negated test also catches a step that is not a number, which becomes 0.
  if (!(step > 0))
    step = 0;
  else if (step > 1)
    step = 1;
  // Glyphs take the step when they are made and the store is not emptied here, so set it before
  // render_text; glyphs already stored keep their old step.
  curve_step_ = step;
}

bool FTFont::set_char_map(FT_Encoding encoding) {
  if (!face_.charmap()) return false;
  const bool ok = face_.charmap()->set_encoding(encoding);
  error_ = face_.charmap()->error();
  return ok;
}

FT_Glyph FTFont::load_glyph(unsigned index) {
  FT_Glyph glyph = face_.load_glyph(index);
  if (!glyph) error_ = face_.error();
  return glyph;
}

bool FTFont::render_text(const char *text, bool (*progress)(int done, int total)) {
  if (group_) object_free(group_);
  group_ = new_object(OBJECT_TYPE_GROUP);
  qb_object_set_name(group_, text ? text : "");
  pen_.x = pen_.y = 0;
  // Without a face or a size the result is still true, with an empty group that carries the name.
  if (!face_.face() || !glyphs_) return true;
  const std::vector<TextCharacter> characters = text_characters(text);
  const int total = (int)characters.size();
  std::vector<QBObject *> placed;
  placed.reserve(characters.size());
  for (int i = 0; i < total; i++) {
    // The first report comes at character 64, so a text of 64 characters or fewer is laid out
    // without one and cannot be stopped.
    if (progress && i % kProgressEvery == 0 && i > 0 && !progress(i, total)) {
      // The placed objects join the group only after the loop, so freeing the group would not
      // reach them.
      for (QBObject *o : placed) object_free(o);
      object_free(group_);
      group_ = nullptr;
      return false;
    }
    QBObject *o = render_character(characters[i].code, i + 1 < total ? characters[i + 1].code : 0,
                                   characters[i].name.c_str());
    if (o) placed.push_back(o);
  }
  // Children in text order, each put in front: no walk of the list per child.
  for (auto o = placed.rbegin(); o != placed.rend(); ++o) object_add_child_head(group_, *o);
  return true;
}

QBObject *FTFont::render_character(unsigned code, unsigned next, const char *name) {
  FTCharmap *map = face_.charmap();
  // Without a character map every character uses glyph index 0.
  const unsigned left = map ? map->glyph_index(code) : 0;
  const unsigned right = map ? map->glyph_index(next) : 0;

  // A glyph that cannot be made costs only its own character.
  FTGlyph *glyph = glyphs_->glyph(left);
  std::unique_ptr<FTGlyph> uncached;
  if (!glyph) {
    glyph = make_glyph(left);
    // A glyph the store does not take is owned by uncached, which frees it on return, after
    // render_at has used it.
    if (glyph && !glyphs_->add(left, glyph)) uncached.reset(glyph);
  }

  const FTPoint kern = face_.kern(left, right);
  FTPoint advance = kern;
  QBObject *placed = nullptr;
  if (glyph) {
    placed = glyph->render_at(pen_);
    if (placed) qb_object_set_name(placed, name);
    // The kerning with the next character is added to this one's advance: 640 and -32 move the pen
    // on by 608 pixels. Without a glyph only the kerning moves it.
    advance.x += glyph->advance();
  }
  pen_.x += advance.x;
  pen_.y += advance.y;
  return placed;
}

FTGlyph *FTGLPolygonFont::make_glyph(unsigned index) {
  FT_Glyph g = load_glyph(index);
  return g ? new FTPolyGlyph(g, curve_step_) : nullptr;
}

FTGlyph *FTGLOutlineFont::make_glyph(unsigned index) {
  FT_Glyph g = load_glyph(index);
  return g ? new FTOutlineGlyph(g, curve_step_) : nullptr;
}

FTGlyph *FTGLExtrdFont::make_glyph(unsigned index) {
  FT_Glyph g = load_glyph(index);
  return g ? new FTExtrdGlyph(g, curve_step_, depth_) : nullptr;
}

void FTGLBevelFont::set_bevel(float depth, float degrees) {
  bevel_ = depth;
  // The angle is kept in radians for FTBevelGlyph; 45 degrees becomes about 0.785.
  angle_ = (float)(degrees * 3.14159265358979323846 / 180);
}

FTGlyph *FTGLBevelFont::make_glyph(unsigned index) {
  FT_Glyph g = load_glyph(index);
  return g ? new FTBevelGlyph(g, curve_step_, depth_, bevel_, angle_) : nullptr;
}
