// The texture-coordinate editor's state and its undoable changes.
#include "view/uv/uv_edit_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

#include "edit/uv/lscm_mesh.h"
#include "model/feedback.h"
#include "quib/image.h"
#include "quib/object.h"
#include "quib/pref_values.h"
#include "quib/selection.h"
#include "quib/texture.h"
#include "quib/texture_mapping.h"
#include "quib/undo.h"
#include "quib/vertex.h"

UVEditModel *uv_edit_model = nullptr;
void (*uv_edit_refresh)(void) = nullptr;

namespace {

// Builds a linked list in the vector's order; walking backwards makes up for adding at the head.
// An empty vector gives null. The caller frees the list, while the surfaces or corners in it stay
// with their object.
template <typename T>
listitem *to_list(const std::vector<T *> &items) {
  listitem *list = nullptr;
  for (auto it = items.rbegin(); it != items.rend(); ++it) list_add_item_head(&list, *it);
  return list;
}

template <typename T>
bool contains(const std::vector<T *> &items, T *item) {
  return std::find(items.begin(), items.end(), item) != items.end();
}

// Does segment (ax, ay)-(bx, by) meet the rectangle?
bool segment_meets_rect(float ax, float ay, float bx, float by, float x0, float y0, float x1, float y1) {
  // Clip the segment's parameter range against each slab.
  float t0 = 0, t1 = 1;
  // Each pass handles one axis and narrows the range t0 to t1 of the segment that lies between the
  // rectangle's two sides on that axis.
  const float d[2] = {bx - ax, by - ay}, p[2] = {ax, ay}, lo[2] = {x0, y0}, hi[2] = {x1, y1};
  for (int k = 0; k < 2; k++) {
    // A segment parallel to this pair of sides would divide by zero. It either lies between them
    // along its whole length or misses the rectangle.
    if (d[k] == 0) {
      if (p[k] < lo[k] || p[k] > hi[k]) return false;
      continue;
    }
    // For a segment from x -5 to 5 and a rectangle from 0 to 10, ta is 0.5 and tb 1.5, so the part
    // from 0.5 to 1 remains. Running the other way swaps the two, hence the swap.
    float ta = (lo[k] - p[k]) / d[k], tb = (hi[k] - p[k]) / d[k];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    // Only an empty range is a miss; t0 equal to t1 means the segment just touches, which counts
    // as a hit.
    if (t0 > t1) return false;
  }
  return true;
}

// Even-odd rule: counts the edges crossed by a ray from the point towards larger x. The test on ys
// comes first and rules out horizontal edges, so the division never has a zero divisor. With no
// points the loop does not run and the answer is false.
bool point_in_polygon(float x, float y, const std::vector<float> &xs, const std::vector<float> &ys) {
  bool inside = false;
  for (size_t i = 0, j = xs.size() - 1; i < xs.size(); j = i++)
    if ((ys[i] > y) != (ys[j] > y) && x < (xs[j] - xs[i]) * (y - ys[i]) / (ys[j] - ys[i]) + xs[i]) inside = !inside;
  return inside;
}

}  // namespace

// ---- The step ----

UndoableUVEditCoors::UndoableUVEditCoors(listitem *surfaces, listitem *corners)
    : UndoableChangeTextureCoords(surfaces, corners) {}

// The coordinates changed under an open editor: its lists may hold surfaces
// the undo stack has since replaced.
static void refresh_open_editor() {
  if (!uv_edit_model) return;
  // Pruning must come first, because the box is computed by reading the selected corners, and
  // those pointers may no longer be live.
  uv_edit_model->prune();
  uv_edit_model->compute_box();
  if (uv_edit_refresh) uv_edit_refresh();
}

// The base class restores the coordinates first; only then can the box be computed from them.
void UndoableUVEditCoors::undo() {
  UndoableChangeTextureCoords::undo();
  refresh_open_editor();
}

void UndoableUVEditCoors::redo() {
  UndoableChangeTextureCoords::redo();
  refresh_open_editor();
}

// ---- Contents ----

void UVEditModel::rebuild() {
  // The mode, pan and zoom are kept, so the editor keeps its view when the selection in the model
  // changes.
  forget();
  texture_name.clear();
  listitem *whole = qb_selection_get_whole_surfaces_all();
  if (whole) {
    // One object at a time: the first surface's.
    object = object_of_surface(static_cast<Surface *>(whole->data));
    // Surfaces of other objects in the selection are left out, since the editor has a single
    // object and a single texture.
    for (listitem *l = whole; l; l = l->next)
      if (object_of_surface(static_cast<Surface *>(l->data)) == object) edited.push_back(static_cast<Surface *>(l->data));
    list_free(&whole);
  } else if ((object = get_current_object()) != nullptr) {
    // With no whole surface selected, the current object's surfaces are all edited. Without a
    // current object the lists stay empty and the labels ask for a selection.
    for (listitem *l = object->geom.surfacelist; l; l = l->next) edited.push_back(static_cast<Surface *>(l->data));
  }
  // The preferences are the starting value; the real image size replaces them only when both its
  // sides are positive.
  tex_w = prefs_uv_default_texture_width;
  tex_h = prefs_uv_default_texture_height;
  if (object && qb_object_has_texture(object)) {
    int id = qb_object_get_texture_index(object);
    image = texture_id_to_image(id);
    const char *name = texture_id_to_name(id);
    texture_name = name ? name : "";
    repeat[0] = object->texture_repeat[0];
    repeat[1] = object->texture_repeat[1];
    offset[0] = object->texture_offset[0];
    offset[1] = object->texture_offset[1];
    if (image && image->width > 0 && image->height > 0) {
      tex_w = image->width;
      tex_h = image->height;
    }
  }
  // Keeps the sizes above zero whatever the preferences hold, since the pixel conversions divide
  // by them.
  if (tex_w <= 0) tex_w = 256;
  if (tex_h <= 0) tex_h = 256;
  select_all();
}

// Only clears pointers and frees nothing, as the surfaces belong to their object. It does not
// refresh the window; callers do that.
void UVEditModel::forget() {
  edited.clear();
  selected_surfaces.clear();
  selected_corners.clear();
  box.valid = 0;
  object = nullptr;
  image = nullptr;
}

void UVEditModel::prune() {
  // The object has to be checked before its surface list is read, because undo may have removed
  // it.
  if (object && !object_exists(object)) {
    forget();
    return;
  }
  // Stored surface pointers may be dead, so they are only compared with the object's present list
  // and not followed until they have passed that test.
  std::set<Surface *> in_object;
  if (object)
    for (listitem *l = object->geom.surfacelist; l; l = l->next) in_object.insert(static_cast<Surface *>(l->data));
  auto gone = [&](Surface *s) { return !in_object.count(s); };
  edited.erase(std::remove_if(edited.begin(), edited.end(), gone), edited.end());
  selected_surfaces.erase(std::remove_if(selected_surfaces.begin(), selected_surfaces.end(),
                                         [this](Surface *s) { return !contains(edited, s); }),
                          selected_surfaces.end());
  // Must run after edited has been pruned, because this loop follows its surfaces to collect their
  // corners.
  std::set<SVertex *> live;
  for (Surface *s : edited)
    for (listitem *c = s->svlist; c; c = c->next) live.insert(static_cast<SVertex *>(c->data));
  selected_corners.erase(std::remove_if(selected_corners.begin(), selected_corners.end(),
                                        [&](SVertex *c) { return !live.count(c); }),
                         selected_corners.end());
}

// Fills only the list that belongs to the present mode and empties the other.
void UVEditModel::select_all() {
  selected_surfaces.clear();
  selected_corners.clear();
  if (select_mode == UV_SELECT_SURFACES)
    selected_surfaces = edited;
  else
    for (Surface *s : edited)
      for (listitem *c = s->svlist; c; c = c->next) selected_corners.push_back(static_cast<SVertex *>(c->data));
  compute_box();
}

void UVEditModel::clear_selection() {
  selected_surfaces.clear();
  selected_corners.clear();
  box.valid = 0;
}

void UVEditModel::set_select_mode(int mode) {
  if (mode == select_mode || (mode != UV_SELECT_SURFACES && mode != UV_SELECT_CORNERS)) return;
  // Going to corners takes every corner of the selected surfaces, so the same coordinates stay
  // selected.
  if (mode == UV_SELECT_CORNERS) {
    selected_corners.clear();
    for (Surface *s : selected_surfaces)
      for (listitem *c = s->svlist; c; c = c->next) selected_corners.push_back(static_cast<SVertex *>(c->data));
  } else {
    // Going back takes each surface with at least one chosen corner. A single chosen corner
    // therefore selects its whole surface, and the box can grow.
    std::set<SVertex *> chosen(selected_corners.begin(), selected_corners.end());
    selected_surfaces.clear();
    for (Surface *s : edited)
      for (listitem *c = s->svlist; c; c = c->next)
        if (chosen.count(static_cast<SVertex *>(c->data))) {
          selected_surfaces.push_back(s);
          break;
        }
  }
  // The mode must be set before the box is computed, because selection_corners chooses its list by
  // the mode.
  select_mode = mode;
  compute_box();
}

// Returns a new vector, but its pointers lead to the live corners: callers change u and v through
// them.
std::vector<SVertex *> UVEditModel::selection_corners() const {
  if (select_mode == UV_SELECT_CORNERS) return selected_corners;
  std::vector<SVertex *> out;
  for (Surface *s : selected_surfaces)
    for (listitem *c = s->svlist; c; c = c->next) out.push_back(static_cast<SVertex *>(c->data));
  return out;
}

void UVEditModel::compute_box() {
  std::vector<SVertex *> corners = selection_corners();
  // A fresh box has valid 0, so an empty selection leaves it invalid. The methods that change
  // coordinates test this flag before they record a step.
  box = UVBox();
  if (corners.empty()) return;
  box.min_u = box.max_u = corners[0]->u;
  box.min_v = box.max_v = corners[0]->v;
  for (SVertex *c : corners) {
    box.min_u = std::min(box.min_u, c->u);
    box.max_u = std::max(box.max_u, c->u);
    box.min_v = std::min(box.min_v, c->v);
    box.max_v = std::max(box.max_v, c->v);
  }
  box.valid = 1;
  // Zero only when both axes are flat. Corners in a row at one v still have an extent, so code
  // dividing by a single axis must test that axis itself.
  box.extent = !(box.min_u == box.max_u && box.min_v == box.max_v);
}

// ---- Pixels ----

void UVEditModel::uv_to_window(float u, float v, float *x, float *y) const {
  *x = ((float)(tex_w - 1) * u + pan_x - (float)tex_w / 2) * scale + centre_x;
  *y = ((1 - v) * (float)(tex_h - 1) + pan_y - (float)tex_h / 2) * scale + centre_y;
}

// Undoes centre, zoom and pan in turn, then turns v over because window y runs downwards. With a
// 256 pixel wide texture, centre 200, scale 1 and no pan, x 200 gives (0 + 128) / 256, so u is
// 0.5.
void UVEditModel::window_to_uv(float x, float y, float *u, float *v) const {
  *u = ((x - centre_x) / scale + (float)tex_w / 2 - pan_x) / (float)tex_w;
  *v = 1 - ((y - centre_y) / scale + (float)tex_h / 2 - pan_y) / (float)tex_h;
}

// Converts a distance, so pan and centre play no part. At scale 2 on a 256 pixel wide texture, 128
// window pixels to the right are 0.25 in u.
void UVEditModel::offset_to_uv(float dx, float dy, float *du, float *dv) const {
  *du = dx / scale / (float)tex_w;
  *dv = -dy / scale / (float)tex_h;
}

// ---- Picking ----

void UVEditModel::pick(float x0, float y0, float x1, float y1, int add, int remove) {
  // A drag may run in any direction; the tests below need the smaller limit first.
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  if (x0 == x1 && y0 == y1) {
    const float half = (float)prefs_pick_pixel_range / 2;
    x0 -= half, x1 += half, y0 -= half, y1 += half;
  }
  const float mid_x = (x0 + x1) / 2, mid_y = (y0 + y1) / 2;
  // Without a flag the selection is emptied first, so a click on nothing deselects everything.
  if (!add && !remove) clear_selection();
  auto inside = [&](float x, float y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; };
  // Remove wins when both flags are set. Looking the item up first keeps each one in the list
  // once, which matters because a change is applied once per entry.
  auto apply = [&](auto &list, auto *item) {
    auto at = std::find(list.begin(), list.end(), item);
    if (remove) {
      if (at != list.end()) list.erase(at);
    } else if (add) {
      if (at == list.end()) list.push_back(item);
    } else if (at == list.end()) {
      list.insert(list.begin(), item);
    }
  };
  for (Surface *s : edited) {
    std::vector<float> xs, ys;
    for (listitem *c = s->svlist; c; c = c->next) {
      SVertex *sv = static_cast<SVertex *>(c->data);
      float x, y;
      uv_to_window(sv->u, sv->v, &x, &y);
      xs.push_back(x);
      ys.push_back(y);
      if (select_mode == UV_SELECT_CORNERS && inside(x, y)) apply(selected_corners, sv);
    }
    // A surface without corners has no outline to test.
    if (select_mode != UV_SELECT_SURFACES || xs.empty()) continue;
    bool hit = false;
    // Tests each edge, including the one from the last corner back to the first. A surface lying
    // wholly inside the rectangle is found here too.
    for (size_t i = 0; i < xs.size() && !hit; i++) {
      size_t j = (i + 1) % xs.size();
      hit = segment_meets_rect(xs[i], ys[i], xs[j], ys[j], x0, y0, x1, y1);
    }
    // When no edge meets the rectangle, it lies either wholly inside the outline or wholly
    // outside, so testing its middle point is enough.
    if (!hit && xs.size() >= 3) hit = point_in_polygon(mid_x, mid_y, xs, ys);
    if (hit) apply(selected_surfaces, s);
  }
  compute_box();
  changed();
}

// ---- Changes ----

void UVEditModel::changed() {
  if (uv_edit_refresh) uv_edit_refresh();
}

// Must be called before any coordinate is changed, so that the step is made from the old values.
// The step gets either surfaces or corners, depending on the mode, and null for the other. Callers
// change nothing when the result is 0.
int UVEditModel::record(const char *name) {
  listitem *surfaces = select_mode == UV_SELECT_SURFACES ? to_list(selected_surfaces) : nullptr;
  listitem *corners = select_mode == UV_SELECT_CORNERS ? to_list(selected_corners) : nullptr;
  int done = add_undoable(name, new UndoableUVEditCoors(surfaces, corners));
  list_free(&surfaces);
  list_free(&corners);
  return done;
}

void UVEditModel::move(float du, float dv, const char *name) {
  // The box is tested first, so an empty selection leaves no step on the undo stack.
  if (!box.valid || !record(name)) return;
  for (SVertex *c : selection_corners()) {
    c->u += du;
    c->v += dv;
  }
  compute_box();
  changed();
}

void UVEditModel::move_to(float u, float v) {
  // The box centre is what lands on the target: a box from u 0.2 to 0.6 has centre 0.4, so moving
  // to 0.5 shifts every corner by 0.1.
  if (box.valid) move(u - box_centre_u(), v - box_centre_v());
}

// Records no step itself; callers must have done so. The fixed point stays put and a negative
// factor mirrors: with factor -1 about 0.5, u 0.2 becomes 0.8.
void UVEditModel::scale_selection(float fixed_u, float fixed_v, float fu, float fv) {
  for (SVertex *c : selection_corners()) {
    c->u = (c->u - fixed_u) * fu + fixed_u;
    c->v = (c->v - fixed_v) * fv + fixed_v;
  }
  compute_box();
  changed();
}

void UVEditModel::rotate_point(float degrees, float *u, float *v) const {
  // u is stretched by the texture's aspect so that the turn keeps its shape in texture pixels. On
  // a 512 x 256 texture, a corner 0.1 right of the centre turned by 90 degrees ends 0.2 below it
  // in v: 51.2 pixels both times.
  const double a = -degrees * M_PI / 180, w_over_h = (double)tex_w / tex_h;
  const double x = (*u - box_centre_u()) * w_over_h, y = *v - box_centre_v();
  const double rx = x * std::cos(a) - y * std::sin(a), ry = x * std::sin(a) + y * std::cos(a);
  *u = (float)(rx / w_over_h + box_centre_u());
  *v = (float)(ry + box_centre_v());
}

void UVEditModel::rotate(float degrees) {
  if (!box.valid || !record("rotate texture coords")) return;
  // The centre comes from the box, which must stay unchanged until every corner has been turned;
  // it is recomputed only after the loop.
  for (SVertex *c : selection_corners()) rotate_point(degrees, &c->u, &c->v);
  compute_box();
  changed();
  model_feedback.redraw_all();
}

void UVEditModel::flip(int horizontal) {
  if (!box.valid || !record("flip texture coords")) return;
  // The axis that is not flipped gets fixed point 0 and factor 1, which leaves its values exactly
  // as they were.
  if (horizontal)
    scale_selection(box_centre_u(), 0, -1, 1);
  else
    scale_selection(0, box_centre_v(), 1, -1);
}

// The handle is a bit mask of the dragged sides: 8 is the largest u, 4 the smallest u, 1 the
// largest v and 2 the smallest v. The side opposite the dragged one stays fixed, or the centre
// when uniform. An axis without extent keeps factor 1, which avoids dividing by zero.
void UVEditModel::resize_factors(int handle, float dx, float dy, int uniform, float *fixed_u, float *fixed_v,
                                 float *fu, float *fv) const {
  const float eu = box.max_u - box.min_u, ev = box.max_v - box.min_v;
  float du = dx / scale / (float)tex_w, dv = dy / scale / (float)tex_h;
  // With the centre fixed, both sides move, so the extent must change by twice the drag for the
  // dragged side to keep up with the pointer.
  if (uniform) du *= 2, dv *= 2;
  float new_u = eu, new_v = ev;
  *fixed_u = box_centre_u();
  *fixed_v = box_centre_v();
  if (handle & 8) {
    if (!uniform) *fixed_u = box.min_u;
    // For a box 0.4 wide and a drag worth 0.1 the new width is 0.5 and the factor 1.25. Dragging
    // past the fixed side stops at width 0 rather than mirroring.
    new_u = std::max(0.0f, eu + du);
  } else if (handle & 4) {
    if (!uniform) *fixed_u = box.max_u;
    new_u = std::max(0.0f, eu - du);
  }
  if (handle & 1) {
    if (!uniform) *fixed_v = box.min_v;
    // Window y runs downwards, so an upward drag has a negative dv and makes the box taller.
    new_v = std::max(0.0f, ev - dv);
  } else if (handle & 2) {
    if (!uniform) *fixed_v = box.max_v;
    new_v = std::max(0.0f, ev + dv);
  }
  *fu = eu == 0 ? 1 : new_u / eu;
  *fv = ev == 0 ? 1 : new_v / ev;
  // These four values are the corner handles, a u side combined with a v side. Both axes get the
  // mean of their factors, which keeps the proportions.
  if (uniform && (handle == 5 || handle == 6 || handle == 9 || handle == 10)) *fu = *fv = (*fu + *fv) / 2;
}

void UVEditModel::resize(int handle, float dx, float dy, int uniform) {
  if (!box.valid) return;
  float fixed_u, fixed_v, fu, fv;
  // The factors are worked out from the box as it was before the drag, through the same method the
  // window can use for its outline.
  resize_factors(handle, dx, dy, uniform, &fixed_u, &fixed_v, &fu, &fv);
  if (!record("resize texture coords")) return;
  scale_selection(fixed_u, fixed_v, fu, fv);
}

void UVEditModel::size_to(float width, float height) {
  if (!box.valid) return;
  const float eu = box.max_u - box.min_u, ev = box.max_v - box.min_v;
  // An axis without extent cannot be stretched to a size: it stays.
  const float fu = eu == 0 ? 1 : width / eu, fv = ev == 0 ? 1 : height / ev;
  if (!record("size-to texture coords")) return;
  scale_selection(box_centre_u(), box_centre_v(), fu, fv);
}

void UVEditModel::snap_to_side(const char *side) {
  if (!box.valid) return;
  float du = 0, dv = 0;
  if (!std::strcmp(side, "left")) du = -box.min_u;
  if (!std::strcmp(side, "right")) du = 1 - box.max_u;
  if (!std::strcmp(side, "bottom")) dv = -box.min_v;
  if (!std::strcmp(side, "top")) dv = 1 - box.max_v;
  move(du, dv);
}

void UVEditModel::snap_to_edges(int axes) {
  if (!box.valid || !record("size texture coords")) return;
  float eu = box.max_u - box.min_u, ev = box.max_v - box.min_v;
  // All corners share this coordinate, so the difference below is 0 and any nonzero divisor puts
  // them at 0; dividing by the extent would be 0 / 0.
  if (eu == 0) eu = 0.5f;
  if (ev == 0) ev = 0.5f;
  const float min_u = box.min_u, min_v = box.min_v;
  for (SVertex *c : selection_corners()) {
    // Maps the box onto 0 to 1: with limits 0.2 and 0.6, u 0.4 becomes (0.4 - 0.2) / 0.4, which is
    // 0.5.
    if (axes & 1) c->u = (c->u - min_u) / eu;
    if (axes & 2) c->v = (c->v - min_v) / ev;
  }
  compute_box();
  changed();
}

// Moves the chosen corners to their mean, not to the box centre: u values 0.1, 0.2 and 0.6 all
// become 0.3. The empty test also protects the division by the count.
void UVEditModel::snap_together() {
  if (select_mode != UV_SELECT_CORNERS || selected_corners.empty()) {
    std::printf("select some svs first\n");
    model_message("select some svs first");
    return;
  }
  if (!record("snap texture coords")) return;
  double su = 0, sv = 0;
  for (SVertex *c : selected_corners) su += c->u, sv += c->v;
  const float mu = (float)(su / (double)selected_corners.size()), mv = (float)(sv / (double)selected_corners.size());
  for (SVertex *c : selected_corners) c->u = mu, c->v = mv;
  compute_box();
  changed();
}

void UVEditModel::remap(int type) {
  if (select_mode != UV_SELECT_SURFACES || selected_surfaces.empty()) {
    std::printf("no surfaces selected\n");
    model_message("no surfaces selected");
    return;
  }
  if (!record("remap texture coords")) return;
  // The limits start inverted so that the first vertex replaces them all. They are taken from the
  // vertex positions in the model, not from the present u and v.
  Point3 lo = {1e30f, 1e30f, 1e30f}, hi = {-1e30f, -1e30f, -1e30f};
  for (Surface *s : selected_surfaces)
    for (listitem *c = s->svlist; c; c = c->next) {
      Vertex *v = static_cast<SVertex *>(c->data)->vertex;
      lo = {std::min(lo.x, v->x), std::min(lo.y, v->y), std::min(lo.z, v->z)};
      hi = {std::max(hi.x, v->x), std::max(hi.y, v->y), std::max(hi.z, v->z)};
    }
  Point3 factor = {1, 1, 1};
  if (prefs_uv_map_keep_ratio) {
    // Each branch compares the two model extents its mapping types use, corrected by the texture's
    // aspect, and reduces one factor or the other. With a square texture, ex 4 and ey 2, k is 2
    // and factor.y becomes 0.5.
    const float r = (float)tex_w / (float)tex_h, ex = hi.x - lo.x, ey = hi.y - lo.y, ez = hi.z - lo.z;
    if (type == 0 || type == 3) {
      float k = ey == 0 ? 0 : ex / ey / r;
      if (k != 0 && ex > ey)
        factor.y = 1 / k;
      else
        factor.x = k;
    } else if (type == 2 || type == 5) {
      float k = ez == 0 ? 0 : ex / ez / r;
      if (k != 0 && ez < ex)
        factor.z = 1 / k;
      else
        factor.x = k;
    } else {
      float k = ez == 0 ? 0 : ey / ez * r;
      if (k != 0 && ey > ez)
        factor.z = 1 / k;
      else
        factor.y = k;
    }
    // A flat selection gives no ratio to keep: map it as it is.
    if (factor.x == 0 || factor.y == 0 || factor.z == 0) factor = {1, 1, 1};
  }
  listitem *surfaces = to_list(selected_surfaces);
  surfaces_calc_texture_coors_bound(surfaces, type, &lo, &hi, &factor);
  list_free(&surfaces);
  compute_box();
  changed();
  model_feedback.redraw_all();
}

void UVEditModel::unwrap() {
  if (select_mode != UV_SELECT_SURFACES || selected_surfaces.empty()) {
    model_message("no TCE surfaces selected");
    return;
  }
  listitem *surfaces = to_list(selected_surfaces);
  LSCMMesh mesh;
  // The unwrap is computed first and the step recorded only if it succeeded, so a failure leaves
  // no step. The write-back has to follow the record.
  if (lscm_unwrap_surfaces(surfaces, mesh) && record("LSCM unwrap")) {
    lscm_write_back(mesh);
    // snap_to_edges reads the box, so it must first match the newly written coordinates.
    compute_box();
    snap_to_edges(3);
    model_feedback.redraw_all();
  }
  list_free(&surfaces);
  changed();
}

// Sets or clears the flag on the covered corners without recording an undo step. Locking counts
// every covered corner; unlocking counts those that carried the flag.
int UVEditModel::lock(int on) {
  int n = 0;
  for (SVertex *c : selection_corners()) {
    if (on) {
      c->flags |= SVERTEX_LOCKED;
      n++;
    } else if (c->flags & SVERTEX_LOCKED) {
      c->flags &= ~SVERTEX_LOCKED;
      n++;
    }
  }
  model_message(on ? "%d locked" : "%d unlocked", n);
  changed();
  return n;
}

void UVEditModel::zoom(int steps) {
  // Accelerated zoom applies its factor once per step, so 3 steps at 1.5 give 3.375. Otherwise the
  // factor is applied once, and only the sign of steps matters.
  if (prefs_zoom_accelerated) {
    for (int i = 0; i < std::abs(steps); i++) {
      if (steps > 0)
        scale *= (float)prefs_zoom_accelerated_factor;
      else
        scale /= (float)prefs_zoom_accelerated_factor;
    }
  } else if (steps > 0) {
    scale *= (float)prefs_zoom_factor_2d;
  } else if (steps < 0) {
    scale /= (float)prefs_zoom_factor_2d;
  }
  if (steps != 0) changed();
}

// ---- Labels ----

std::string UVEditModel::info_label() const {
  if (edited.empty()) return "Select a single textured object or surfaces of a textured object";
  char text[512];
  const char *name = object && object->name ? object->name : "";
  if (select_mode == UV_SELECT_SURFACES)
    std::snprintf(text, sizeof text, "Editing %d surfaces of object: '%s', Surfaces selected in TCE: %d",
                  (int)edited.size(), name, (int)selected_surfaces.size());
  else
    std::snprintf(text, sizeof text, "Editing %d surfaces of object: '%s', UVs selected in TCE: %d",
                  (int)edited.size(), name, (int)selected_corners.size());
  return text;
}

std::string UVEditModel::info_label2() const {
  // A single space stands for having nothing to show, so the label text is never empty.
  if (edited.empty() || !image) return " ";
  char text[512];
  std::snprintf(text, sizeof text, "Texture: %s (%d x %d)", texture_name.c_str(), tex_w, tex_h);
  return text;
}

std::string UVEditModel::scale_label() const {
  char text[64];
  // Rounds the percentage to two decimals: scale 1.23456 gives 12346 / 100 and is shown as
  // 123.46%.
  std::snprintf(text, sizeof text, "%g%%   ", std::round(scale * 100 * 100) / 100);
  return text;
}
