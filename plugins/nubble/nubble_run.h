// What one nubble run carries from surface to surface: its settings, its
// generator, and the lists of what it has made so far (each filled by
// prepending, so newest first). The lists hold items the run made; the
// objects in separate-objects mode own the vertices and faces they hold.
#ifndef NUBBLE_RUN_H
#define NUBBLE_RUN_H

#include "nubble_random.h"
#include "nubble_settings.h"
#include "nubble_templates.h"
#include "quib/list.h"

struct NubbleRun {
  const wynnubble_settings *settings;
  NubbleRandom random;
  listitem *objects = nullptr;   // separate-objects mode: every "bevel" and "nubble"
  listitem *surfaces = nullptr;  // every face made
  listitem *vertices = nullptr;  // every vertex made
  wynnubble_template work;       // placement's working copy, reused

  explicit NubbleRun(const wynnubble_settings *s) : settings(s) { random.seed(s->random_seed); }
  NubbleRun(const NubbleRun &) = delete;
  NubbleRun &operator=(const NubbleRun &) = delete;
  // Frees whatever the run made and still holds (nothing once the result
  // was handed to the scene, which empties the lists).
  ~NubbleRun();
  // Frees the made objects, faces and vertices; the lists become empty.
  void discard();
  // Forgets the lists without freeing what they name.
  void release();
};

#endif
