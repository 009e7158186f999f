// The undo round trip over random sequences of the operations that exist:
// after each step the scene is snapshotted; undoing every step walks back
// through the same snapshots to the first, and redoing them all walks
// forward to the last. A whole-world step destroys the steps before it, so
// the walk back ends at the scene just before the newest such step (with its
// selection cleared, as its undo does).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "model/feedback.h"
#include "model/geometry_store.h"
#include "quib/clipboard.h"
#include "quib/normals.h"
#include "quib/prefs.h"
#include "quib/subdivision.h"
#include "random_seeds.h"
#include "roundtrip_ops.h"
#include "selection_fixtures.h"
#include "shapes/font_model_text.h"

namespace roundtrip {

Scene scene_items() {
  Scene s;
  QBObject *world = qb_get_world();
  walk_tree(world, [&](QBObject *o) {
    if (o != world) s.objects.push_back(o);
    for (listitem *l = o->geom.surfacelist; l; l = l->next) s.surfaces.push_back((Surface *)l->data);
    for (listitem *l = o->geom.vertexlist; l; l = l->next) s.vertices.push_back((Vertex *)l->data);
  });
  return s;
}

static std::vector<Step> &registry() {
  static std::vector<Step> all;
  return all;
}

int add_op(Op op, const char *name) {
  registry().push_back({name, op});
  return (int)registry().size() - 1;
}

const std::vector<Step> &steps() { return registry(); }

std::string counted(const char *name, const std::function<void()> &command) {
  const int before = undo_count;
  command();
  return undo_count == before ? "" : name;
}

bool must(bool done, const char *what) {
  [&] { ASSERT_TRUE(done) << what; }();
  return done;
}

namespace {
std::string newest_label;
}

std::string recorded(const char *name, const std::function<void()> &command) {
  void (*saved)(const char *, const char *) = model_feedback.undo_labels;
  newest_label.clear();
  model_feedback.undo_labels = [](const char *undo, const char *) { newest_label = undo ? undo : ""; };
  command();
  model_feedback.undo_labels = saved;
  return newest_label == name ? name : "";
}

std::string recorded_world(Walk &walk, const char *name, const std::function<void()> &command) {
  std::string r = recorded(name, command);
  if (!r.empty()) walk.whole_world();
  return r;
}

}  // namespace roundtrip

namespace {

using roundtrip::pick;
using roundtrip::Scene;
using roundtrip::scene_items;

// Undo gives back the whole scene: every object with its settings, each
// surface's corners as a cycle of positions and texture coordinates with
// its material and flags, the selection; the items of a list in any order.
// Rotations and scales by factors that are not powers of two undo by the
// inverse transform, exact only up to float rounding (an object placed at
// 0 may come back at 6e-8): positions compare within this share of the
// scene's size, the largest the walk reached (a step undone later, at a
// larger scene, leaves rounding of that size behind).
const float kShareOfSize = 1e-5f;

std::string scene_change(const SceneSnapshot &now, const SceneSnapshot &then, float size = 0) {
  return scene_difference_in_scene(now, then, kShareOfSize, size);
}

// Every object's lists hold what it counts, each item once, owned by it and
// live; each corner's vertex is one of its surface's object's own; positions
// are finite. The first fault found, or "".
std::string unsound_object() {
  std::string fault;
  walk_tree(qb_get_world(), [&](QBObject *o) {
    if (!fault.empty()) return;
    auto say = [&](const char *what) { fault = std::string(what) + " in object " + (o->name ? o->name : "(no name)"); };
    std::set<Vertex *> own;
    int vertices = 0, surfaces = 0;
    for (listitem *l = o->geom.vertexlist; l; l = l->next, vertices++) {
      Vertex *v = (Vertex *)l->data;
      if (!qb_vertex_is_live(v)) return say("a freed vertex");
      if (!own.insert(v).second) return say("a vertex listed twice");
      if (v->owner != o) return say("a vertex owned by another object");
      if (!std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->z)) return say("a vertex off the numbers");
    }
    if (vertices != o->geom.numvert) return say("a vertex count unlike the list's");
    std::set<Surface *> listed;
    for (listitem *l = o->geom.surfacelist; l; l = l->next, surfaces++) {
      Surface *f = (Surface *)l->data;
      if (!qb_surface_is_live(f)) return say("a freed surface");
      if (!listed.insert(f).second) return say("a surface listed twice");
      if (f->owner != o) return say("a surface owned by another object");
      int corners = 0;
      for (listitem *c = f->svlist; c; c = c->next, corners++)
        if (!own.count(((SVertex *)c->data)->vertex)) return say("a corner at a vertex not of its object");
      if (corners != f->numvert) return say("a corner count unlike the list's");
    }
    if (surfaces != o->geom.numsurface) return say("a surface count unlike the list's");
  });
  return fault;
}

class RoundTrip {
 public:
  std::mt19937 rng;
  std::vector<SceneSnapshot> history;  // history[i]: the scene after i steps
  size_t base = 0;                     // steps before this one are gone
  bool base_is_whole_world = false;
  const char *last_step = "none";  // the name of the step drawn last
  std::vector<std::string> names;
  std::map<std::string, int> tally;  // what steps count over the walk

  // With imports, files are imported too.
  bool imports;

  explicit RoundTrip(unsigned seed, bool with_imports = false) : rng(seed), imports(with_imports) {
    history.push_back(take_scene_snapshot());
  }

  // One line per step, undo and redo (with QUIB_ROUNDTRIP_TRACE on the
  // console too): the step, the scene's digest and its lists' order (a step
  // that orders items by their addresses changes what the next steps draw),
  // so that two runs of a seed compare line by line.
  std::vector<std::string> *log = nullptr;

  static bool tracing() {
    static const bool trace = std::getenv("QUIB_ROUNDTRIP_TRACE") != nullptr;
    return trace;
  }

  void note(const char *what, size_t n, const std::string &name, double ms = 0) {
    if (!log && !tracing()) return;
    Scene s = scene_items();
    unsigned long long order = 1469598103934665603ull;
    auto mix = [&](float f) {
      unsigned u;
      std::memcpy(&u, &f, sizeof u);
      order = (order ^ u) * 1099511628211ull;
    };
    for (Vertex *v : s.vertices) mix(v->x), mix(v->y), mix(v->z);
    for (Surface *f : s.surfaces)
      for (listitem *c = f->svlist; c; c = c->next) {
        Vertex *v = static_cast<SVertex *>(c->data)->vertex;
        mix(v->x), mix(v->y), mix(v->z);
      }
    char line[256];
    std::snprintf(line, sizeof line, "%s %zu %s, %zu objects %zu surfaces, digest %016llx order %016llx", what, n,
                  name.c_str(), s.objects.size(), s.surfaces.size(), scene_digest(take_scene_snapshot()), order);
    if (log) log->push_back(line);
    if (tracing()) std::fprintf(stderr, "%s (%.1f ms)\n", line, ms);
  }

  void step() {
    auto t0 = std::chrono::steady_clock::now();
    size_t before = names.size();
    step_once();
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    note("step", names.size(), names.size() > before ? names.back() : "-", ms);
  }

  void step_once() {
    // Whatever the last step did without recording a step of its own left
    // the scene as the last snapshot shows it.
    ASSERT_EQ(scene_change(take_scene_snapshot(), history.back()), "")
        << "step " << last_step << " changed the scene without an undo step";
    const std::vector<roundtrip::Step> &steps = roundtrip::steps();
    const roundtrip::Step &step = steps[std::uniform_int_distribution<int>(0, (int)steps.size() - 1)(rng)];
    last_step = step.name;
    roundtrip::Walk walk{rng, imports,
                         [&](const std::string &own) {
                           names.push_back(own);
                           history.push_back(take_scene_snapshot());
                         },
                         [&] {
                           base = history.size() - 1;
                           base_is_whole_world = true;
                         },
                         tally};
    const std::string name = step.op(walk);
    if (testing::Test::HasFatalFailure() || name.empty()) return;
    // The views build the copies they show and every step refreshes what it
    // touched: both are done here for one object now and then.
    if (std::uniform_int_distribution<int>(0, 2)(rng) == 0) {
      std::vector<QBObject *> meshes;
      for (QBObject *o : scene_items().objects)
        if (o->geom.numsurface > 0) meshes.push_back(o);
      if (QBObject *o = pick(rng, meshes)) {
        qb_object_get_subdivision(o);
        qb_object_refresh(o);
      }
    }
    ASSERT_EQ(selection_count_mismatch(), "") << name;
    ASSERT_EQ(unsound_object(), "") << "step " << name;
    // The selection's box is where the selected items are: working it out
    // again changes nothing.
    SceneSnapshot after = take_scene_snapshot();
    find_bounding_box();
    ASSERT_EQ(scene_change(take_scene_snapshot(), after), "") << "step " << name << " left the selection's box behind";
    names.push_back(name);
    history.push_back(std::move(after));
  }

  void check_round_trip() {
    float size = 0;
    for (size_t i = base; i < history.size(); i++) size = std::max(size, scene_size(history[i]));
    size_t steps = history.size() - 1 - base;
    ASSERT_EQ((size_t)undo_count, steps);
    for (size_t i = history.size() - 1; i > base; i--) {
      UNDO();
      note("undo", i, names[i - 1]);
      ASSERT_EQ(selection_count_mismatch(), "") << "undo of " << names[i - 1];
      ASSERT_EQ(unsound_object(), "") << "undo of " << names[i - 1];
      SceneSnapshot now = take_scene_snapshot();
      if (i - 1 == base && base_is_whole_world) {
        EXPECT_TRUE(nothing_is_selected());
        ASSERT_EQ(scene_change(without_selection(now), without_selection(history[i - 1]), size), "")
            << "undo of step " << i << " " << names[i - 1];
      } else {
        ASSERT_EQ(scene_change(now, history[i - 1], size), "") << "undo of step " << i << " " << names[i - 1];
      }
    }
    EXPECT_EQ(undo_count, 0);
    for (size_t i = base + 1; i < history.size(); i++) {
      REDO();
      note("redo", i, names[i - 1]);
      ASSERT_EQ(selection_count_mismatch(), "") << "redo of " << names[i - 1];
      ASSERT_EQ(unsound_object(), "") << "redo of " << names[i - 1];
      ASSERT_EQ(scene_change(take_scene_snapshot(), history[i], size), "") << "redo of step " << i << " " << names[i - 1];
    }
    EXPECT_EQ(redo_count, 0);
  }
};

// The clipboard holds copies from the sequences: they go with the scene.
struct ClearClipboard {
  ~ClearClipboard() { clipboard_clear(); }
};

// Operations that find nothing to do say so in message boxes: not here.
struct QuietDialogs {
  void (*dialog)(const char *) = model_feedback.dialog;
  QuietDialogs() { model_feedback.dialog = [](const char *) {}; }
  ~QuietDialogs() { model_feedback.dialog = dialog; }
};

// Subdivided meshes stay small in the sequences: two levels, at most 64
// surfaces, so a cube reaches level 1 and is refused level 2 (the refusals'
// message boxes are not shown).
struct SubdivLimits {
  int max_level = prefs_subdiv_max_level, max_polys = prefs_subdivision_max_polys;
  void (*dialog)(const char *) = model_feedback.dialog;
  SubdivLimits() {
    prefs_subdiv_max_level = 2;
    prefs_subdivision_max_polys = 64;
    model_feedback.dialog = [](const char *) {};
  }
  ~SubdivLimits() {
    prefs_subdiv_max_level = max_level;
    prefs_subdivision_max_polys = max_polys;
    model_feedback.dialog = dialog;
  }
};

}  // namespace

// The seeds of the random walks: those listed in QUIB_ROUNDTRIP_SEEDS (for
// hunting a failure found with another seed), else QUIB_ROUNDTRIP_WALKS of
// them from QUIB_SEED_FROM or 1 (a thousand for the long run outside CI),
// else 1 to 4.
std::vector<unsigned> roundtrip_seeds() {
  std::vector<unsigned> seeds;
  if (const char *list = std::getenv("QUIB_ROUNDTRIP_SEEDS")) {
    std::istringstream in(list);
    for (unsigned seed; in >> seed;) seeds.push_back(seed);
  }
  if (seeds.empty())
    if (const char *walks = std::getenv("QUIB_ROUNDTRIP_WALKS"))
      for (unsigned seed = first_seed(), n = (unsigned)std::strtoul(walks, nullptr, 10); seed < first_seed() + n; seed++)
        seeds.push_back(seed);
  if (seeds.empty()) seeds = {1u, 2u, 3u, 4u};
  return seeds;
}

// Text from a font model reads the file the preference names: a walk
// writes its own font model and names it there; the test gives the
// preference back and removes the file.
struct FontModelPath {
  char *saved = prefs_fontpath;
  FontModelPath() { prefs_fontpath = nullptr; }
  ~FontModelPath() {
    font_model_cache_clear();
    if (prefs_fontpath) std::remove(prefs_fontpath);
    qb_pref_free_string(prefs_fontpath);
    prefs_fontpath = saved;
  }
};

// The walks change the select mode; the test gives back the one it found
// (tests run after it in one process expect the mode they started with).
struct SelectModeBack {
  int mode = qb_get_select_mode();
  ~SelectModeBack() {
    if (qb_get_world()) clear_selection();
    selection_set_mode_raw(mode);
  }
};

// Each seed's walk starts from the same scene, whatever walked before it,
// so that a seed walks alike alone and among others.
void start_walk(SelectionTest &test) {
  clear_all_undos();
  clear_all_redos();
  clipboard_clear();
  selection_set_mode_raw(SELECT_MODE_GROUP);
  clear_selection();
  QBObject *world = qb_get_world();
  for (listitem *k; (k = world->children);) object_delete((QBObject *)k->data);
  // Textures and palette entries only the deleted objects used: what the
  // tables hold would otherwise depend on what ran before (other seeds,
  // other tests).
  texture_table_clear();
  palette_truncate(start_palette_count());
  // The font model is read again from the walk's own file (a model kept
  // from an earlier test or walk may have been read in another state).
  font_model_cache_clear();
  test.build_scene();
}

// The steps of a walk: QUIB_ROUNDTRIP_STEPS, else 300.
int roundtrip_steps() {
  const char *steps = std::getenv("QUIB_ROUNDTRIP_STEPS");
  const int n = steps ? std::atoi(steps) : 0;
  return n > 0 ? n : 300;
}

TEST_F(SelectionTest, RandomSequencesUndoToTheFirstSceneAndRedoToTheLast) {
  QuietDialogs quiet;
  ClearClipboard clipboard;
  FontModelPath font;
  SelectModeBack mode;
  SubdivLimits limits;
  for (unsigned seed : roundtrip_seeds()) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    start_walk(*this);
    RoundTrip trip(seed);
    for (int i = 0; i < roundtrip_steps() && !HasFatalFailure(); i++) trip.step();
    if (HasFatalFailure()) return;
    trip.check_round_trip();
    if (HasFatalFailure()) return;
    // Once more after the walk: undo and redo still agree.
    trip.check_round_trip();
    if (HasFatalFailure()) return;
  }
}

TEST_F(SelectionTest, RandomSequencesWithImportsUndoAndRedo) {
  QuietDialogs quiet;
  ClearClipboard clipboard;
  FontModelPath font;
  SelectModeBack mode;
  SubdivLimits limits;
  for (unsigned seed : roundtrip_seeds()) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    start_walk(*this);
    RoundTrip trip(seed, true);
    for (int i = 0; i < roundtrip_steps() && !HasFatalFailure(); i++) trip.step();
    if (HasFatalFailure()) return;
    trip.check_round_trip();
    if (HasFatalFailure()) return;
    // Once more after the walk: undo and redo still agree.
    trip.check_round_trip();
    if (HasFatalFailure()) return;
  }
}

// A command's result depends on its input only, never on where its items
// happen to lie in memory (tables keyed by addresses hand their items out in
// an order of their own): the same seed walks through the same scenes, list
// orders included, with the heap laid out differently.
TEST_F(SelectionTest, RandomSequencesWalkAlikeWhereverTheItemsLie) {
  QuietDialogs quiet;
  ClearClipboard clipboard;
  FontModelPath font;
  SelectModeBack mode;
  SubdivLimits limits;
  std::vector<unsigned> seeds = {1u, 2u, 35u};
  if (std::getenv("QUIB_ROUNDTRIP_SEEDS") || std::getenv("QUIB_ROUNDTRIP_WALKS")) seeds = roundtrip_seeds();
  for (unsigned seed : seeds) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::vector<std::string> logs[2];
    // Items of every size kept alive across the second walk: its items
    // come from other places in the heap.
    std::vector<std::vector<char>> spacers;
    // As the second walk starts, records of every kind are taken from the
    // shared store (emptying its list of freed records) and every other one
    // is given back in a shuffled order: the items the walk makes reuse
    // them, so their addresses come out in an order unlike the first walk's,
    // which mostly rises. The rest stay taken until both walks are done.
    struct Kind {
      void *(*take)();
      void (*give)(void *);
    };
    const Kind kinds[] = {
        {[]() -> void * { return new_vertex(); }, [](void *r) { vertex_free(static_cast<Vertex *>(r)); }},
        {[]() -> void * { return new_surface(); }, [](void *r) { surface_free(static_cast<Surface *>(r)); }},
        {[] { return geom_alloc(GEOM_CORNER); }, [](void *r) { geom_free(r); }},
        {[] { return geom_alloc(GEOM_NODE); }, [](void *r) { geom_free(r); }},
    };
    std::vector<std::vector<void *>> taken(std::size(kinds));
    for (int run = 0; run < 2; run++) {
      start_walk(*this);
      if (run == 1) {
        std::mt19937 shuffle(seed);
        for (size_t k = 0; k < std::size(kinds); k++) {
          std::vector<void *> back;
          for (int i = 0; i < 65536; i++) (i % 2 ? taken[k] : back).push_back(kinds[k].take());
          std::shuffle(back.begin(), back.end(), shuffle);
          for (void *r : back) kinds[k].give(r);
        }
      }
      RoundTrip trip(seed);
      trip.log = &logs[run];
      for (int i = 0; i < 150 && !HasFatalFailure(); i++) {
        trip.step();
        if (run == 1) spacers.emplace_back((size_t)(16 + 48 * (i % 7)));
      }
      if (HasFatalFailure()) break;
      trip.check_round_trip();
      if (HasFatalFailure()) break;
    }
    for (size_t k = 0; k < std::size(kinds); k++)
      for (void *r : taken[k]) kinds[k].give(r);
    if (HasFatalFailure()) return;
    ASSERT_EQ(logs[0].size(), logs[1].size());
    for (size_t i = 0; i < logs[0].size(); i++) ASSERT_EQ(logs[0][i], logs[1][i]) << "line " << i;
  }
}
