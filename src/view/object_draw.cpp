// Objects, surfaces and vertices in a view: filled and lit surfaces with
// materials and textures, outlines, the selection, and the editing overlays
// of an object.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>
#include <unordered_map>
#include <vector>

#include "quib/colour.h"
#include "quib/draw_object.h"
#include "quib/gl_texture.h"
#include "quib/image.h"
#include "quib/material.h"
#include "quib/object.h"
#include "quib/palette.h"
#include "quib/picking.h"
#include "quib/pref_values.h"
#include "quib/render.h"
#include "quib/selection.h"
#include "quib/subdivision.h"
#include "quib/texture.h"
#include "quib/vertex.h"
#include "quib/view.h"
#include "quib/winglue.h"
#include "view/draw_cache.h"
#include "view/draw_pieces.h"
#include "view/render_internal.h"
#include "view/selected_arrays.h"

namespace {

// Most corners a polygon may have when draw_object_surfaces draws surface by surface. Exactly
// 32768 still passes; a larger polygon is reported and skipped.
const unsigned kMaxCorners = 32768;

// ---------------------------------------------------------------- state

GLUtesselator *tessellator = nullptr;
// GLU reports errors only through a callback, which can return nothing, so tess_error leaves its
// result here. tessellate_surface clears the flag before a polygon and reads it during and after.
bool tessellation_failed = false;

// What send_corner sends besides the position. It is shared state because the tessellator's
// callback receives only the corner. draw_surface_filled and tessellate_surface set the two
// switches for each surface, draw_object_surfaces the repeat and offset for each textured object.
struct CornerState {
  bool texcoords = false;
  bool normals = false;
  float repeat[2] = {1, 1};
  float offset[2] = {0, 0};
} corner_state;

// True only for GL's name-based selection; picking by colour has its own flag,
// render_colour_picking.
bool picking() { return view_render_mode == GL_SELECT; }

// While a transparent pick in surface mode draws: surfaces carry pick names.
bool naming_surfaces() {
  return picking() && !render_colour_picking && qb_get_select_mode() == SELECT_MODE_SURFACE;
}

// Texture coordinate and normal have to precede glVertex3f, which takes the values current at that
// moment. With u = 0.5, repeat 2 and offset 0.25, the coordinate sent is 1.25. Without the normals
// switch, the normal set before glBegin holds for every corner.
void send_corner(const SVertex *corner) {
  if (corner_state.texcoords)
    glTexCoord2f(corner->u * corner_state.repeat[0] + corner_state.offset[0],
                 corner->v * corner_state.repeat[1] + corner_state.offset[1]);
  if (corner_state.normals) glNormal3f(corner->normal.x, corner->normal.y, corner->normal.z);
  Point3 p;
  vertex_draw_position(corner->vertex, &p);
  glVertex3f(p.x, p.y, p.z);
}

void GLAPIENTRY tess_begin(GLenum mode) { glBegin(mode); }
void GLAPIENTRY tess_end() { glEnd(); }
// The pointer is the corner that tessellate_surface hands to gluTessVertex as its third argument.
void GLAPIENTRY tess_corner(void *data) { send_corner((const SVertex *)data); }
void GLAPIENTRY tess_error(GLenum) { tessellation_failed = true; }

// No combine callback is registered, so an outline that crosses itself makes GLU report an error,
// and the surface counts as failed. If GLU gives no tessellator the pointer stays null, and the
// next init_triangulation tries again.
void make_tessellator() {
  tessellator = gluNewTess();
  if (!tessellator) return;
  gluTessCallback(tessellator, GLU_TESS_BEGIN, (void(GLAPIENTRY *)())tess_begin);
  gluTessCallback(tessellator, GLU_TESS_VERTEX, (void(GLAPIENTRY *)())tess_corner);
  gluTessCallback(tessellator, GLU_TESS_END, (void(GLAPIENTRY *)())tess_end);
  gluTessCallback(tessellator, GLU_TESS_ERROR, (void(GLAPIENTRY *)())tess_error);
}

// Lighting and texturing off for a flat-coloured primitive; the previous
// state comes back when it goes out of scope.
struct Unlit {
  // Both states are read in the initialiser list, before the constructor body switches them off.
  // The destructor only enables what was on, so code inside the scope should not rely on its own
  // changes to them lasting.
  GLboolean lighting, texture;
  Unlit() : lighting(glIsEnabled(GL_LIGHTING)), texture(glIsEnabled(GL_TEXTURE_2D)) {
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
  }
  ~Unlit() {
    if (lighting) glEnable(GL_LIGHTING);
    if (texture) glEnable(GL_TEXTURE_2D);
  }
};

// Null for an index outside the palette; set_material then keeps the former material and
// material_colour the former colour.
QBMaterial *palette_material(int index) {
  return (index >= 0 && index < qb_get_num_palette()) ? qb_palette_get_material(index) : nullptr;
}

// The palette material as the GL material of both faces, only when it
// differs from the one set last.
void set_material(int index, bool textured) {
  // The test looks at the index alone, not at textured, which also decides the blending. That
  // holds because draw_object_surfaces resets the cache to -1 for each object and textured stays
  // the same within one.
  if (index == render_material_cache) return;
  // Stored before the lookup, so a run of surfaces with the same missing material prints one
  // message instead of one for each surface.
  render_material_cache = index;
  QBMaterial *m = palette_material(index);
  if (!m) {
    std::printf("col_set: material %d not found\n", index);
    return;
  }
  const float alpha = 1 - m->transparency;
  const GLfloat diffuse[4] = {m->diffuse[0], m->diffuse[1], m->diffuse[2], alpha};
  const GLfloat ambient[4] = {m->ambient[0], m->ambient[1], m->ambient[2], alpha};
  const GLfloat emission[4] = {m->emissive[0], m->emissive[1], m->emissive[2], 1};
  const GLfloat specular[4] = {m->specular[0], m->specular[1], m->specular[2], 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, emission);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, m->shininess);
  // Alpha is 1 minus the transparency, so 0.25 gives 0.75 and needs blending. A textured surface
  // blends even when its material is opaque, since the texture can bring an alpha of its own.
  if (textured || alpha < 1) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_BLEND);
  }
}

// The colour for unlit drawing, where GL ignores the material that set_material sets.
void material_colour(int index) {
  if (QBMaterial *m = palette_material(index)) glColor3fv(m->diffuse);
}

void set_culling(bool on) {
  if (on) glEnable(GL_CULL_FACE);
  else glDisable(GL_CULL_FACE);
}

// Whether the object can be drawn from its arrays now: not while picking
// names, not while a preview moves single vertices, not while its derived
// data is flagged stale (then it is drawn as it is, surface by surface).
bool cache_usable(const QBObject *o) {
  return !picking() && !render_colour_picking && !render_preview_moves_vertices() &&
         !(o->flags & (OBJECT_CHANGED | OBJECT_NORMALS_DIRTY));
}


// The texture to draw the object with, or null: a texture that failed to
// load (no image, no pixels) draws the object untextured.
QBImage *object_texture(QBObject *o, QBViewWin *view) {
  if (!o->has_texture) return nullptr;
  // Orthographic and 3D views have separate preferences, so the same object can be textured in one
  // view and plain in another.
  if (!(view->is_3d() ? prefs_view3dtextures : prefs_orth_textures)) return nullptr;
  if ((int)o->texture_index >= qb_get_num_textures()) return nullptr;
  QBImage *image = texture_id_to_image(o->texture_index);
  return (image && image->data && image->index) ? image : nullptr;
}

// Draws the arrays first, run by run: a run is a stretch of the index array with one material and
// one culling setting. The surfaces the cache lists in one_by_one follow through
// draw_surface_filled, after the client arrays are switched off.
void draw_cached_filled(QBDrawCache *c, bool textured, int selected, int is_copy) {
  if (!c->positions.empty()) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, c->positions.data());
    glEnableClientState(GL_NORMAL_ARRAY);
    // Normals come in one of two forms: an empty float array means the short ones are in use. GL
    // maps signed short normals to the range -1 to 1 by itself.
    if (c->normals.empty()) glNormalPointer(GL_SHORT, 0, c->short_normals.data());
    else glNormalPointer(GL_FLOAT, 0, c->normals.data());
    // These coordinates go to GL as they stand; the repeat and offset in corner_state reach only
    // corners sent by send_corner.
    if (textured) {
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glTexCoordPointer(2, GL_FLOAT, 0, c->uvs.data());
    }
    // A run whose back faces are culled shows only front faces, which
    // two-sided lighting colours as one-sided lighting does: such runs are
    // lit one-sided, so the vertex stage works out one colour per vertex
    // instead of a front and a back one (the picture is the same).
    GLint two_sided = 0;
    glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &two_sided);
    GLint lit_two_sided = two_sided;
    for (const DrawRun &run : c->triangle_runs) {
      set_culling(run.cull);
      // With two-sided lighting on, a setting of 0 keeps it for every run, 1 keeps it only for
      // runs that are not culled, and another value drops it for all runs. With it off on entry,
      // wanted is 0 throughout.
      const GLint wanted = two_sided && (render_cull_lit_one_sided == 0 ||
                                         (render_cull_lit_one_sided == 1 && !run.cull));
      // The assignment inside the call keeps lit_two_sided equal to GL's state, so the light model
      // changes only where neighbouring runs differ.
      if (wanted != lit_two_sided) glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, lit_two_sided = wanted);
      set_material(run.material, textured);
      draw_elements_in_pieces(GL_TRIANGLES, 3, run.count, c->triangles.data() + run.first);
    }
    // Ends the series of piecewise draws while the arrays are still enabled and the lighting of
    // the last run is still in force.
    draw_pieces_end();
    // The surfaces drawn one by one below, and whatever is drawn after, get the light model found
    // on entry.
    if (lit_two_sided != two_sided) glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, two_sided);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
  }
  for (Surface *s : c->one_by_one) draw_surface_filled(s, textured, selected, is_copy);
}

void draw_cached_outlines(QBDrawCache *c, bool use_materials) {
  if (c->outline.empty()) return;
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, c->positions.data());
  // A separate record from render_material_cache, because outlines set the plain GL colour and not
  // the material. Without use_materials the caller's colour holds for all runs.
  int last = -1;
  for (const DrawRun &run : c->outline_runs) {
    if (use_materials && run.material != last) {
      material_colour(run.material);
      last = run.material;
    }
    draw_elements_in_pieces(GL_LINES, 2, run.count, c->outline.data() + run.first);
  }
  draw_pieces_end();
  glDisableClientState(GL_VERTEX_ARRAY);
}

// The cage lines from the arrays: the lines draw_control_edges draws one
// vertex at a time, in the same order, each edge once.
void draw_cached_control_lines(QBDrawCache *c) {
  if (c->control_lines.empty()) return;
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, c->positions.data());
  draw_elements_in_pieces(GL_LINES, 2, (unsigned)c->control_lines.size(), c->control_lines.data());
  draw_pieces_end();
  glDisableClientState(GL_VERTEX_ARRAY);
}

// Switching off ends blending as well, even if the caller enabled it for another purpose. It
// therefore has to follow the last primitive that needs blending.
void smoothing(bool on) {
  if (on) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_LINE_SMOOTH);
  } else {
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);
  }
}

// Takes the position from vertex_draw_position, as send_corner does, so outlines and points stay
// on the filled surface while a preview moves vertices.
void vertex_at(Vertex *v) {
  Point3 p;
  vertex_draw_position(v, &p);
  glVertex3f(p.x, p.y, p.z);
}

// Every edge of the copy whose two vertices carry the control-edge flag
// (the cage lines on the smooth surface).
void draw_control_edges(QBObject *copy, bool only_selected_sources) {
  glBegin(GL_LINES);
  for (listitem *sl = copy->geom.surfacelist; sl; sl = sl->next) {
    Surface *s = (Surface *)sl->data;
    if (s->flags & SURFACE_HIDDEN) continue;
    // The selection is read from the control surface the copy's surface came from; a surface
    // without a source is left out.
    if (only_selected_sources && !(s->source && (s->source->flags & SURFACE_SELECTED))) continue;
    for (listitem *l = s->svlist; l; l = l->next) {
      // An open line has one edge fewer than corners, so its last corner starts none. For other
      // types the last corner joins the first: four corners give four edges. An edge shared by two
      // surfaces is sent once for each.
      if (!l->next && s->type == SURFACE_LINE) break;
      Vertex *a = ((SVertex *)l->data)->vertex;
      Vertex *b = ((SVertex *)(l->next ? l->next : s->svlist)->data)->vertex;
      if (!(a->flags & VERTEX_CONTROL) || !(b->flags & VERTEX_CONTROL)) continue;
      vertex_at(a), vertex_at(b);
    }
  }
  glEnd();
}

}  // namespace

// Whether a preview that moves single vertices leaves the object where it
// is (none of its vertices moves): asked once per preview step, however
// many views draw it.
static bool still_in_preview(QBObject *o) {
  // The answers hold for one preview step only. A new serial empties the map, so neither an old
  // answer nor the address of an object from an earlier step carries over.
  static unsigned serial = 0;
  static std::unordered_map<QBObject *, bool> known;
  if (serial != render_preview_serial) {
    known.clear();
    serial = render_preview_serial;
  }
  auto it = known.find(o);
  if (it != known.end()) return it->second;
  const bool still = !render_preview_moves_object(o);
  known.emplace(o, still);
  return still;
}

// The arrays to draw the object from, or null to draw it surface by
// surface: while a preview moves single vertices, arrays of one entry per
// corner whose positions and normals each step writes in place (the
// normals are those the drag keeps up to date, flagged or not); an object
// none of whose vertices moves keeps its usual arrays (a subdivided copy,
// placed again as its cage moves, always takes the moving ones).
QBDrawCache *render_object_arrays(QBObject *o, bool textured, bool is_copy) {
  if (cache_usable(o)) return draw_cache_get(o, textured, is_copy);
  // Picking needs surfaces drawn one at a time, and a changed object cannot use arrays even during
  // a drag. Without a moving preview, stale normals alone also end here.
  if (picking() || render_colour_picking || !render_preview_moves_vertices() || (o->flags & OBJECT_CHANGED))
    return nullptr;
  // The order of the tests matters: still_in_preview, which may have to ask about the whole
  // object, runs only for an original with up-to-date normals.
  if (!is_copy && !(o->flags & OBJECT_NORMALS_DIRTY) && still_in_preview(o))
    return draw_cache_get(o, textured, is_copy);
  // The serial tells the cache which preview step the positions must belong to, so several views
  // can ask for the same step.
  return draw_cache_get_moving(o, textured, is_copy, render_preview_serial);
}

// ---------------------------------------------------------------- exported

const unsigned char *render_checkerboard(void) {
  static GLubyte pattern[128];
  static bool made = false;
  if (!made) {
    // A GL stipple is 32 rows of 32 bits, four bytes a row. 0xAA sets every other pixel and 0x55
    // the ones between, so alternating them by row gives a checkerboard.
    for (int row = 0; row < 32; row++)
      for (int b = 0; b < 4; b++) pattern[row * 4 + b] = (row % 2) ? 0x55 : 0xAA;
    made = true;
  }
  return pattern;
}

// The copy a subdivided polygon object is drawn as when the preview is on,
// built here when it is missing or out of date.
static QBObject *copy_to_show(QBObject *o, int preview) {
  // Null means that the object itself is to be drawn: preview off, not a polygon object, or
  // subdivision level 0.
  if (!preview || o->type != OBJECT_TYPE_POLY || o->subdivision_level == 0) return nullptr;
  return qb_object_get_subdivision(o);
}

QBObject *render_shown_copy(QBObject *o, QBViewWin *view) {
  return copy_to_show(o, window_preview_subdivided_objects(view));
}

void init_triangulation(void) {
  if (!tessellator) make_tessellator();
}

void gl_set_lighting(int on) {
  // Compares first, so GL is told only about a real change; a non-zero value other than 1 also
  // counts as on.
  if ((glIsEnabled(GL_LIGHTING) == GL_TRUE) == (on != 0)) return;
  if (on) glEnable(GL_LIGHTING);
  else glDisable(GL_LIGHTING);
}

void cache_material(void) {}

// Sets a preference colour as a lit material. The value is packed as 0xRRGGBB, so 0xFF8000 gives
// about 0.996, 0.5 and 0. render_material_cache is not updated here; draw_object_surfaces clears
// it before its own first material.
void set_col_lit_alpha(int index, float transparency) {
  long c = colour_pref_value(index);
  if (c < 0) {
    std::printf("set_col - unknown colour index %d\n", index);
    return;
  }
  const GLfloat colour[4] = {(float)((c >> 16) & 0xFF) / 256.0f, (float)((c >> 8) & 0xFF) / 256.0f,
                             (float)(c & 0xFF) / 256.0f, 1 - transparency};
  const GLfloat black[4] = {0, 0, 0, 1};
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, colour);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, colour);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, black);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 1);
}

void set_col_lit(int index) { set_col_lit_alpha(index, 0); }

// Uses the coordinates stored in the vertices, not those of vertex_draw_position. The view and the
// last argument have no effect.
void draw_vert_line(Vertex *a, Vertex *b, QBViewWin *, int) {
  glBegin(GL_LINES);
  glVertex3f(a->x, a->y, a->z);
  glVertex3f(b->x, b->y, b->z);
  glEnd();
}

// Draws the polygon through GLU and returns 1 on success, 0 on failure. The callbacks send the
// triangles straight to GL, so the material, and the normal when with_normals is 0, must be set
// beforehand.
int tessellate_surface(Surface *surface, int with_normals, int textured) {
  init_triangulation();
  if (!tessellator) return 0;
  tessellation_failed = false;
  // Set before the polygon starts, because the callbacks read them while GLU is working.
  corner_state.normals = with_normals != 0;
  corner_state.texcoords = textured != 0;
  // Three doubles for each corner and three to spare, so four corners get 15. The spare ones keep
  // the vector from being empty, since doubling a size of 0 would add no room.
  std::vector<GLdouble> coords((size_t)surface->numvert * 3 + 3);
  size_t i = 0;
  gluBeginPolygon(tessellator);
  for (listitem *l = surface->svlist; l && !tessellation_failed; l = l->next) {
    SVertex *corner = (SVertex *)l->data;
    if (i + 3 > coords.size()) coords.resize(coords.size() * 2);  // counts out of step
    Point3 p;
    vertex_draw_position(corner->vertex, &p);
    GLdouble *at = &coords[i];
    at[0] = p.x, at[1] = p.y, at[2] = p.z;
    gluTessVertex(tessellator, at, corner);
    i += 3;
  }
  if (tessellation_failed) {
    // The tessellator is left inside a polygon: start afresh next time.
    gluDeleteTess(tessellator);
    make_tessellator();
    return 0;
  }
  gluEndPolygon(tessellator);
  // GLU can find errors only once the outline is complete, so the flag is read again here. The
  // polygon has been ended by now, so the tessellator can be kept.
  return tessellation_failed ? 0 : 1;
}

int surface_render_triangulated(Surface *surface, int with_normals, int textured) {
  return tessellate_surface(surface, with_normals, textured);
}

// Picks the simplest way to draw the surface: lines as they are, triangles and plain quads as
// strips, everything else through the tessellator. It also keeps SURFACE_TRIANGULATION_FAILED in
// step with the latest tessellation of the surface.
void draw_surface_filled(Surface *surface, int textured, int selected, int is_copy) {
  if (surface->flags & SURFACE_HIDDEN) return;
  if (surface->type == SURFACE_CLOSED_LINE || surface->type == SURFACE_LINE) {
    // Lines carry no normals for lighting, so they are drawn in a flat colour. The former state
    // returns when the block is left, after glEnd.
    Unlit unlit;
    if (prefs_use_rgb_for_orth) material_colour(surface->col);
    else set_col(selected ? 3 : 2);
    glBegin(surface->type == SURFACE_CLOSED_LINE ? GL_LINE_LOOP : GL_LINE_STRIP);
    for (listitem *l = surface->svlist; l; l = l->next) vertex_at(((SVertex *)l->data)->vertex);
    glEnd();
    return;
  }
  // A polygon with too few corners for an area still shows, in cyan: one corner as a point, two as
  // a line.
  if (surface->numvert < 3) {
    Unlit unlit;
    glColor3ub(0, 255, 255);
    glBegin(surface->numvert == 1 ? GL_POINTS : GL_LINE_STRIP);
    for (listitem *l = surface->svlist; l; l = l->next) vertex_at(((SVertex *)l->data)->vertex);
    glEnd();
    return;
  }
  set_culling(!(surface->flags & SURFACE_TWOSIDED));
  const bool smooth = (surface->flags & SURFACE_SMOOTH) != 0;
  // A flat surface gets one normal for all its corners. corner_state.normals is then false, so
  // send_corner does not replace it.
  if (!smooth) glNormal3f(surface->normal.x, surface->normal.y, surface->normal.z);
  set_material(surface->col, textured != 0);
  corner_state.normals = smooth;
  corner_state.texcoords = textured != 0;
  // Both the stored count and the corners found must agree for the short paths below. If they
  // differ, the surface goes to the tessellator, which follows the list itself.
  SVertex *c[4] = {nullptr, nullptr, nullptr, nullptr};
  int n = 0;
  for (listitem *l = surface->svlist; l && n < 4; l = l->next) c[n++] = (SVertex *)l->data;
  if (surface->numvert == 3 && n == 3) {
    glBegin(GL_TRIANGLE_STRIP);
    send_corner(c[0]), send_corner(c[1]), send_corner(c[2]);
    glEnd();
    return;
  }
  // The strip order 0, 1, 3, 2 makes the triangles 0-1-3 and 3-1-2, which share the diagonal 1-3
  // and face the same way. Sent as 0, 1, 2, 3 the strip would fold over itself. The preference for
  // tessellated quads applies to originals only, not to copies.
  if (surface->numvert == 4 && n == 4 && (!prefs_triangulate_quads || is_copy)) {
    glBegin(GL_TRIANGLE_STRIP);
    send_corner(c[0]), send_corner(c[1]), send_corner(c[3]), send_corner(c[2]);
    glEnd();
    return;
  }
  if (tessellate_surface(surface, smooth, textured)) {
    surface->flags &= ~SURFACE_TRIANGULATION_FAILED;
    return;
  }
  surface->flags |= SURFACE_TRIANGULATION_FAILED;
  {
    // A failed surface is shown as a red outline; the strip is closed by sending the first corner
    // again.
    Unlit unlit;
    glColor3ub(255, 0, 0);
    glBegin(GL_LINE_STRIP);
    for (listitem *l = surface->svlist; l; l = l->next) vertex_at(((SVertex *)l->data)->vertex);
    vertex_at(((SVertex *)surface->svlist->data)->vertex);
    glEnd();
  }
  // The next surface then sets its material anew, even if its index is the same.
  render_material_cache = -1;
}

// Draws each surface's outline from the arrays, or one by one where culling or picking asks for
// it. The colour is the caller's unless use_materials is set.
void draw_surface_outlines(QBViewWin *view, int cull, int use_materials, QBObject *object,
                           int locked, int as_loops, int pick_names) {
  (void)view;
  set_culling(cull != 0);
  if (prefs_smooth_surface_outlines) smoothing(true);
  // In line mode a filled primitive such as GL_POLYGON shows only its border, which lets polygons
  // be culled and still appear as outlines.
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glLineWidth((float)prefs_surface_line_width);
  // Culling is decided for each surface in the loop below, so a culled drawing never takes the
  // arrays.
  QBDrawCache *cache = cull ? nullptr : render_object_arrays(object, false, false);
  if (cache) {
    // Every outline is its loop of edges: one array call per material run.
    draw_cached_outlines(cache, use_materials != 0);
  } else {
    int last = -1;
    for (listitem *sl = object->geom.surfacelist; sl; sl = sl->next) {
      Surface *s = (Surface *)sl->data;
      if ((s->flags & SURFACE_HIDDEN) || !s->svlist) continue;
      if (use_materials && s->col != last) {
        material_colour(s->col);
        last = s->col;
      }
      const bool named = pick_names && !locked && naming_surfaces();
      // GL does not allow changes to the name stack between glBegin and glEnd, so the push and its
      // pop enclose the whole primitive.
      if (named) {
        glPushName(0);
        pick_name_item(s);
      }
      GLenum mode = GL_LINE_STRIP;
      if (s->type == SURFACE_CLOSED_LINE) {
        mode = GL_LINE_LOOP;
      } else if (s->type == SURFACE_POLYGON) {
        if (cull) set_culling(!(s->flags & SURFACE_TWOSIDED));
        glNormal3f(s->normal.x, s->normal.y, s->normal.z);
        // GL culls polygons but not lines, so with as_loops the outlines of back faces show even
        // when cull is set.
        mode = as_loops ? GL_LINE_LOOP : GL_POLYGON;
      }
      glBegin(mode);
      for (listitem *l = s->svlist; l; l = l->next) vertex_at(((SVertex *)l->data)->vertex);
      glEnd();
      if (named) glPopName();
    }
  }
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glLineWidth(1);
  // Runs whether or not smoothing was on, so blending is off after every call. A caller that wants
  // blended outlines has to enable it again before each one.
  smoothing(false);
}

// Draws the surfaces of one object or copy, filled or as outlines, and leaves blending and culling
// off. Lighting stays as set here, on for a filled drawing outside name picking and off otherwise.
void draw_object_surfaces(QBObject *object, int selected, QBViewWin *view, int filled,
                          int pick_names, int is_copy) {
  // Other code may have changed the GL material since the last object, so the first surface must
  // set its own.
  render_material_cache = -1;
  QBImage *texture = nullptr;
  if (filled && !picking()) {
    texture = object_texture(object, view);
    gl_set_lighting(1);
    if (texture) {
      glEnable(GL_TEXTURE_2D);
      // Multiplies the texture by the lit colour, so shading and material colour still show
      // through it.
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      bind_texture(texture);
      corner_state.repeat[0] = object->texture_repeat[0], corner_state.repeat[1] = object->texture_repeat[1];
      corner_state.offset[0] = object->texture_offset[0], corner_state.offset[1] = object->texture_offset[1];
    }
  } else {
    gl_set_lighting(0);
  }
  const bool textured = texture != nullptr;
  if (filled) {
    // Null while picking, since names have to be set between single surfaces; the loop below then
    // does the drawing.
    if (QBDrawCache *cache = render_object_arrays(object, textured, is_copy != 0)) {
      draw_cached_filled(cache, textured, selected, is_copy);
    } else {
      for (listitem *sl = object->geom.surfacelist; sl; sl = sl->next) {
        Surface *s = (Surface *)sl->data;
        if (s->type == SURFACE_POLYGON && s->numvert > kMaxCorners) {
          std::printf("surface vertices exceed 32768\n");
          continue;
        }
        if (!s->svlist) continue;
        // A copy's surface is picked as the control surface it comes from.
        const bool named = pick_names && naming_surfaces();
        if (named) {
          glPushName(0);
          pick_name_item(is_copy && s->source ? s->source : s);
        }
        draw_surface_filled(s, textured, selected, is_copy);
        if (named) glPopName();
      }
    }
  } else {
    // Material colours are used in every 3D view, but in a 2D view only with
    // prefs_use_rgb_for_orth. Otherwise all outlines share colour 3 when selected and 2 when not.
    const bool use_materials = !(view->is_2d() && !prefs_use_rgb_for_orth);
    if (!use_materials) set_col(selected ? 3 : 2);
    draw_surface_outlines(view, 0, use_materials, object, (object->flags & OBJECT_LOCKED) != 0, 0,
                          pick_names);
  }
  if (textured) {
    // The alpha test is switched off along with the texture, although it is not enabled in this
    // function.
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_2D);
  }
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
}

void draw_one_object(QBObject *object, int selected, QBViewWin *view, int filled) {
  if (object->type == OBJECT_TYPE_JOINT) return;
  // A shown copy replaces its original. It is passed as not selected, and its surfaces are picked
  // under the names of their control surfaces.
  if (QBObject *copy = render_shown_copy(object, view)) draw_object_surfaces(copy, 0, view, filled, 1, 1);
  else draw_object_surfaces(object, selected, view, filled, 1, 0);
}

void draw_locked_object(QBViewWin *view, QBObject *object) {
  gl_set_lighting(0);
  set_col(15);
  if (prefs_show_locked_objects_as_wireframe) {
    // The locked argument keeps surfaces from getting pick names, and without material colours the
    // outlines keep colour 15.
    draw_surface_outlines(view, 0, 0, object, 1, 0, 0);
    return;
  }
  // In 3D only mode 0 is filled. This path chooses its own colours, so colour 15 set above does
  // not carry over to the surfaces.
  draw_one_object(object, 0, view, view->is_3d() ? prefs_view3dmode == 0 : prefs_filled_orth);
}

// Draws the points by the fastest way at hand: indices into the cached positions, a separate array
// of points, or one vertex at a time. With a shown copy, only its vertices that stand for control
// vertices count.
void draw_object_vertices(QBObject *object, int selected, QBViewWin *view) {
  set_col(selected ? 5 : 4);
  glPointSize((float)prefs_vert_size);
  if (QBObject *copy = render_shown_copy(object, view)) {
    // The copy's vertices standing for control vertices: from the arrays
    // the copy is drawn from, else one by one.
    QBDrawCache *c = cache_usable(copy) ? draw_cache_get_for_lines(copy) : nullptr;
    if (c && !c->point_entries.empty()) {
      glEnableClientState(GL_VERTEX_ARRAY);
      glVertexPointer(3, GL_FLOAT, 0, c->positions.data());
      draw_elements_in_pieces(GL_POINTS, 1, (unsigned)c->point_entries.size(), c->point_entries.data());
      draw_pieces_end();
      glDisableClientState(GL_VERTEX_ARRAY);
    } else {
      glBegin(GL_POINTS);
      for (listitem *l = copy->geom.vertexlist; l; l = l->next) {
        Vertex *v = (Vertex *)l->data;
        // Without a proxy the vertex was made by the subdivision and stands for no control vertex.
        if (v->proxy) vertex_at(v);
      }
      glEnd();
    }
  } else if (QBDrawCache *c = render_object_arrays(object, false, false); c && !c->point_entries.empty()) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, c->positions.data());
    draw_elements_in_pieces(GL_POINTS, 1, (unsigned)c->point_entries.size(), c->point_entries.data());
    draw_pieces_end();
    glDisableClientState(GL_VERTEX_ARRAY);
  } else if (c) {
    // A cache without point entries still offers the points as an array of their own, three floats
    // each, so 12 floats are 4 points.
    const std::vector<float> &points = draw_cache_vertex_points(c, object);
    if (!points.empty()) {
      glEnableClientState(GL_VERTEX_ARRAY);
      glVertexPointer(3, GL_FLOAT, 0, points.data());
      draw_points_in_pieces(0, (unsigned)(points.size() / 3));
      draw_pieces_end();
      glDisableClientState(GL_VERTEX_ARRAY);
    }
  } else {
    glBegin(GL_POINTS);
    for (listitem *l = object->geom.vertexlist; l; l = l->next) vertex_at((Vertex *)l->data);
    glEnd();
  }
  glPointSize(1);
}

// Goes down through the children as well, whether or not the parent has a selected vertex. It runs
// between glBegin and glEnd, so it may send vertices but must not change state such as the point
// size.
static void selected_vertices_of(QBObject *object) {
  // The subdivided copy shown in the 3D view is the one whose preview is on;
  // this walk does not know the view, so it takes the preference of the
  // orthographic flag's kind.
  QBObject *copy = copy_to_show(object, render_orthographic ? prefs_preview_subdivisions_orth
                                                           : prefs_preview_subdivisions_3d);
  if (copy) {
    for (listitem *l = copy->geom.vertexlist; l; l = l->next) {
      Vertex *v = (Vertex *)l->data;
      // The selection flag is read from the control vertex, while the position is that of the
      // copy's vertex, so the mark sits on the smooth surface.
      if (v->proxy && (v->proxy->flags & VERTEX_SELECTED)) vertex_at(v);
    }
  } else {
    for (listitem *l = object->geom.vertexlist; l; l = l->next) {
      Vertex *v = (Vertex *)l->data;
      if (v->flags & VERTEX_SELECTED) vertex_at(v);
    }
  }
  for (listitem *l = object->children; l; l = l->next) selected_vertices_of((QBObject *)l->data);
}

void draw_selected_vertices(QBObject *object) {
  // One glBegin serves the whole tree. Colour and point size are the caller's, since the size
  // cannot change inside it.
  glBegin(GL_POINTS);
  selected_vertices_of(object);
  glEnd();
}

namespace {

// Calls f for each selected, visible surface of the object and its descendants. The second
// argument says whether the surface belongs to a copy; the selection is then that of its source,
// but the hidden flag is the copy's own.
template <typename F>
void each_selected_surface(QBObject *o, QBViewWin *view, F f) {
  if (QBObject *copy = render_shown_copy(o, view)) {
    for (listitem *l = copy->geom.surfacelist; l; l = l->next) {
      Surface *s = (Surface *)l->data;
      if (s->source && (s->source->flags & SURFACE_SELECTED) && !(s->flags & SURFACE_HIDDEN))
        f(s, true);
    }
  } else {
    for (listitem *l = o->geom.surfacelist; l; l = l->next) {
      Surface *s = (Surface *)l->data;
      if ((s->flags & SURFACE_SELECTED) && !(s->flags & SURFACE_HIDDEN)) f(s, false);
    }
  }
  for (listitem *l = o->children; l; l = l->next) each_selected_surface((QBObject *)l->data, view, f);
}

}  // namespace

// Draws what has been gathered and empties it for the next batch. Only positions are sent, so the
// surfaces take the current colour.
void SelectedArrays::flush() {
  if (!positions.empty()) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, positions.data());
    if (!triangles.empty()) draw_elements_in_pieces(GL_TRIANGLES, 3, (unsigned)triangles.size(), triangles.data());
    if (!lines.empty()) draw_elements_in_pieces(GL_LINES, 2, (unsigned)lines.size(), lines.data());
    draw_pieces_end();
    glDisableClientState(GL_VERTEX_ARRAY);
  }
  // These surfaces go through glBegin, so they wait until the vertex array is off; they need
  // neither normals nor texture coordinates.
  for (Surface *s : tessellated) tessellate_surface(s, 0, 0);
  reset();
}

void draw_selected_surfaces(QBViewWin *view, int cull) {
  QBObject *world = qb_get_world();
  if (!world) return;
  set_col(5);
  set_culling(cull != 0);
  static SelectedArrays arrays;  // kept between frames: one batch of room
  arrays.stipple = prefs_selected_surface_stipple != 0;
  if (arrays.stipple) {
    glEnable(GL_POLYGON_STIPPLE);
    glPolygonStipple(render_checkerboard());
  }
  glLineWidth((float)prefs_surface_selected_line_width);
  each_selected_surface(world, view, [](Surface *s, bool from_copy) { arrays.add(s, from_copy); });
  // Draws what is still held after the walk. Colour, stipple, culling and line width therefore
  // have to stay set until this call is done.
  arrays.flush();
  if (arrays.stipple) glDisable(GL_POLYGON_STIPPLE);
  glLineWidth(1);
  glDisable(GL_CULL_FACE);
}

void draw_light_marker(QBObject *light, int selected, int is_picking, QBViewWin *view) {
  glDisable(GL_LIGHTING);
  if (!is_picking) set_col(selected ? 5 : 4);
  float dx = 0, dy = 0;
  // Turns 6.5 pixels at the light's position into world lengths, which keeps the marker about the
  // same size on screen at any zoom.
  view->pixels_to_world(&light->loc, 6.5f, &dx, &dy);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glTranslatef(light->loc.x, light->loc.y, light->loc.z);
  const Point3 &r = render_preview.ratio;
  // Cancels the scale of a running drag so that the marker keeps its size: a ratio of 2 is
  // answered by 0.5. A ratio of 0 on some axis has no inverse, so nothing is cancelled then.
  if (render_drag_preview && render_preview.kind == PREVIEW_SCALE &&
      (light->flags & OBJECT_SELECTED) && r.x != 0 && r.y != 0 && r.z != 0)
    glScalef(1 / r.x, 1 / r.y, 1 / r.z);
  // The turns add up. The first pass draws in the x-y plane, the second in x-z after a quarter
  // turn about x, and the third in y-z after a further quarter turn about the y axis already
  // turned.
  for (int plane = 0; plane < 3; plane++) {
    if (plane == 1) glRotatef(90, 1, 0, 0);
    if (plane == 2) glRotatef(90, 0, 1, 0);
    view->draw_ellipse(0, 0, dx, dy, 4);
    glBegin(GL_LINES);
    glVertex2f(-2 * dx, 0), glVertex2f(2 * dy, 0);
    glVertex2f(0, -2 * dx), glVertex2f(0, 2 * dy);
    glEnd();
  }
  glPopMatrix();
}

void draw_object_centre_marker(QBObject *object, QBViewWin *view) {
  const int mode = qb_get_select_mode();
  const bool group_like = object->type == OBJECT_TYPE_GROUP || object->parent == qb_get_world();
  // In group mode the marker belongs to groups and to objects directly under the world; in object
  // mode to polygon objects, at whatever depth.
  if (!((mode == SELECT_MODE_GROUP && group_like) ||
        (mode == SELECT_MODE_OBJECT && object->type == OBJECT_TYPE_POLY)))
    return;
  // The preference is in pixels: 6 pixels at a scale of 3 make 2 world units. A scale of 0 or less
  // counts as 1, which avoids a division by zero.
  const float size = prefs_object_centre_size / (view->scale > 0 ? view->scale : 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glTranslatef(object->loc.x, object->loc.y, object->loc.z);
  glScalef(size, size, size);
  glBegin(GL_LINES);
  glVertex3f(-1, 0, 0), glVertex3f(1, 0, 0);
  glVertex3f(0, -1, 0), glVertex3f(0, 1, 0);
  glVertex3f(0, 0, -1), glVertex3f(0, 0, 1);
  glEnd();
  glPopMatrix();
}

void draw_object_overlay(QBObject *object, int selected, QBViewWin *view) {
  if (object->type == OBJECT_TYPE_JOINT) return;  // bones have no drawing of their own yet
  if (object->type == OBJECT_TYPE_LIGHT) {
    draw_light_marker(object, selected, picking(), view);
    return;
  }
  const bool is_3d = view->is_3d() != 0;
  QBObject *copy = render_shown_copy(object, view);
  // While picking by name, vertices are drawn only in vertex mode, so that they cannot be hit in
  // the other modes.
  if ((!picking() || qb_get_select_mode() == SELECT_MODE_VERTEX) &&
      (is_3d ? prefs_show_vertices_3d : prefs_show_vertices))
    draw_object_vertices(object, selected, view);
  // Draws the original as a wireframe cage around its smooth copy, with pick names, so that it can
  // still be selected.
  if (copy && (is_3d ? prefs_show_proxy_subdivisions_3d : prefs_show_proxy_subdivisions_orth))
    draw_object_surfaces(object, selected, view, 0, 1, 0);
  // Editing outlines appear only over filled surfaces; in a wireframe view the surfaces are lines
  // already.
  const bool outlines = is_3d ? (prefs_view3dmode == 0 && prefs_show_surfaces_3d)
                              : (prefs_show_surfaces && prefs_filled_orth);
  if (!picking() && view->showeditable && outlines) {
    gl_set_lighting(0);
    if (selected) {
      set_col(5);
    } else {
      set_col_alpha(14, prefs_edge_alpha);
      // The alpha of colour 14 has no effect unless blending is on.
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    if (copy) {
      if (prefs_smooth_surface_outlines) smoothing(true);
      // From the arrays the copy is drawn from, a drag's too.
      QBDrawCache *c = cache_usable(copy) ? draw_cache_get_for_lines(copy) : render_object_arrays(copy, false, true);
      // The arrays serve only when they hold every control line; with none, or an incomplete set,
      // the edges are walked one by one.
      if (c && c->control_lines_complete) draw_cached_control_lines(c);
      else draw_control_edges(copy, false);
      smoothing(false);
    } else {
      draw_surface_outlines(view, 0, 0, object, 0, 0, 0);
    }
    glDisable(GL_BLEND);
  }
  // The normals start from the stored centre and not from vertex_draw_position, so they are left
  // out during a drag.
  if (!render_drag_preview && !picking() && view->showeditable &&
      (is_3d ? prefs_show_3d_normals : prefs_show_normals_orth)) {
    gl_set_lighting(0);
    glColor3ub(255, 0, 255);
    glBegin(GL_LINES);
    for (listitem *l = object->geom.surfacelist; l; l = l->next) {
      Surface *s = (Surface *)l->data;
      if (s->flags & SURFACE_HIDDEN) continue;
      glVertex3f(s->centre.x, s->centre.y, s->centre.z);
      glVertex3f(s->centre.x + s->normal.x * prefs_size_show_normals,
                 s->centre.y + s->normal.y * prefs_size_show_normals,
                 s->centre.z + s->normal.z * prefs_size_show_normals);
    }
    glEnd();
  }
  QBObject *world = qb_get_world();
  if (!render_drag_preview && !is_3d && prefs_show_objectcentres && object != world) {
    // Without the depth test the centre shows even when it lies inside the object. The test is on
    // afterwards, whatever it was before.
    glDisable(GL_DEPTH_TEST);
    if (!picking()) set_col(selected ? 5 : 4);
    draw_object_centre_marker(object, view);
    glEnable(GL_DEPTH_TEST);
  }
  if (object != world && object->showname && object->name) {
    if (selected) set_col(5);
    else glColor3ub(200, 200, 200);
    view->draw_text(object->loc.x, object->loc.y, object->loc.z, object->name);
  }
}
