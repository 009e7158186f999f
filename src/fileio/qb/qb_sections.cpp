// Vertex lines and surface blocks read over the cores (see the header for
// what is taken and how the pieces are joined).
#include "fileio/qb/qb_sections.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "fileio/qb/qb_read_common.h"
#include "model/geometry_store.h"
#include "model/parallel.h"
#include "quib/vertex.h"

SectionOptions &qb_section_options(void) {
  static SectionOptions options;
  return options;
}

namespace {

enum { MAX_TOKENS = 30, MIN_CORNER_BYTES = 6, SAMPLE = 64 };

// Words longer than this (with room for a NUL) are no number the reader takes.
constexpr size_t kNumberRoom = 64;

// The words of a line as the model reader's tokenizer splits a line without
// double quotes (blanks, tabs and CRs between words, a NUL ends the line):
// the first two, and the count (31 for more than the tokenizer keeps).
struct Words {
  const char *begin[2], *end[2];
  int count;
  bool is(int i, const char *word) const {
    size_t n = std::strlen(word);
    return i < count && i < 2 && (size_t)(end[i] - begin[i]) == n && std::memcmp(begin[i], word, n) == 0;
  }
  // False when word i is longer than any number.
  bool fits(int i, size_t room) const { return (size_t)(end[i] - begin[i]) + 1 <= room; }
};

bool split_words(const Line &line, Words *w) {
  w->count = 0;
  const char *p = line.begin, *e = line.end;
  for (;;) {
    while (p < e && (*p == ' ' || *p == '\t' || *p == '\r')) p++;
    if (p >= e || !*p) return true;
    if (w->count == MAX_TOKENS) {
      w->count = MAX_TOKENS + 1;
      return true;
    }
    const char *b = p;
    while (p < e && *p && *p != ' ' && *p != '\t' && *p != '\r') {
      if (*p == '"') return false;
      p++;
    }
    if (*b == '"') return false;
    if (w->count < 2) {
      w->begin[w->count] = b;
      w->end[w->count] = p;
    }
    w->count++;
  }
}

// The count after a keyword as the reader takes it (atoi-like; 0 without a
// word); false where the reader would refuse the number.
bool count_after(const Words &w, long *n) {
  *n = 0;
  if (w.count < 2) return true;
  if (!w.fits(1, kNumberRoom)) return false;
  return parse_leading_int(w.begin[1], w.end[1], n);
}

// Where one block ends and what it holds, read the way the model reader
// reads a surface block, or false at anything it would not take silently
// (then `surface` is the part built, or null, for the main thread to free:
// records are freed only there while threads share chunks).
struct Block {
  size_t next;   // where the line after the block starts
  long lines;    // lines it took
  long corners;
  Surface *surface;
};

bool take_block(const char *data, size_t size, size_t pos, int materials, const std::vector<Vertex *> &vertices,
                bool build, Block *out) {
  out->surface = nullptr;
  long lines = 0;
  long flags = -1, material = -1;
  Line line;
  for (;;) {
    if (pos >= size) return false;
    pos = line_at(data, size, pos, &line);
    lines++;
    Words w;
    if (!split_words(line, &w)) return false;
    if (w.count == 0) continue;
    if (w.is(0, "SURF")) {
      if (w.count != 2 || !w.fits(1, kNumberRoom) || !parse_c_int(w.begin[1], w.end[1], &flags)) return false;
    } else if (w.is(0, "mat")) {
      long m;
      if (!count_after(w, &m) || m < 0 || m >= materials) return false;
      material = m;
    } else if (w.is(0, "refs")) {
      long count;
      if (!count_after(w, &count) || count < 0 || count > 0xffff) return false;
      if (count > ((long)(size - pos) + 1) / MIN_CORNER_BYTES) return false;
      Surface *s = nullptr;
      listitem *tail = nullptr;
      if (build) {
        s = new_surface();
        s->index = (int)material;
        if (flags >= 0) qb_surface_set_flags(s, (int)flags);
      }
      for (long i = 0; i < count; i++) {
        if (pos >= size) {
          out->surface = s;
          return false;
        }
        pos = line_at(data, size, pos, &line);
        lines++;
        long index;
        float uv[2];
        if (parse_corner(line.begin, line.end, &index, uv) < 3 || index < 0 || index >= (long)vertices.size()) {
          out->surface = s;
          return false;
        }
        if (s) {
          tail = list_add_item_fast(&s->svlist, tail, new_svertex(vertices[(size_t)index], uv[0], uv[1]));
          s->numvert++;
        }
      }
      out->next = pos;
      out->lines = lines;
      out->corners = count;
      out->surface = s;
      return true;
    } else {
      return false;
    }
  }
}

// The first line at or after `from` and before `to` that begins with SURF.
size_t first_surf_line(const char *data, size_t size, size_t from, size_t to) {
  for (size_t p = line_start_at_or_after(data, size, from); p < to;) {
    if (size - p >= 4 && std::memcmp(data + p, "SURF", 4) == 0 &&
        (size - p == 4 || data[p + 4] == ' ' || data[p + 4] == '\t' || data[p + 4] == '\r' || data[p + 4] == '\n'))
      return p;
    const char *nl = (const char *)std::memchr(data + p, '\n', size - p);
    if (!nl) break;
    p = (size_t)(nl - data) + 1;
  }
  return (size_t)-1;
}

// What one thread read from one piece.
struct Run {
  size_t begin = 0, end = 0;     // the piece
  size_t start = (size_t)-1;     // where its first item starts (none: -1)
  size_t stop = 0;               // where the line after its last item starts
  long items = 0, lines = 0;     // read, and lines they took
  bool short_of_end = false;     // stopped at something it does not take
  listitem *head = nullptr, *tail = nullptr;
  Surface *trash = nullptr;      // a block left half made, freed after the join
  std::vector<void *> made;      // its items in order
  GeomStore *store = nullptr;
};

// Cuts [from, to) into pieces at line starts.
std::vector<Run> cut(const char *data, size_t size, size_t from, size_t to) {
  size_t pieces = (size_t)qb_worker_count() * 4;
  size_t min_bytes = std::max<size_t>(qb_section_options().min_piece_bytes, 1);
  if ((to - from) / min_bytes < pieces) pieces = std::max<size_t>((to - from) / min_bytes, 1);
  std::vector<Run> runs;
  size_t b = from;
  for (size_t k = 1; k <= pieces && b < to; k++) {
    size_t e = k == pieces ? to : line_start_at_or_after(data, size, from + (to - from) * k / pieces);
    if (e > to) e = to;
    if (e <= b) continue;
    Run r;
    r.begin = b;
    r.end = e;
    runs.push_back(r);
    b = e;
  }
  return runs;
}

// Cuts a run's list after its first `keep` items (at least one); returns
// the rest.
listitem *cut_after(Run &r, long keep) {
  listitem *n = r.head;
  for (long i = 1; i < keep; i++) n = n->next;
  listitem *rest = n->next;
  n->next = nullptr;
  r.tail = n;
  r.items = keep;
  return rest;
}

// The records of the lists the runs made that were not joined.
void free_surfaces(listitem *list) { geom_free_lists(&list, nullptr); }
void free_vertices(listitem *list) { geom_free_lists(nullptr, &list); }

// Hands the runs' stores to the object: its own store takes their chunks.
void merge_stores(GeomStore *into, std::vector<Run> &runs) {
  for (Run &r : runs) {
    geom_store_merge(into, r.store);
    geom_store_let_go(r.store);
  }
}

// Bytes per item from the first few items of the section; 0 when they are
// not all plain items (then the section is read line by line).
template <class Step>
double bytes_per_item(size_t from, long count, Step step) {
  size_t p = from;
  long n = 0;
  for (; n < count && n < SAMPLE; n++) {
    size_t next;
    if (!step(p, &next)) return 0;
    p = next;
  }
  return n ? (double)(p - from) / (double)n : 0;
}

// The common road: rounds of pieces over windows of the section's expected
// size, read by `read_piece`, joined by `join`.
// The records a window of `items` items takes, per kind.
struct Needs {
  size_t records[GEOM_KINDS];
};

template <class ReadPiece, class Skip, class NeedsOf>
long read_section(TextInput &in, QBObject *object, long count, listitem **tail, std::vector<void *> &made,
                  double per_item, bool surfaces, ReadPiece read_piece, Skip skip, NeedsOf needs_of) {
  GeomStore *into = geom_store_of_object(object, true);
  const char *data = in.data();
  const size_t size = (size_t)in.size();
  size_t pos = (size_t)in.position();
  int line = in.line();
  long taken = 0;
  std::vector<Run> all;
  bool stopped = false;
  size_t section_start = pos;
  while (taken < count && !stopped && pos < size) {
    // The window the rest is expected in: from the sample at first, then
    // from what the rounds before took.
    if (taken) per_item = (double)(pos - section_start) / (double)taken;
    size_t window = (size_t)((double)(count - taken) * per_item * (taken ? 1.02 : 1.15)) + 65536;
    size_t to = window >= size - pos ? size : line_start_at_or_after(data, size, pos + window);
    std::vector<Run> runs = cut(data, size, pos, to);
    for (Run &r : runs) {
      r.store = geom_store_new();
      geom_store_hold(r.store);
    }
    // The records come from chunks of the object's store that the threads
    // share, sized for the window (each thread's own store takes what does
    // not fit).
    Needs needs = needs_of((double)(to - pos) / per_item * 1.05 + 16);
    std::vector<std::unique_ptr<GeomShared>> shared;
    std::vector<GeomShared *> slab_sources;
    for (int k = 0; k < GEOM_KINDS; k++)
      if (needs.records[k]) {
        shared.emplace_back(new GeomShared(into, (GeomKind)k, needs.records[k]));
        slab_sources.push_back(shared.back().get());
      }
    parallel_tasks(runs.size(), [&](size_t k) {
      GeomScope scope(runs[k].store);
      GeomSlabs slabs(slab_sources.data(), (int)slab_sources.size());
      read_piece(runs[k], k == 0);
    });
    for (auto &sh : shared) sh->finish();
    for (Run &r : runs)
      if (r.trash) surface_free(r.trash);
    // Join in file order while each run starts where the one before stopped.
    size_t expected = pos;
    for (Run &r : runs) {
      if (stopped || taken == count) {
        surfaces ? free_surfaces(r.head) : free_vertices(r.head);
        r.head = nullptr;
        continue;
      }
      if (r.start == (size_t)-1) {
        if (expected >= r.end) continue;  // the run before reached over it
        stopped = true;
        continue;
      }
      if (r.start != expected) {
        stopped = true;
        surfaces ? free_surfaces(r.head) : free_vertices(r.head);
        r.head = nullptr;
        continue;
      }
      long keep = std::min(r.items, count - taken);
      if (keep < r.items) {
        listitem *extra = cut_after(r, keep);  // keep >= 1: taken < count here
        surfaces ? free_surfaces(extra) : free_vertices(extra);
        skip(r.start, keep, &r.stop, &r.lines);
      }
      if (r.head) {
        made.insert(made.end(), r.made.begin(), r.made.begin() + keep);
        if (*tail) (*tail)->next = r.head;
        else if (surfaces) object->geom.surfacelist = r.head;
        else object->geom.vertexlist = r.head;
        *tail = r.tail;
        r.head = nullptr;
      }
      taken += keep;
      line += (int)r.lines;
      expected = r.stop;
      if (r.short_of_end && taken < count) stopped = true;
    }
    if (!stopped && taken < count && expected < to) stopped = true;  // a run ended early
    pos = expected;
    for (Run &r : runs) all.push_back(r);
  }
  qb_section_options().items_in_pieces += taken;
  if (taken) {
    if (surfaces) object->geom.numsurface += (int)taken;
    else object->geom.numvert += (int)taken;
    object->flags |= OBJECT_CHANGED;
  }
  merge_stores(into, all);
  in.seek(pos, line);
  return taken;
}

bool plain_vertex(const Line &line, float p[3]) { return parse_numbers(line.begin, line.end, p, 3) == 3; }

}  // namespace

long read_vertex_lines(TextInput &in, QBObject *object, long count, listitem **tail, std::vector<Vertex *> *out) {
  if (qb_worker_count() <= 1 || count < qb_section_options().min_items) return 0;
  const char *data = in.data();
  const size_t size = (size_t)in.size();
  auto step = [&](size_t p, size_t *next) {
    if (p >= size) return false;
    Line l;
    *next = line_at(data, size, p, &l);
    float v[3];
    return plain_vertex(l, v);
  };
  double per = bytes_per_item((size_t)in.position(), count, step);
  if (per <= 0) return 0;
  auto read_piece = [&](Run &r, bool) {
    r.start = r.begin;
    size_t p = r.begin;
    while (p < r.end) {
      Line l;
      size_t next = line_at(data, size, p, &l);
      float v[3];
      if (!plain_vertex(l, v)) {
        r.short_of_end = true;
        break;
      }
      Vertex *x = new_vertex_set(v[0], v[1], v[2]);
      x->owner = object;
      r.tail = list_add_item_fast(&r.head, r.tail, x);
      r.made.push_back(x);
      r.items++;
      r.lines++;
      p = next;
    }
    r.stop = p;
  };
  auto skip = [&](size_t start, long items, size_t *stop, long *lines) {
    size_t p = start;
    Line l;
    for (long i = 0; i < items; i++) p = line_at(data, size, p, &l);
    *stop = p;
    *lines = items;
  };
  auto needs_of = [](double items) {
    Needs n{};
    n.records[GEOM_VERTEX] = n.records[GEOM_NODE] = (size_t)items;
    return n;
  };
  std::vector<void *> made;
  long taken = read_section(in, object, count, tail, made, per, false, read_piece, skip, needs_of);
  for (void *v : made) out->push_back((Vertex *)v);
  return taken;
}

long read_surface_blocks(TextInput &in, QBObject *object, long count, const std::vector<Vertex *> &vertices,
                         int materials, listitem **tail, std::vector<Surface *> *out) {
  if (qb_worker_count() <= 1 || count < qb_section_options().min_items) return 0;
  const char *data = in.data();
  const size_t size = (size_t)in.size();
  long sampled = 0, sampled_corners = 0;
  auto step = [&](size_t p, size_t *next) {
    Block b;
    if (!take_block(data, size, p, materials, vertices, false, &b)) return false;
    *next = b.next;
    sampled++;
    sampled_corners += b.corners;
    return true;
  };
  double per = bytes_per_item((size_t)in.position(), count, step);
  if (per <= 0) return 0;
  double corners_per_block = (double)sampled_corners / (double)sampled;
  auto needs_of = [corners_per_block](double blocks) {
    Needs n{};
    size_t corners = (size_t)(blocks * corners_per_block);
    n.records[GEOM_SURFACE] = (size_t)blocks;
    n.records[GEOM_CORNER] = corners;
    n.records[GEOM_NODE] = (size_t)blocks + corners;
    return n;
  };
  auto read_piece = [&](Run &r, bool first) {
    size_t p = first ? r.begin : first_surf_line(data, size, r.begin, r.end);
    if (p == (size_t)-1) return;
    r.start = p;
    while (p < r.end) {
      Block b;
      if (!take_block(data, size, p, materials, vertices, true, &b)) {
        r.trash = b.surface;
        r.short_of_end = true;
        break;
      }
      b.surface->owner = object;
      r.tail = list_add_item_fast(&r.head, r.tail, b.surface);
      r.made.push_back(b.surface);
      r.items++;
      r.lines += b.lines;
      p = b.next;
    }
    r.stop = p;
  };
  auto skip = [&](size_t start, long items, size_t *stop, long *lines) {
    size_t p = start;
    long n = 0;
    for (long i = 0; i < items; i++) {
      Block b;
      take_block(data, size, p, materials, vertices, false, &b);
      p = b.next;
      n += b.lines;
    }
    *stop = p;
    *lines = n;
  };
  std::vector<void *> made;
  long taken = read_section(in, object, count, tail, made, per, true, read_piece, skip, needs_of);
  for (void *v : made) out->push_back((Surface *)v);
  return taken;
}
