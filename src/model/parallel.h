// Bulk passes over many records split across the machine's cores (loading
// a model file, recomputing all normals). The work given to the threads must
// touch only what the caller partitioned for each piece: never Tcl, the
// views, the palette or the undo stacks. A pass started from inside a piece
// runs on the calling thread.
#ifndef QUIB_MODEL_PARALLEL_H
#define QUIB_MODEL_PARALLEL_H

#include <cstddef>
#include <functional>

// Threads the passes use: the environment variable QUIB_THREADS when set,
// else the number of cores; at least 1 (1 runs everything on the caller).
int qb_worker_count(void);
// Sets it (tests and benchmarks compare 1 with many); 0 restores the default.
void qb_set_worker_count(int count);

// Runs task(0) .. task(count - 1), spread over the threads, the caller's
// included; returns when all have run. An exception in a task is thrown
// again here (the first one).
void parallel_tasks(size_t count, const std::function<void(size_t)> &task);

// Runs body(begin, end) over [0, n) in about equal ranges of at least
// `grain` items each.
void parallel_for(size_t n, size_t grain, const std::function<void(size_t, size_t)> &body);

#endif
