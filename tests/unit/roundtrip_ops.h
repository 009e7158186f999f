// The steps of the random undo round trip. Each roundtrip_*_ops.cpp file
// registers its own with ROUNDTRIP_OP; the walk in undo_roundtrip_test.cpp
// draws one of the registered steps at a time, each as likely as another.
// Steps are registered in the files' link order (their names' order), each
// file's in the order it lists them: a new step goes in the file of its
// subject, or a file of its own, never in a shared list.
#ifndef QUIB_TESTS_ROUNDTRIP_OPS_H
#define QUIB_TESTS_ROUNDTRIP_OPS_H

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "quib/object.h"

namespace roundtrip {

// The world's tree without the world, and every surface and vertex in it.
struct Scene {
  std::vector<QBObject *> objects;
  std::vector<Surface *> surfaces;
  std::vector<Vertex *> vertices;
};

Scene scene_items();

// A random item, or nullptr for none.
template <typename T>
T *pick(std::mt19937 &rng, const std::vector<T *> &items) {
  if (items.empty()) return nullptr;
  return items[std::uniform_int_distribution<size_t>(0, items.size() - 1)(rng)];
}

// A random coordinate on eighths in [-5, 5].
inline float coord(std::mt19937 &rng) { return (float)std::uniform_int_distribution<int>(-40, 40)(rng) / 8; }

// What a step sees of the walk.
struct Walk {
  std::mt19937 &rng;
  bool imports;                                       // the sequence imports files too
  std::function<void(const std::string &)> record;    // a step of its own was recorded: snapshot it
  std::function<void()> whole_world;                  // the step about to be returned replaced the world
  std::map<std::string, int> &tally;                  // counts a step keeps over one walk (to stay rare)
};

// Runs one step; returns its undo name, or "" when it recorded nothing.
using Op = std::string (*)(Walk &walk);

// Runs a command and gives `name` when the newest undo step it recorded has
// that name, else "". (The count of steps cannot tell: a whole-world step
// drops the older ones.)
std::string recorded(const char *name, const std::function<void()> &command);

// The same for a command whose step replaces the whole world: the walk back
// ends before it.
std::string recorded_world(Walk &walk, const char *name, const std::function<void()> &command);

// Runs a command and gives `name` when the count of undo steps changed,
// else "" (for commands whose step never replaces the whole world).
std::string counted(const char *name, const std::function<void()> &command);

// `done`, or else a fatal failure of the test naming `what`: the walk stops
// after the step.
bool must(bool done, const char *what);

// A registered step: its name (for messages) and what it runs.
struct Step {
  const char *name;
  Op op;
};

// Registers a step; the value is its place among the steps.
int add_op(Op op, const char *name);
const std::vector<Step> &steps();

}  // namespace roundtrip

#define ROUNDTRIP_OP(fn) ROUNDTRIP_OP_AS(fn, fn)
// The same step registered once more under another name is drawn twice as
// often.
#define ROUNDTRIP_OP_AS(tag, fn) [[maybe_unused]] static const int tag##_roundtrip_op = roundtrip::add_op(fn, #tag)

#endif
