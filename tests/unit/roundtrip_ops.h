// Operations of the random undo round trip that live in files of their own.
// Each file registers its steps with ROUNDTRIP_OP; the walk in
// undo_roundtrip_test.cpp draws them among its own.
#ifndef QUIB_TESTS_ROUNDTRIP_OPS_H
#define QUIB_TESTS_ROUNDTRIP_OPS_H

#include <functional>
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

// Registers an operation; the value is its index.
int add_op(Op op);
const std::vector<Op> &ops();

}  // namespace roundtrip

#define ROUNDTRIP_OP(fn) [[maybe_unused]] static const int fn##_roundtrip_op = roundtrip::add_op(fn)

#endif
