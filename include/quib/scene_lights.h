/* Lights and guides around the scene of a frame: the headlights, the light
 * objects of the scene, the grids and axis guide of the orthographic views
 * and the grid and axes of the 3D view. GL light 0 is the headlight; lights
 * 1 to 7 take the first seven visible, unlocked light objects. */
#ifndef QUIB_SCENE_LIGHTS_H
#define QUIB_SCENE_LIGHTS_H

class QBViewWin;

/* GL lights 0..7 off; the light count of the frame 0. */
void render_clear_lights(void);
/* The 3D view's headlight: at the walking camera, or fixed to the eye of a
 * spinning one; off when the preference headlight is 0. */
void render_headlight_3d(QBViewWin *view);
/* The filled orthographic view's directional headlight along its axis. */
void render_headlight_orth(QBViewWin *view);
/* The scene's light objects as GL lights 1..7. */
void render_scene_lights(void);
/* Number of scene lights set in this frame. */
int render_light_count(void);
/* The 3D grid in the plane y = 0 and the 3D axes. */
void draw_3d_grid(void);
void draw_3d_axes(void);

#endif
