// The engine's two passes and its result. Stages: bevel pass over the
// whole selected surfaces (skipping those of the wrong corner count or too
// thin), nubble pass over the faces collected by the first, then the new
// geometry goes to the scene in one piece. Until that last stage nothing in
// the scene has changed, so a cancelled run, or one whose settings carried
// coordinates beyond the float range, frees what it made and leaves the
// scene as it was.
#include "nubble_engine.h"

#include <cmath>
#include <vector>

#include "nubble_feedback.h"
#include "nubble_geometry.h"
#include "nubble_placement.h"
#include "quib/hierarchy.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/texture.h"
#include "quib/undo_steps.h"
#include "quib/vertex.h"

namespace {

// The progress bar moves when its percentage changes; Escape is polled then.
struct Progress {
  int last = -1;
  bool cancelled = false;
  // Reports a percentage once and polls Escape only at that moment. A repeated percentage returns
  // false even after a cancel, so a caller that needs the standing answer reads cancelled, which
  // stays set.
  bool at(int percent) {
    if (percent == last) return false;
    last = percent;
    nubble_feedback.progress(percent);
    if (nubble_feedback.escape()) cancelled = true;
    return cancelled;
  }
};

double between(float low, float high, double r) { return low + (high - low) * r; }

Point3 corner_point(const Surface *s, int i) {
  listitem *c = s->svlist;
  while (i-- > 0) c = c->next;
  const Vertex *v = ((const SVertex *)c->data)->vertex;
  return {v->x, v->y, v->z};
}

// A surface with a corner closer than the minimum width to a side it does
// not touch (for a quad, either of the two far sides).
bool is_thin(const Point3 *p, int n, float width) {
  // A triangle's corner is measured against its one opposite side; a quad's corner touches two
  // sides, which leaves the two tested here. The comparison is strict, so a minimum width of 0
  // rejects nothing, not even a surface of no area.
  for (int i = 0; i < n; i++) {
    if (n == 3) {
      if (nubble_point_segment_distance(p[i], p[(i + 1) % 3], p[(i + 2) % 3]) < width) return true;
    } else {
      if (nubble_point_segment_distance(p[i], p[(i + 1) % 4], p[(i + 2) % 4]) < width) return true;
      if (nubble_point_segment_distance(p[i], p[(i + 2) % 4], p[(i + 3) % 4]) < width) return true;
    }
  }
  return false;
}

Point3 midpoint(const Point3 &a, const Point3 &b) {
  return {a.x - (a.x - b.x) * 0.5f, a.y - (a.y - b.y) * 0.5f, a.z - (a.z - b.z) * 0.5f};
}

void plate(NubbleRun *run, Surface *source, const std::vector<Point3> &panel, listitem **nubble_faces) {
  float xs[4], ys[4], zs[4];
  const int n = (int)panel.size();
  for (int i = 0; i < n; i++) {
    xs[i] = panel[i].x;
    ys[i] = panel[i].y;
    zs[i] = panel[i].z;
  }
  // Only the plate's top face is collected for nubbles, not its sides. Adding at the head means
  // the nubble pass meets the last plate first, which fixes the order of its random draws.
  list_add_item_head(nubble_faces, wynnubble_bevel_surface(run, source, n, xs, ys, zs));
}

// A surface chosen for bevelling: one plate, or a quad cut into panels.
void bevel_decision(NubbleRun *run, Surface *source, const Point3 *corners, int n, listitem **nubble_faces) {
  const double division = run->random.fraction();
  // A triangle is never divided, and neither is a quad when the draw reaches the frequency: 0.3
  // divides at a draw of 0.2 and keeps one plate at 0.3.
  if (n != 4 || !(run->settings->divided_bevel_frequency > division)) {
    plate(run, source, std::vector<Point3>(corners, corners + n), nubble_faces);
    return;
  }
  // One draw picks two, three or four panels, with a third of the range each. shift then turns the
  // corner numbering to vary the cut: two halves have two distinct layouts, three panels have
  // four, and four panels come out the same from whichever corner, so that case takes no further
  // draw.
  const double kind = run->random.fraction();
  int shift = 0;
  if (kind < 0.333333333333) {
    if (run->random.fraction() < 0.5) shift = 1;
  } else if (kind < 0.666666666666) {
    const double r = run->random.fraction();
    shift = r < 0.25 ? 1 : r < 0.5 ? 2 : r < 0.75 ? 3 : 0;
  }
  Point3 p[4];
  for (int i = 0; i < 4; i++) p[i] = corners[(i + shift) % 4];
  const Point3 m01 = midpoint(p[0], p[1]), m12 = midpoint(p[1], p[2]), m23 = midpoint(p[2], p[3]),
               m03 = midpoint(p[0], p[3]), m13 = midpoint(p[1], p[3]), m02 = midpoint(p[0], p[2]);
  // The mean of the two diagonals' midpoints, which equals the mean of the four corners: for
  // (0,0), (4,0), (4,2), (0,2) both midpoints are (2,1), and so is c.
  const Point3 c = {(m13.x + m02.x) * 0.5f, (m13.y + m02.y) * 0.5f, (m13.z + m02.z) * 0.5f};
  std::vector<std::vector<Point3>> panels;
  if (kind < 0.333333333333)
    panels = {{p[0], p[1], m12, m03}, {m03, m12, p[2], p[3]}};
  else if (kind < 0.666666666666)
    panels = {{p[0], p[1], m12, m03}, {p[2], m23, c, m12}, {p[3], m03, c, m23}};
  else
    panels = {{p[0], m01, c, m03}, {p[1], m12, c, m01}, {p[2], m23, c, m12}, {p[3], m03, c, m23}};
  for (const std::vector<Point3> &panel : panels) plate(run, source, panel, nubble_faces);
}

// The templates of a nubble pass: built-in shapes at 0 .. 3 when they are
// used, then one per custom object that has vertices and faces.
int build_templates(const wynnubble_settings &s, std::vector<wynnubble_template> &templates) {
  listitem *custom = nullptr;
  int n = 0;
  if (s.use_custom_shapes) {
    wynnubble_find_custom(&custom, qb_get_world());
    n = list_count(custom);
  }
  // The built-in shapes also step in when no custom object was found, whatever their own setting
  // says.
  const bool builtin = n == 0 || s.use_builtin_shapes;
  if (builtin) n += WYNNUBBLE_BUILTIN_SHAPES;
  // Sized for every candidate, while n ends as the number kept. With four built-ins and two custom
  // objects, the first of them empty, there are six slots; the second object reuses slot 4 and n
  // comes back as 5, so an index below n never reaches the unused slot.
  templates = std::vector<wynnubble_template>(n);
  int next = 0;
  if (builtin)
    for (; next < WYNNUBBLE_BUILTIN_SHAPES; next++) wynnubble_make_template(&templates[next], next);
  for (listitem *l = custom; l; l = l->next) {
    wynnubble_template &t = templates[next];
    wynnubble_template_from_object(&t, (QBObject *)l->data);
    if (t.vertex_count == 0 || t.face_count == 0) {
      wynnubble_template_clear(&t);
      n--;
    } else {
      next++;
    }
  }
  list_free(&custom);
  return n;
}

bool all_finite(listitem *vertices) {
  for (listitem *l = vertices; l; l = l->next) {
    const Vertex *v = (const Vertex *)l->data;
    if (!std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->z)) return false;
  }
  return true;
}

// Hands the run's geometry to the scene; returns the result list (top
// first) or null when the undo stack refused the step.
listitem *add_result(NubbleRun &run, bool undoable) {
  QBObject *world = qb_get_world();
  listitem *result = nullptr;
  if (run.settings->separate_objects) {
    QBObject *group = qb_new_group();
    qb_object_set_name(group, "nubbles");
    for (listitem *l = run.objects; l; l = l->next) {
      QBObject *o = (QBObject *)l->data;
      object_reparent(o, group);
      object_calc_normals_force(o);
    }
    if (undoable) {
      if (!add_undoable_world_add_object("nubble", group)) {
        object_delete(group);  // with the objects now under it
        // The objects are already gone with the group, so the run lets go of its lists instead of
        // discarding them, which would free the geometry a second time.
        run.release();
        return nullptr;
      }
    } else {
      object_add_child(world, group);
    }
    // Copied before release(), because the run gives up its own lists there.
    result = list_clone(run.objects);
    list_add_item_head(&result, group);
    run.release();
    return result;
  }
  QBObject *object = qb_new_object();
  qb_object_set_name(object, "nubble");
  object_add_vertices(object, run.vertices);
  object_add_surfaces(object, run.surfaces);
  object_calc_normals_force(object);
  run.release();
  list_add_item(&result, object);
  if (undoable) {
    if (!add_undoable_world_add_objectlist("nubble", result)) {
      object_delete(object);
      list_free(&result);
      return nullptr;
    }
  } else {
    object_add_children(world, result);
  }
  return result;
}

}  // namespace

Surface *wynnubble_bevel_surface(NubbleRun *run, Surface *source, int n, const float *xs, const float *ys,
                                 const float *zs) {
  const wynnubble_settings &s = *run->settings;
  const int m = source->numvert;
  const Point3 normal = source->normal;
  // Height grows with the area. A quad of area 2 with 0.1 drawn rises 2 / 4 * 0.1 * 4 = 0.2; a
  // triangle of area 3 rises 3 / 3 * 0.1 * 4 = 0.4. The height is drawn before the indent, and
  // swapping them would change the result for a given seed.
  float h = (float)(nubble_polygon_area(n, xs, ys, zs) / m *
                    between(s.bevel_min_height, s.bevel_max_height, run->random.fraction()) * 4);
  // Written as a negated test so that a NaN height also falls back to the smallest one, along with
  // zero and negative heights.
  if (!(h >= 0.0001f)) h = 0.0001f;
  // The share of the way each corner moves toward the centroid: with 0.25, a corner at x = 4 and a
  // centroid at x = 2 give 4 - 2 * 0.25 = 3.5.
  float d = (float)between(s.bevel_min_indent, s.bevel_max_indent, run->random.fraction());
  if (d < 0) d = 0;
  if (d > 100) d = 100;
  double c[3];
  nubble_polygon_centroid(n, xs, ys, zs, c);

  QBObject *object = nullptr;
  if (s.separate_objects) {
    object = qb_new_object();
    qb_object_set_name(object, "bevel");
    list_add_item_head(&run->objects, object);
  }
  std::vector<Vertex *> base(n), top(n);
  // Every vertex goes into the run's list, which is what the finiteness check and the joined
  // result read; a separate object gets it in addition.
  auto add_vertex = [&](float x, float y, float z) {
    Vertex *v = new_vertex_set(x, y, z);
    list_add_item_head(&run->vertices, v);
    if (object) object_add_vertex_head(object, v);
    return v;
  };
  Point3 b[4];
  for (int i = 0; i < n; i++) {
    b[i] = {(float)(xs[i] - (xs[i] - c[0]) * d), (float)(ys[i] - (ys[i] - c[1]) * d),
            (float)(zs[i] - (zs[i] - c[2]) * d)};
    base[i] = add_vertex(b[i].x, b[i].y, b[i].z);
  }
  for (int i = 0; i < n; i++)
    top[i] = add_vertex(b[i].x + h * normal.x, b[i].y + h * normal.y, b[i].z + h * normal.z);

  auto add_face = [&](Surface *face) {
    surface_copy_properties(source, face);
    list_add_item_head(&run->surfaces, face);
    if (object) object_add_surface_head(object, face);
  };
  for (int i = 0; i < m; i++) {
    const int a = i % n, e = (i + 1) % n;
    Surface *side = new_surface();
    surface_add_vertex(side, base[a], 0, 1);
    surface_add_vertex(side, base[e], 1, 1);
    surface_add_vertex(side, top[e], 1, 0);
    surface_add_vertex(side, top[a], 0, 0);
    add_face(side);
  }
  Surface *cap = new_surface();
  listitem *corner = source->svlist;
  for (int i = 0; i < n; i++) {
    // Corner i of the cap takes the texture coordinates of corner i of the source, so each panel
    // of a divided quad shows the source's whole texture range; a corner the source lacks gets 0,
    // 0.
    const SVertex *sc = corner ? (const SVertex *)corner->data : nullptr;
    surface_add_vertex(cap, top[i], sc ? sc->u : 0, sc ? sc->v : 0);
    if (corner) corner = corner->next;
  }
  add_face(cap);
  if (object) {
    QBObject *owner = object_of_surface(source);
    if (owner && qb_object_has_texture(owner)) object_texture_set(object, qb_object_get_texture_index(owner));
  }
  return cap;
}

listitem *wynnubble_apply(const wynnubble_settings *settings, bool undoable, size_t *draws) {
  const wynnubble_settings &s = *settings;
  if (!s.bevel_on && !s.nubbling_on) {
    nubble_dialog("nubble : neither beveling or nubbling was selected; nothing to do");
    return nullptr;
  }
  listitem *whole = qb_selection_get_whole_surfaces_all();
  if (!whole) {
    nubble_dialog("nubble : no whole surfaces were selected.");
    return nullptr;
  }
  NubbleRun run(settings);
  Progress progress;
  progress.at(0);
  const int count = list_count(whole);
  nubble_status(s.bevel_on ? "Beveling %d surfaces" : "Evaluating %d surfaces", count);

  int wrong_sided = 0, thin = 0;
  listitem *nubble_faces = nullptr;
  const int share = s.nubbling_on ? 50 : 100;
  int i = 0;
  for (listitem *l = whole; l && !progress.cancelled; l = l->next, i++) {
    if (progress.at((int)((double)i / count * share))) break;
    Surface *f = (Surface *)l->data;
    const int n = f->numvert;
    if (n != 3 && n != 4) {
      wrong_sided++;
      continue;
    }
    Point3 p[4];
    for (int k = 0; k < n; k++) p[k] = corner_point(f, k);
    if (is_thin(p, n, s.minimum_width)) {
      thin++;
      continue;
    }
    // Plates rise along the surface's normal: bring it up to date.
    if (f->flags & SURFACE_NORMAL_DIRTY) surface_calc_normal(f);
    // The draw is taken only when random bevelling is on. A surface that misses the bevel falls
    // through to the end of the loop and is offered to the nubble pass as it is.
    if (s.bevel_on && !(s.random_bevel && run.random.fraction() > s.bevel_frequency)) {
      bevel_decision(&run, f, p, n, &nubble_faces);
      continue;
    }
    list_add_item_head(&nubble_faces, f);
  }

  if (s.nubbling_on && !progress.cancelled) {
    const int faces = list_count(nubble_faces);
    nubble_status("Nubbling %d surfaces", faces);
    std::vector<wynnubble_template> templates;
    const int n = build_templates(s, templates);
    int k = 0;
    for (listitem *l = nubble_faces; l; l = l->next, k++) {
      if (progress.at((int)((double)k / faces * 50) + 50)) break;
      if (s.random_nubbling && run.random.fraction() > s.nubble_frequency) continue;
      // Both ends are included. The first draw stands when it reaches the maximum; otherwise a
      // second draw decides, so the maximum comes up more often: for 2 to 4 and even draws, 1/3 +
      // 2/3 * 1/3 = 5/9 of the time. Equal limits take a single draw.
      const int span = s.max_nubbles - s.min_nubbles + 1;
      int count_here = s.min_nubbles + (int)std::floor(span * run.random.fraction());
      if (count_here < s.max_nubbles)
        count_here = s.min_nubbles + (int)std::floor(span * run.random.fraction());
      else
        count_here = s.max_nubbles;
      wynnubble_frame frame;
      wynnubble_surface_frame(&frame, (Surface *)l->data);
      for (int j = 0; j < count_here; j++) {
        const int which = (int)std::floor(run.random.fraction() * n);
        // Every custom shape may have been dropped: the draw still counts.
        if (which < n) wynnubble_place_nubbles(&run, frame, templates[which]);
      }
    }
  }

  listitem *result = nullptr;
  if (progress.cancelled) {
    run.discard();
    nubble_status("nubble : stopped; nothing was added.");
  } else if (!all_finite(run.vertices)) {
    run.discard();
    nubble_dialog("nubble : the settings give coordinates too large to store; nothing was added.");
  } else if (run.vertices) {
    result = add_result(run, undoable);
  }
  // Only the lists go here; a discarded run has already freed its plate faces, so the entries must
  // not be followed any more.
  list_free(&nubble_faces);
  list_free(&whole);
  if (wrong_sided)
    nubble_dialog("nubble : %d polygons with less than 3 sides or more than 4 sides were skipped.", wrong_sided);
  if (thin)
    nubble_dialog("nubble : %d polygons considered too small/thin (less than %g wide) were skipped.", thin,
                  (double)s.minimum_width);
  nubble_feedback.progress(0);
  // The two early returns leave the caller's count untouched.
  if (draws) *draws = run.random.count();
  return result;
}
