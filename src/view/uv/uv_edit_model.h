// The texture-coordinate editor's state and its changes, apart from its
// window: which surfaces it edits, what is selected in it (whole surfaces or
// single corners), the box around the selection, the view's pan and zoom,
// and every change of coordinates as one undoable step. Nothing here draws;
// the window reads the state and is told to refresh through a hook.
#ifndef QUIB_VIEW_UV_EDIT_MODEL_H
#define QUIB_VIEW_UV_EDIT_MODEL_H

#include <string>
#include <vector>

#include "quib/list.h"
#include "quib/undo_steps.h"

class QBImage;
class QBObject;
struct SVertex;
struct Surface;

enum { UV_SELECT_SURFACES = 0, UV_SELECT_CORNERS = 1 };

struct UVBox {
  float min_u = 0, min_v = 0, max_u = 0, max_v = 0;
  int valid = 0;
  int extent = 0;  // 0 when the box is a single point
};

class UVEditModel {
 public:
  int tex_w = 256, tex_h = 256;        // texture size in pixels
  float pan_x = 0, pan_y = 0;          // in texture pixels
  float centre_x = 0, centre_y = 0;    // half the window's size
  float scale = 1;                     // zoom
  float repeat[2] = {1, 1}, offset[2] = {0, 0};
  QBImage *image = nullptr;            // the edited object's texture, or null
  std::string texture_name;
  int select_mode = UV_SELECT_SURFACES;
  std::vector<Surface *> edited;
  std::vector<Surface *> selected_surfaces;
  std::vector<SVertex *> selected_corners;
  UVBox box;
  QBObject *object = nullptr;          // the edited object, or null

  // Edits the model's wholly selected surfaces, else all surfaces of the
  // current object; selects everything in it.
  void rebuild();
  // Lets go of every surface and the object (the world they lived in left).
  void forget();
  // Drops surfaces that are no longer live surfaces of the edited object
  // (undo may have replaced them), and corners no longer on those.
  void prune();

  void select_all();
  void clear_selection();
  // 0 surfaces, 1 corners; other values and the current mode change nothing.
  void set_select_mode(int mode);
  // The corners the selection covers (each once).
  std::vector<SVertex *> selection_corners() const;
  void compute_box();
  float box_centre_u() const { return (box.min_u + box.max_u) / 2; }
  float box_centre_v() const { return (box.min_v + box.max_v) / 2; }

  // Window pixels (y downwards) and texture coordinates.
  void uv_to_window(float u, float v, float *x, float *y) const;
  void window_to_uv(float x, float y, float *u, float *v) const;
  void offset_to_uv(float dx, float dy, float *du, float *dv) const;

  // Replaces (neither flag), adds to or removes from the selection what lies
  // in the window rectangle; a rectangle without size becomes a square of
  // the pick range around the point.
  void pick(float x0, float y0, float x1, float y1, int add, int remove);

  // The undoable changes of the selection's coordinates; each records its
  // step, changes the coordinates, recomputes the box and refreshes.
  void move(float du, float dv, const char *name = "move texture coords");
  void move_to(float u, float v);
  void rotate(float degrees);
  void flip(int horizontal);
  // A drag of the resize handle by (dx, dy) window pixels.
  void resize(int handle, float dx, float dy, int uniform);
  void size_to(float width, float height);
  void snap_to_side(const char *side);
  void snap_to_edges(int axes);
  void snap_together();
  void remap(int type);
  void unwrap();
  // Corner locks for unwrapping; return how many changed.
  int lock(int on);

  // Zoom by n steps of the preferences.
  void zoom(int steps);

  // Texts of the info labels.
  std::string info_label() const;
  std::string info_label2() const;
  std::string scale_label() const;

  // The fixed point and factors of a resize drag, for the window's outline.
  void resize_factors(int handle, float dx, float dy, int uniform, float *fixed_u, float *fixed_v, float *fu,
                      float *fv) const;
  // The rotation of a point about the box centre as `rotate` turns it.
  void rotate_point(float degrees, float *u, float *v) const;

 private:
  int record(const char *name);
  void scale_selection(float fixed_u, float fixed_v, float fu, float fv);
  void changed();
};

// A change of coordinates made in the editor: undo and redo also refresh an
// open editor (its lists pruned, its box recomputed).
class UndoableUVEditCoors : public UndoableChangeTextureCoords {
 public:
  UndoableUVEditCoors(listitem *surfaces, listitem *corners);
  void undo() override;
  void redo() override;
};

// The open editor's state, or null while none is open.
extern UVEditModel *uv_edit_model;
// Called after every change of the open editor's state: the window redraws
// and refreshes its labels (null in the unit tests).
extern void (*uv_edit_refresh)(void);

#endif
