/* The animation clock: setting or advancing its time makes every object of
 * the scene take the transform of its keys at that time. */
#ifndef QUIB_ANIMATOR_H
#define QUIB_ANIMATOR_H

/* The clock's current time (0 at start). */
float animator_get_current_time(void);
/* The clock's last time (60 at start). */
float animator_get_max_time(void);
/* Stores the last time; nothing is rebuilt and the current time is kept. */
void animator_set_max_time(float time);
/* Sets the time, clamped to the last time and then to at least 1, and rebuilds the scene's transforms. */
void animator_set_current_time(float time);
/* Advances the time, wrapping to 1 past the last time, and rebuilds the scene's transforms. */
void animator_advance_animation(float delta);

#endif
