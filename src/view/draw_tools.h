// The create tools as the mouse handling reaches them: drawing polygons,
// polylines and lines point by point, dragging out primitives and placing
// lights. The mouse code calls these at fixed moments of a press, a motion
// and a release.
//
// A line drawing is a chain of undo steps: "new object" (the object with
// its first vertex), one "add vertex" per further click and "end object
// drawing". While it runs, the drawing remembers its start step; it ends,
// recording nothing more, when that step is undone or destroyed or when its
// object leaves the scene.
#ifndef QUIB_VIEW_DRAW_TOOLS_H
#define QUIB_VIEW_DRAW_TOOLS_H

#include "quib/undo_steps.h"
#include "quib/vector.h"

class QBObject;
class QBViewWin;
struct Surface;
struct Vertex;

// Finishes a line drawing in progress (polygon, polyline or line) as an
// object, redraws and refreshes the interface; nothing when none is in
// progress.
void cancel_draw_object(void);
// A press with a primitive tool (circle .. sphere, block): creates the
// primitive at the press point of the interaction record.
void draw_tool_press(QBViewWin *view, int x, int y);
// Pointer motion in a line-drawing mode, button held or not: the read-out of
// the pointer's point (snapped to the grid, and to a near vertex when
// snap_near is set), with its distance from the last vertex drawn.
void draw_tool_show_coors(QBViewWin *view, Point3 *point, int x, int y);
// Motion with a button held in a primitive tool: the primitive follows.
void draw_tool_motion(QBViewWin *view, Point3 *point, int x, int y);
// The release of a line-drawing, primitive or light tool press.
void draw_tool_release(QBViewWin *view, Point3 *point, int x, int y, int button);

// ---- the pieces behind the mouse (no view needed) ----

// A release of the line tool `mode` (polygon, polyline, line) at the point
// (already snapped) with the button; `projection` is the view's, for the
// texture coordinates of the finished object. May set draw_mode to 108.
void draw_line_release(int mode, int projection, Point3 *point, int button);
// The object being drawn, or null.
QBObject *draw_object_in_progress(void);
// The current point of a primitive drag from the start s and the pointer p
// for the plane's face code: Control makes a square (or cube); a solid
// (box, cylinder, sphere, block) without Control gets the mean in-plane
// extent as its depth.
Point3 draw_tool_corner(const Point3 &s, const Point3 &p, int axis_code, bool solid, bool control);
// The press of a primitive tool: the unit primitive added to the world as
// its step; returns it (null for a mode that is no primitive tool).
QBObject *draw_primitive_press(int mode, int axis_code, const Point3 &start);
// The release of a primitive drag: the primitive sized to the box from the
// start to c, or (a click) moved by c.
void draw_primitive_release(const Point3 &start, const Point3 &c);
// A light placed at the point as the step "add light"; 1 when added.
int draw_light_at(Point3 *point);

// The steps of a line drawing.
class UndoableDrawObjectStart : public UndoableSelection {
 public:
  QBObject *object;
  Surface *surface;
  int projection; /* of the view where the drawing started */
  int detached;   /* 1 while the object is out of the scene and the step's */

  UndoableDrawObjectStart(QBObject *object, Surface *surface, int projection);
  ~UndoableDrawObjectStart() override;
  void execute() override;
  void undo() override;
  void redo() override;
};

class UndoableDrawObjectAddVertex : public Undoable {
 public:
  Vertex *vertex;
  int detached; /* 1 while the vertex and its corner are the step's */
  Surface *surface;
  QBObject *object;
  SVertex *corner; /* the corner made once and kept, so later steps find it */

  UndoableDrawObjectAddVertex(QBObject *object, Surface *surface, Vertex *vertex);
  ~UndoableDrawObjectAddVertex() override;
  void execute() override;
  void undo() override;
};

// Selects the finished object; undo also takes back the texture
// coordinates and the location the finishing computed.
class UndoableDrawObjectEnd : public UndoableSelection {
 public:
  Surface *surface;
  QBObject *object;
  std::vector<Point3> before_coords, after_coords; /* (u, v, -) per corner */
  Point3 before_loc, after_loc;

  UndoableDrawObjectEnd(QBObject *object, Surface *surface);
  ~UndoableDrawObjectEnd() override;
  void execute() override;
  void undo() override;
  void redo() override;
};

#endif
