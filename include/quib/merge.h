/* Merging objects: moving one object's geometry into another (also used by
 * the boolean operations) and the `object_merge` command, which joins the
 * selected objects into one new object as the whole-world step "merge".
 *
 * Ownership: the strip functions take the source object and its whole tree
 * from the caller and free it; the target keeps everything moved into it. */
#ifndef QUIB_MERGE_H
#define QUIB_MERGE_H

class QBObject;

/* Moves every vertex and surface of the source and, recursively, of its
 * descendants to the front of the target's lists (vertices are not joined),
 * then deletes the emptied source without deleting an emptied parent.
 * Nothing happens when either is null or they are the same object, or when
 * the target lies inside the source's tree. Cost: linear in the source's
 * geometry. */
void strip_object(QBObject *source, QBObject *target);

/* Moves every surface of the source and its descendants into the target,
 * pointing each corner at the target's vertex at exactly the same place
 * (-0 equals 0), or at a new vertex put first in the target; the source's
 * vertices are freed and the source is deleted (an emptied parent other
 * than the world goes too). Same refusals as strip_object. Cost: linear in
 * both objects' geometry (an index of positions, no pairwise search). */
void strip_object_reuse_vertices(QBObject *source, QBObject *target);

/* Handler of `object_merge`: the selected polygon objects with vertices, in
 * selection order, become one new object in the first one's place (its
 * settings, all their geometry and their descendants' geometry); a light
 * among them or fewer than two refuse with a message box and record
 * nothing. An object whose ancestor is also selected is taken in with that
 * ancestor only once. */
void selected_object_merge(void);

#endif
