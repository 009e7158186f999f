// Reading ASCII DXF drawings: pairs of lines, a group code and its value,
// run through one state machine. An entity's values are collected while its
// group codes arrive and it becomes geometry when the next group code 0
// arrives.
//
// Stages: the whole file is read into memory and its pairs are read once to
// check that every pair reads and that "EOF" is reached; only then are they
// read again and built, so a refused file makes nothing and adds no palette
// entry. Objects: the main object takes entities outside blocks, a block's
// object those inside it; insertions place copies of finished blocks. At
// the end the main object, the copies and the blocks become children of a
// new world.
#include "fileio/drawings/dxf.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fileio/io/file_bytes.h"
#include "fileio/io/position_merge.h"
#include "quib/entity.h"
#include "quib/hierarchy.h"
#include "quib/list.h"
#include "quib/messages.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/pref_values.h"
#include "quib/primitives.h"
#include "quib/scale.h"
#include "quib/selection.h"
#include "quib/vector.h"
#include "quib/vertex.h"

namespace {

// Lives outside the builder, so a colour set by group 62 stays in force for the entities after it
// and for the next read, until another group 62 or dxf_set_current_colour replaces it.
int colour_number = 7;

// Degrees to radians: an angle of 90 times this is about 1.5708.
constexpr float kDegrees = 3.14159265358979f / 180;

// ---------------------------------------------------------------- pairs

enum class ValueKind { text, real, integer, colour, unknown };

// The kind decides how the value line is parsed, so a code in the wrong range could make a good
// file fail as a bad value. Code 62 sits in a gap between the real ranges 10 to 61 and 63 to 69.
// Codes in no range, negative ones included, are unknown: their value line is consumed but not
// parsed.
ValueKind kind_of(int code) {
  auto in = [code](int a, int b) { return code >= a && code <= b; };
  if (code == 62) return ValueKind::colour;
  if (in(0, 9) || in(100, 105) || in(300, 369) || in(390, 399) || in(410, 419) || in(430, 439) || in(470, 479) ||
      in(999, 1009))
    return ValueKind::text;
  if (in(10, 61) || in(63, 69) || in(110, 149) || in(210, 239) || in(460, 469) || in(1010, 1059))
    return ValueKind::real;
  if (in(70, 99) || in(170, 179) || in(270, 299) || in(370, 389) || in(400, 409) || in(420, 429) ||
      in(440, 459) || in(1060, 1071))
    return ValueKind::integer;
  return ValueKind::unknown;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// One pair as read. A read fills just the field its kind calls for; the other value fields keep
// what an earlier pair left there, so look at the kind or the code first.
struct Pair {
  int code = 0;
  ValueKind kind = ValueKind::unknown;
  // Points into the text being read and lives no longer than it; whoever keeps a word copies it
  // into a string.
  std::string_view word;  // text values: the first word of the line
  float real = 0;
  int integer = 0;
};

// Reads the pairs of a text; lines end with LF or CR LF, the last one may
// have no line end.
class PairReader {
 public:
  enum Result { ok, bad_code, bad_value };
  PairReader(const char *text, size_t size) : p_(text), begin_(text), end_(text + size) {}

  // Consumes two lines, the code and its value. Text that has run out gives bad_code, which is how
  // a file without an EOF pair gets refused; a code with no line after it gives bad_value.
  Result next(Pair *pair) {
    std::string_view line;
    if (!next_line(&line) || !leading_int(line, &pair->code)) return bad_code;
    if (!next_line(&line)) return bad_value;
    pair->kind = kind_of(pair->code);
    switch (pair->kind) {
      case ValueKind::text:
        pair->word = first_word(line);
        break;
      case ValueKind::real:
        if (!leading_float(line, &pair->real)) return bad_value;
        break;
      case ValueKind::integer:
      case ValueKind::colour:
        if (!leading_int(line, &pair->integer)) return bad_value;
        break;
      case ValueKind::unknown:
        break;
    }
    return ok;
  }
  // Lines consumed so far, which after a failed parse is the number, counted from 1, of the
  // offending line.
  int line() const { return line_; }
  size_t position() const { return (size_t)(p_ - begin_); }

 private:
  // Cuts off the next line without its LF or CR LF. Text ending in LF yields no extra empty line,
  // and an empty line in the middle is returned as an empty view.
  bool next_line(std::string_view *line) {
    if (p_ >= end_) return false;
    const char *start = p_;
    while (p_ < end_ && *p_ != '\n') p_++;
    const char *stop = p_;
    if (p_ < end_) p_++;
    if (stop > start && stop[-1] == '\r') stop--;
    *line = std::string_view(start, (size_t)(stop - start));
    line_++;
    return true;
  }
  // The word without the blanks around it, so that "  EOF" compares equal to "EOF". A blank line
  // gives an empty word.
  static std::string_view first_word(std::string_view s) {
    size_t a = 0;
    while (a < s.size() && is_blank(s[a])) a++;
    size_t b = a;
    while (b < s.size() && !is_blank(s[b])) b++;
    return s.substr(a, b - a);
  }
  // The leading number of the line after blanks, as the C library's "%d"
  // and "%f" read it; false when none starts there.
  static bool leading_int(std::string_view s, int *out) {
    size_t a = 0;
    while (a < s.size() && is_blank(s[a])) a++;
    // from_chars accepts a minus sign but no plus sign, so a plus is stepped over here.
    if (a < s.size() && s[a] == '+') a++;
    long v = 0;
    auto r = std::from_chars(s.data() + a, s.data() + s.size(), v);
    // A number too large even for a long is refused here; one that fits a long but not an int is
    // clamped below. Trailing characters are ignored: "12abc" reads as 12.
    if (r.ec != std::errc()) return false;
    *out = v > 2147483647L ? 2147483647 : v < -2147483647L ? -2147483647 : (int)v;
    return true;
  }
  static bool leading_float(std::string_view s, float *out) {
    size_t a = 0;
    while (a < s.size() && is_blank(s[a])) a++;
    if (a < s.size() && s[a] == '+') a++;
    double v = 0;
    auto r = std::from_chars(s.data() + a, s.data() + s.size(), v);
    // from_chars leaves v unset when the number is out of range, so strtod supplies the result:
    // 1e400 becomes infinity. The copy gives strtod the terminating zero that a view lacks.
    if (r.ec == std::errc::result_out_of_range) {
      // Past a double: infinity or zero, as the C library gives.
      v = std::strtod(std::string(s.substr(a)).c_str(), nullptr);
    } else if (r.ec != std::errc()) {
      return false;
    }
    *out = (float)v;
    return true;
  }
  const char *p_, *begin_, *end_;
  int line_ = 0;
};

// Reads the pairs up to "EOF"; false after the notes saying which line
// failed.
bool reads_to_eof(const char *text, size_t size, ReadNotes &notes) {
  PairReader in(text, size);
  Pair pair;
  for (;;) {
    PairReader::Result r = in.next(&pair);
    if (r != PairReader::ok) {
      notes.err(r == PairReader::bad_code ? "error reading code at line %d\n" : "error reading value at line %d\n",
                in.line());
      notes.err("failed to load dxf file\n");
      return false;
    }
    // The word counts under group code 0 alone; "EOF" as the value of another code does not end
    // the drawing. Nothing after this pair is looked at, in this pass or in the building one.
    if (pair.code == 0 && pair.word == "EOF") return true;
  }
}

// ---------------------------------------------------------------- building

enum class Entity { none, line, lwpolyline, polyline, vertex, face, circle, seqend, arc, eof, block, endblk, insert };

// A word not in the table gives none: the group codes that follow are still collected, but
// finish_entity makes nothing of them. UCS shares the path of 3DFACE, where an entity without a
// fourth point just has its three points printed.
Entity entity_of(std::string_view word) {
  static const std::unordered_map<std::string_view, Entity> words = {
      {"LINE", Entity::line},   {"LWPOLYLINE", Entity::lwpolyline}, {"POLYLINE", Entity::polyline},
      {"VERTEX", Entity::vertex}, {"3DFACE", Entity::face},         {"UCS", Entity::face},
      {"CIRCLE", Entity::circle}, {"SEQEND", Entity::seqend},       {"ARC", Entity::arc},
      {"EOF", Entity::eof},     {"BLOCK", Entity::block},           {"ENDBLK", Entity::endblk},
      {"INSERT", Entity::insert}};
  auto it = words.find(word);
  return it == words.end() ? Entity::none : it->second;
}

// What one entity's group codes give; every entity starts from these.
struct EntityValues {
  // Indexed by the last digit of the group code: 10, 20 and 30 are x, y and z of point 0, and 13,
  // 23 and 33 those of point 3.
  Point3 point[4] = {};
  bool fourth = false;
  float radius = 1;
  Point3 scale{1, 1, 1};
  float angle = 0, end_angle = 360;
  int flags = 0;
  // Groups 71 to 74: vertex numbers of a polyface face, counted from 1, with 0 for an unused
  // corner.
  int face[4] = {0, 0, 0, 0};
  std::string block_name;
};

// Owns all it makes until finish hands the world over; the destructor frees whatever is still
// held, so an early return needs no cleanup of its own. Made for a single run.
class DxfBuilder {
 public:
  explicit DxfBuilder(ReadNotes &notes) : notes_(notes) {}
  ~DxfBuilder() { discard(); }

  QBObject *run(const char *text, size_t size);

 private:
  void group(const Pair &p);
  void finish_entity();
  void start_entity(std::string_view word);
  void layer(std::string_view name);
  QBObject *finish();
  void discard();

  // The vertices of an object by position (the last object's kept at hand).
  ExactPositionIndex &positions(QBObject *o);
  Vertex *reuse_vertex(QBObject *o, const Point3 &p);
  Vertex *front_vertex(QBObject *o, const Point3 &p);
  // Read when a surface is added, not when its entity starts, so a group 62 among the entity's own
  // codes takes effect.
  long colour() const { return dxf_colour_rgb(colour_number); }
  void add_surface(QBObject *o, Surface *s) {
    surface_set_rgb_long(s, colour());
    object_add_surface_head(o, s);
  }
  void polyface_face();
  void face3d();
  void circle_or_arc(bool arc);
  void insert();

  ReadNotes &notes_;
  // current_ owns nothing: it is main_ or the open block_, whichever takes new geometry, and must
  // be switched whenever a block opens or closes.
  QBObject *world_ = nullptr, *main_ = nullptr, *current_ = nullptr, *block_ = nullptr;
  std::vector<QBObject *> blocks_, instances_;
  // index_ points at an entry of this map. That stays valid as more objects are added, because an
  // unordered_map does not move its elements when it grows.
  std::unordered_map<QBObject *, ExactPositionIndex> positions_;
  QBObject *indexed_ = nullptr;
  ExactPositionIndex *index_ = nullptr;
  Entity open_ = Entity::none;
  EntityValues v_;
  Surface *lwpolyline_ = nullptr;  // ours until its entity ends
  Surface *polyline3d_ = nullptr;  // in polyline_object_ already
  QBObject *polyline_object_ = nullptr;
  // Points of the current polyface mesh in order of arrival; face records name them by position,
  // counted from 1.
  std::vector<Point3> store_;
  std::string previous_layer_;
  bool seqend_ = false;
};

ExactPositionIndex &DxfBuilder::positions(QBObject *o) {
  if (o != indexed_) {
    indexed_ = o;
    index_ = &positions_[o];
  }
  return *index_;
}

// Entities that meet at exactly the same position in one object share a vertex. Objects have
// separate indexes, so a block never shares vertices with the main object.
Vertex *DxfBuilder::reuse_vertex(QBObject *o, const Point3 &p) {
  if (Vertex *v = positions(o).find(p.x, p.y, p.z)) return v;
  return front_vertex(o, p);
}

// A new vertex at the front of the object's list: a search from the front
// now meets it before any older vertex at that position.
Vertex *DxfBuilder::front_vertex(QBObject *o, const Point3 &p) {
  Vertex *v = new_vertex_set(p.x, p.y, p.z);
  object_add_vertex_head(o, v);
  positions(o).put(v);
  return v;
}

// Called for groups 8 and 2. The stored polyface points last while the name stays the same,
// because the face records that use them come as later entities. After a SEQEND the next name
// drops them even if unchanged, so that number 1 in the following mesh means its own first point.
void DxfBuilder::layer(std::string_view name) {
  if (name != previous_layer_ || seqend_) {
    store_.clear();
    seqend_ = false;
  }
  previous_layer_ = std::string(name);
}

// Takes one pair with a code other than 0. Most values are just stored in v_, since their meaning
// depends on the entity and is settled in finish_entity; colour, names and LWPOLYLINE corners act
// at once.
void DxfBuilder::group(const Pair &p) {
  int c = p.code;
  if (c == 62) {
    colour_number = p.integer;
    return;
  }
  if (p.kind == ValueKind::unknown) {
    notes_.out("Unknown DXF code: %d\n", c);
    return;
  }
  if (c == 1) return;  // text strings: no text entity is built
  if (c == 2) {
    if (open_ == Entity::insert) v_.block_name = std::string(p.word);
    else if (open_ == Entity::block && block_) object_set_name(block_, std::string(p.word).c_str());
    layer(p.word);
    return;
  }
  if (c == 8) {
    layer(p.word);
    return;
  }
  if ((c >= 10 && c <= 13) || (c >= 20 && c <= 23) || (c >= 30 && c <= 33)) {
    // The last digit picks the point and the tens pick the axis: code 21 writes point[1].y.
    Point3 &q = v_.point[c % 10];
    (c < 20 ? q.x : c < 30 ? q.y : q.z) = p.real;
    if (c % 10 == 3) v_.fourth = true;
    // An LWPOLYLINE repeats groups 10 and 20 for each corner, so a corner must be added before the
    // next one overwrites point 0. Group 20 completes it, which relies on x arriving before y; z
    // is taken as 0.
    if (c == 20 && open_ == Entity::lwpolyline && lwpolyline_) {
      Point3 corner{v_.point[0].x, p.real, 0};
      surface_add_vertex(lwpolyline_, reuse_vertex(current_, corner), 0, 0);
    }
    return;
  }
  switch (c) {
    case 40: v_.radius = p.real; break;
    case 41: v_.scale.x = p.real; break;
    case 42: v_.scale.y = p.real; break;
    case 43: v_.scale.z = p.real; break;
    case 50: v_.angle = p.real; break;
    case 51: v_.end_angle = p.real; break;
    case 70: v_.flags = p.integer; break;
    case 71: case 72: case 73: case 74: v_.face[c - 71] = p.integer; break;
    case 999: notes_.err("Comment: %s\n", std::string(p.word).c_str()); break;
    default: break;
  }
}

// Builds a face from the stored points. The sign of a number, which DXF uses to mark hidden edges,
// is dropped. A fourth number equal to the first closes a triangle and is left out: 1, -2, 3, 1
// gives corners 1, 2 and 3.
void DxfBuilder::polyface_face() {
  long index[4];
  int n = 0;
  for (int k = 0; k < 3; k++)
    if (v_.face[k] != 0) index[n++] = std::labs((long)v_.face[k]);
  long fourth = std::labs((long)v_.face[3]);
  if (fourth != 0 && fourth != std::labs((long)v_.face[0])) index[n++] = fourth;
  // All numbers are checked before the surface is made, so a refused face leaves nothing to free.
  for (int k = 0; k < n; k++) {
    if (index[k] > (long)store_.size()) {
      notes_.out("polyface face names vertex %ld of %d; the face is skipped\n", index[k], (int)store_.size());
      return;
    }
  }
  if (n == 0) return;
  Surface *s = new_surface();
  for (int k = 0; k < n; k++) surface_add_vertex(s, reuse_vertex(current_, store_[(size_t)index[k] - 1]), 0, 0);
  add_surface(current_, s);
}

void DxfBuilder::face3d() {
  const Point3 *p = v_.point;
  if (!v_.fourth) {
    notes_.out("%f %f %f  %f %f %f  %f %f %f \n", p[0].x, p[0].y, p[0].z, p[1].x, p[1].y, p[1].z, p[2].x, p[2].y,
               p[2].z);
    return;
  }
  Surface *s = new_surface();
  // DXF writes a triangle as a face whose fourth corner repeats the third. It gets three corners
  // with zero texture coordinates; a real quad gets the corners of the unit square.
  if (p[2].x == p[3].x && p[2].y == p[3].y && p[2].z == p[3].z) {
    for (int k = 0; k < 3; k++) surface_add_vertex(s, reuse_vertex(current_, p[k]), 0, 0);
  } else {
    static const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 4; k++) surface_add_vertex(s, reuse_vertex(current_, p[k]), uv[k][0], uv[k][1]);
  }
  add_surface(current_, s);
}

void DxfBuilder::circle_or_arc(bool arc) {
  // Fewer than three points would not enclose an area, so the preference is raised to 3.
  int points = prefs_dxf_circle_points < 3 ? 3 : prefs_dxf_circle_points;
  QBObject *shape;
  if (arc) {
    float start = v_.angle, end = v_.end_angle;
    // Number parsing accepts "inf" and "nan", so such angles can arrive here. The clamp to a full
    // turn could not tame them; with finite angles, 30 to 800 becomes 30 to 390.
    if (!std::isfinite(start) || !std::isfinite(end)) {
      notes_.out("arc with angles %g to %g skipped\n", start, end);
      return;
    }
    // More than a full turn would only draw the circle again.
    if (std::fabs(end - start) > 360) end = start + (end > start ? 360.0f : -360.0f);
    shape = new_arc(0, v_.radius, start, end, points);
    v_.radius = v_.angle = v_.end_angle = 0;
  } else {
    shape = new_circle(0, v_.radius, v_.radius, points);
  }
  if (!shape) return;
  shape->translate(&v_.point[0]);
  // The shape stays an object of its own below the current one, so it adds nothing to that
  // object's vertex count.
  object_add_child(current_, shape);
}

void DxfBuilder::insert() {
  QBObject *block = nullptr;
  // Searched from the newest block back, so the latest definition of a name wins. An open block is
  // not in the list yet and cannot insert itself. A name that matches nothing places nothing.
  for (auto b = blocks_.rbegin(); b != blocks_.rend() && !block; ++b) {
    const char *name = qb_object_get_name(*b);
    if (name && v_.block_name == name) block = *b;
  }
  if (block) {
    QBObject *copy = object_clone(block);
    // Scale, turn and move in this order, so that the insertion point is neither scaled nor
    // turned.
    object_scale(copy, v_.scale.x, v_.scale.y, v_.scale.z);
    if (v_.angle != 0) {
      // rotate_object takes no matrix argument: the turn about z has to be set up globally just
      // before it.
      set_global_matrix_rotate(0, 0, v_.angle * kDegrees);
      rotate_object(copy);
    }
    copy->translate(&v_.point[0]);
    // The copy goes to the list meant for the world, not into current_, even when the insertion
    // stands inside a block.
    instances_.push_back(copy);
  }
  v_.scale = Point3{1, 1, 1};
  v_.angle = 0;
}

// Runs when the next group code 0 arrives, so the values in v_ are complete whatever order they
// came in. Before the first entity open_ is none and nothing happens.
void DxfBuilder::finish_entity() {
  switch (open_) {
    case Entity::line: {
      Surface *s = new_surface();
      surface_set_type(s, SURFACE_LINE);
      surface_add_vertex(s, reuse_vertex(current_, v_.point[0]), 0, 0);
      surface_add_vertex(s, reuse_vertex(current_, v_.point[1]), 0, 0);
      add_surface(current_, s);
      break;
    }
    case Entity::lwpolyline:
      if (lwpolyline_) {
        // The corners are in the surface already; the type waits until now because the flags may
        // come after them. Bit 1 closes the line.
        surface_set_type(lwpolyline_, (v_.flags & 1) ? SURFACE_CLOSED_LINE : SURFACE_LINE);
        add_surface(current_, lwpolyline_);
        // The object holds the surface from here on; clearing the pointer keeps discard from
        // freeing it a second time.
        lwpolyline_ = nullptr;
      }
      break;
    case Entity::vertex:
      // The flags of a VERTEX say what it is: 32 is a point of a 3D polyline, 192 (128 + 64) a
      // polyface point to store, 128 without 64 a polyface face. The test for both bits must
      // precede the one for 128, which 192 would pass too. With none of these bits, as in a plain
      // 2D polyline, nothing is built.
      if (v_.flags & 0x20) {
        if (!polyline3d_) {
          polyline3d_ = new_surface();
          polyline_object_ = current_;
          surface_set_type(polyline3d_, SURFACE_LINE);
          // Added while still empty, so the object holds it from the start and later vertices
          // extend it in place. Its colour is the one in force at its first vertex.
          add_surface(polyline_object_, polyline3d_);
          notes_.out("NEW POLYLINE SURFACE\n");
        }
        // Each point is put at the head, so the line runs from the last point read to the first.
        // The vertices are always new ones, even at a position already used.
        surface_add_vertex_head(polyline3d_, front_vertex(polyline_object_, v_.point[0]), 0, 0);
      } else if ((v_.flags & 0xC0) == 0xC0) {
        store_.push_back(v_.point[0]);
      } else if (v_.flags & 0x80) {
        polyface_face();
      }
      break;
    case Entity::circle:
      circle_or_arc(false);
      break;
    case Entity::arc:
      circle_or_arc(true);
      break;
    case Entity::face:
      face3d();
      break;
    case Entity::insert:
      insert();
      break;
    default:
      break;
  }
}

void DxfBuilder::start_entity(std::string_view word) {
  open_ = entity_of(word);
  // Wipes the values of the entity before, so finish_entity must have run already; nothing but the
  // colour and the layer state carries over.
  v_ = EntityValues();
  switch (open_) {
    case Entity::lwpolyline:
      lwpolyline_ = new_surface();
      break;
    case Entity::polyline:
      polyline3d_ = nullptr;  // each POLYLINE ... SEQEND run is a line of its own
      break;
    case Entity::seqend:
      // Just a mark: layer drops the stored points at the next name it is given.
      seqend_ = true;
      polyline3d_ = nullptr;
      break;
    case Entity::block:
      if (block_) blocks_.push_back(block_);  // a block left open ends here
      block_ = qb_new_object();
      current_ = block_;
      break;
    case Entity::endblk:
      // An ENDBLK without an open block is ignored. Otherwise the block becomes available to
      // insertions and new geometry goes to the main object again.
      if (block_) {
        blocks_.push_back(block_);
        block_ = nullptr;
        current_ = main_;
      }
      break;
    default:
      break;
  }
}

// Expects text that reads_to_eof has accepted. A null return leaves the cleanup to the destructor.
QBObject *DxfBuilder::run(const char *text, size_t size) {
  world_ = (QBObject *)qb_new_entity("world");
  if (!world_) return nullptr;
  display_message("Loading DXF file...");
  set_progress_bar(0);
  main_ = current_ = qb_new_object();
  PairReader in(text, size);
  size_t shown = 0;
  Pair pair;
  for (;;) {
    if (in.next(&pair) != PairReader::ok) return nullptr;  // checked before: cannot happen
    if (pair.code != 0) {
      group(pair);
      continue;
    }
    // Moves the bar at most once per tenth of the text: with 1000 bytes, at the first entity more
    // than 100 bytes past the last update.
    if (size && in.position() - shown > size / 10) {
      shown = in.position();
      set_progress_bar((int)((double)shown / (double)size * 100));
    }
    // Finish before start, since starting resets the values. The EOF pair passes through here too,
    // which is what completes the last entity of the file.
    finish_entity();
    start_entity(pair.word);
    if (open_ == Entity::eof) break;
  }
  if (qb_debug_mode()) notes_.out("finished loading dxf\n");
  return finish();
}

// Hands everything over to the world: the inserted copies first, then the main object, then the
// block definitions themselves. Objects with neither vertices nor children are deleted instead. A
// drawing with nothing to build still gives a world, an empty one, not null.
QBObject *DxfBuilder::finish() {
  if (block_) {
    blocks_.push_back(block_);
    block_ = nullptr;
  }
  current_ = nullptr;
  // Circles and arcs are children: an object holding only them is kept.
  if (main_->geom.numvert > 0 || main_->numchildren > 0) instances_.push_back(main_);
  else object_delete(main_);
  main_ = nullptr;
  if (!instances_.empty()) {
    if (qb_debug_mode()) notes_.out("Adding Instance list\n");
    clear_selection();
    display_message("Calculating normals...");
    for (size_t i = 0; i < instances_.size(); i++) {
      object_calc_normals_force(instances_[i]);
      object_add_child(world_, instances_[i]);
    }
    set_progress_bar(100);
    display_message("Done");
  }
  // The world holds these objects now; emptying the list keeps discard from deleting them again.
  instances_.clear();
  set_progress_bar(0);
  if (qb_debug_mode()) notes_.out("Adding template obs\n");
  for (QBObject *b : blocks_) {
    if (b->geom.numvert > 0 || b->numchildren > 0) {
      object_calc_normals_force(b);
      object_add_child(world_, b);
    } else {
      if (qb_debug_mode()) notes_.out("TEMPLATE OBJECT WITH NO VERTICES %s\n", qb_object_get_name(b));
      object_delete(b);
    }
  }
  blocks_.clear();
  if (qb_debug_mode()) notes_.out("finished DXF\n");
  QBObject *world = world_;
  // Letting go of the world here is what makes it the caller's; the destructor would delete it
  // otherwise.
  world_ = nullptr;
  return world;
}

// Frees whatever an unfinished read made.
void DxfBuilder::discard() {
  // An unfinished lwpolyline_ is in no object yet and needs freeing by itself. polyline3d_ and
  // current_ are left alone, as they refer into objects deleted below. After a successful finish
  // there is nothing left to free.
  if (lwpolyline_) surface_free(lwpolyline_);
  lwpolyline_ = nullptr;
  if (block_) object_delete(block_);
  if (main_) object_delete(main_);
  for (QBObject *o : blocks_) object_delete(o);
  for (QBObject *o : instances_) object_delete(o);
  if (world_) object_delete(world_);
  block_ = main_ = world_ = nullptr;
  blocks_.clear();
  instances_.clear();
}

}  // namespace

// Colours as 0xRRGGBB: number 1 gives 0xFF0000, red. A number outside 0 to 8, negative ones
// included, gives white, the entry for 7.
long dxf_colour_rgb(int number) {
  static const long table[9] = {0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF,
                                0x0000FF, 0xFF00FF, 0xFFFFFF, 0x7F7F7F};
  return number >= 0 && number <= 8 ? table[number] : table[7];
}

int dxf_current_colour(void) { return colour_number; }
void dxf_set_current_colour(int number) { colour_number = number; }

// The text must stay in memory for the whole call, since both passes read words straight from it.
// Returns null when it is refused, with the reason in the notes; otherwise the world belongs to
// the caller.
QBObject *read_dxf(const char *text, size_t size, ReadNotes &notes) {
  if (qb_debug_mode()) notes.out("opengin dxf file\n");
  if (!reads_to_eof(text, size, notes)) return nullptr;
  DxfBuilder builder(notes);
  return builder.run(text, size);
}

QBObject *qb_import_dxf(const char *file_name) {
  std::vector<unsigned char> bytes;
  // A file that cannot be read returns null with no message from here; the message below is for
  // content that was read but refused. An empty file counts as the latter, as its first pair
  // already fails.
  if (!read_whole_file(file_name, &bytes)) return nullptr;
  ReadNotes notes;
  QBObject *world = read_dxf((const char *)bytes.data(), bytes.size(), notes);
  if (!world) display_message("'%s' could not be read as a DXF file (the console says where)", file_name);
  return world;
}

QBObject *load_dxf_file(const char *file_name) { return qb_import_dxf(file_name); }
