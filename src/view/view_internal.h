// Links between the view modules that are not part of the exported interface.
#ifndef QUIB_VIEW_VIEW_INTERNAL_H
#define QUIB_VIEW_VIEW_INTERNAL_H

#include <functional>

class QBCamera;

// A camera value was set by name: the view that owns it checks its timer.
void views_camera_changed(QBCamera *camera);

// The view goes away: an interaction its press started ends here.
class QBViewWin;
void view_mouse_forget(QBViewWin *view);

// Before a view's first frame: one frame of a small selected scene drawn
// into its back buffer and not shown, so the GL builds what it keeps for
// such drawing now (view_warm_up.cpp). Once per view; the view going away is
// forgotten.
void view_warm_up(QBViewWin *view);
void view_warm_up_forget(QBViewWin *view);
// Calls `draw` with the warm-up's small selected world in place of the
// scene, its selection record and the plug-ins' render hooks; all of them
// are put back afterwards, also when `draw` throws.
void view_with_stand_in_scene(const std::function<void()> &draw);

#endif
