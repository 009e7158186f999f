// Cloning, copying settings, deleting objects, ungrouping, and locations
// computed from an object's contents.
#include <cstdio>
#include <cstring>

#include "model/geometry_store.h"
#include "model/edges/edge_table.h"
#include "quib/edge.h"
#include "quib/hierarchy.h"
#include "quib/object.h"
#include "quib/selection.h"

// ---- Cloning ----

QBObject *object_clone(QBObject *object) {
  debugf("object_clone Start %p\n", (void *)object);
  // The copy is created from the source's class name. If that fails, nothing has been touched yet
  // and the caller gets nullptr.
  QBObject *copy = (QBObject *)qb_new_entity(object->get_class_name());
  if (!copy) return nullptr;
  object_copy_data(object, copy);
  // Records: a vertex and its node each, a surface, its node and about
  // four corners with their nodes each.
  GeomScope scope(copy, 2 * (size_t)object->geom.numvert + 10 * (size_t)object->geom.numsurface);
  if (object->geom.vertexlist) {
    for (listitem *l = object->geom.vertexlist; l; l = l->next) {
      Vertex *v = (Vertex *)l->data;
      Vertex *c = vertex_clone(v);
      // While the copy runs, scratch links each source vertex to its clone. A corner finds its new
      // vertex without a search, and surfaces that shared a vertex share the clone too.
      v->scratch = c;
      object_add_vertex_head(copy, c);
    }
    for (listitem *l = object->geom.surfacelist; l; l = l->next) {
      Surface *s = (Surface *)l->data;
      Surface *n = new_surface();
      listitem *tail = nullptr;
      for (listitem *c = s->svlist; c; c = c->next) {
        SVertex *corner = (SVertex *)c->data;
        Vertex *cv = (Vertex *)corner->vertex->scratch;
        if (!cv) {
          // A corner whose vertex is not the object's: give the copy its own.
          cv = vertex_clone(corner->vertex);
          corner->vertex->scratch = cv;
          object_add_vertex_head(copy, cv);
        }
        // tail carries the end of the corner list from one round to the next, so the corners keep
        // the source's order without walking the list for each one.
        tail = list_add_item_fast(&n->svlist, tail, new_svertex(cv, corner->u, corner->v));
        n->numvert++;
      }
      surface_copy_properties(s, n);
      object_add_surface_head(copy, n);
    }
    // Leave the scratch links idle again.
    for (listitem *l = object->geom.vertexlist; l; l = l->next) ((Vertex *)l->data)->scratch = nullptr;
    // The corners need a pass of their own because some of their vertices may not be in the
    // object's vertex list. A link left behind would make a later clone take a vertex of this copy
    // for its own.
    for (listitem *l = object->geom.surfacelist; l; l = l->next)
      for (listitem *c = ((Surface *)l->data)->svlist; c; c = c->next)
        ((SVertex *)c->data)->vertex->scratch = nullptr;
  }
  // Children come after the links are cleared because the recursion uses the same scratch fields.
  // A child that cannot be cloned is left out and the others go on.
  for (listitem *k = object->children; k; k = k->next) {
    QBObject *kid = object_clone((QBObject *)k->data);
    if (kid) object_add_child(copy, kid);
  }
  debugf("clone done\n");
  return copy;
}

// Replaces a text field; a null text leaves the field null. The old string is freed before the new
// one is read, so text must not be the field's own string.
static void copy_text(char **field, const char *text) {
  if (*field) myfree(*field);
  *field = nullptr;
  if (text) string_set_value(field, text);
}

// Copies settings only: geometry, children and parent are left as they are. Source and target must
// be different objects, because copy_text frees the target's strings first.
int object_copy_data(QBObject *source, QBObject *target) {
  copy_text(&target->name, source->name);
  copy_text(&target->data, source->data);
  copy_text(&target->url, source->url);
  const unsigned int copied = OBJECT_SELECTED | OBJECT_LOCKED | OBJECT_VISIBLE;
  // Just these three bits come from the source. A locked target with some other flag set, given a
  // source that is only visible, ends up visible, unlocked and with its other flag kept.
  target->flags = (target->flags & ~copied) | (source->flags & copied);
  target->selection_order = source->selection_order;
  target->has_texture = source->has_texture;
  target->texture_index = source->texture_index;
  std::memcpy(target->texture_repeat, source->texture_repeat, sizeof target->texture_repeat);
  std::memcpy(target->texture_offset, source->texture_offset, sizeof target->texture_offset);
  target->loc = source->loc;
  std::memcpy(target->rotation, source->rotation, sizeof target->rotation);
  target->crease_angle = source->crease_angle;
  target->subdivision_level = source->subdivision_level;
  target->showname = source->showname;
  target->folded = source->folded;
  // Crease angle and subdivision level may just have changed, so the target's subdivision is
  // marked for renewal.
  target->flags |= OBJECT_SUBDIV_DIRTY;
  // The result is the folded value just copied, not a sign of success.
  return target->folded;
}

// ---- Deleting ----

void object_delete_actual(QBObject *object, int clean_up) {
  if (!object) {
    std::printf("NULL object passed to object_delete!\n");
    return;
  }
  debugf("object_delete_actual %s %p, type %d\n", object->name ? object->name : "",
         (void *)object, object->type);
  // Deleting the last child can lead the clean-up back to this same parent. The flag, set before
  // the children are visited, makes that second call return at once.
  if (object->flags & OBJECT_DELETING) return;
  object->flags |= OBJECT_DELETING;

  if (object == get_current_object()) reset_current_object();
  if (object_is_light(object)) unregister_light(object);
  object->free_subdivisions();

  for (listitem *k = object->children; k;) {
    // The next link is read first because the child takes itself out of this very list while it is
    // deleted.
    listitem *next = k->next;
    debugf("object_delete deleting child of %s %p\n", object->name ? object->name : "",
           (void *)object);
    object_delete_actual((QBObject *)k->data, 1);
    k = next;
  }

  // With clean_up set, a parent left empty may be deleted as well; without it the parent stays.
  if (object->parent) {
    if (clean_up)
      object_remove_child(object->parent, object);
    else
      object_remove_child_nocleanup(object->parent, object);
  }

  myfree(object->name);
  object->name = nullptr;
  myfree(object->data);
  object->data = nullptr;
  myfree(object->url);
  object->url = nullptr;
  debugf("freeing all %d surfaces and list\n", object->geom.numsurface);
  // The edge cache refers to the geometry: it goes first. A big object's
  // store is then emptied in bulk with the lists.
  edge_cache_free(object->edges);
  object->edges = nullptr;
  geom_free_lists(&object->geom.surfacelist, &object->geom.vertexlist);
  geom_object_released(object);
  object->geom.numsurface = object->geom.numvert = 0;
  debugf("freeing childrenlist\n");
  list_free(&object->children);
  object->numchildren = 0;
  debugf("exterminating object  %p\n", (void *)object);
  delete object;
  debugf("end object_delete \n");
}

// The parent may go along with its last child, so a caller must not use it afterwards without
// checking that it still exists.
void object_delete(QBObject *object) { object_delete_actual(object, 1); }
void object_delete_nocleanup(QBObject *object) { object_delete_actual(object, 0); }

void object_free(QBObject *object) {
  debugf("OBJECT_FREE %p\n", (void *)object);
  if (!object) {
    std::printf("object_free called will NULL object - please report\n");
    return;
  }
  object_delete_actual(object, 0);
}

// An object named twice in a list, or deleted with an earlier one (a parent
// emptied by the clean-up), is no longer a live entity: it is skipped.
void objectlist_delete(listitem *list) {
  // The list must not be the parent's own children list: deleting takes entries out of that one
  // while this loop still needs l->next. The list itself stays the caller's to free.
  for (listitem *l = list; l; l = l->next)
    if (l->data && qb_entity_exists(l->data)) object_delete((QBObject *)l->data);
}

// Unlike objectlist_delete, this leaves emptied parents in place and frees the list as well.
void objectlist_free(listitem **list) {
  debugf("objectlist_free\n");
  for (listitem *l = *list; l; l = l->next) {
    if (!l->data) {
      std::printf("NULL object passed to object_delete!\n");
      continue;
    }
    if (qb_entity_exists(l->data)) object_delete_actual((QBObject *)l->data, 0);
  }
  list_free(list);
}

QBObject *object_ungroup(QBObject *object) {
  QBObject *world = qb_get_world();
  // The loop walks a copy of the list because each removal changes object->children. After the
  // last removal the group may be gone, so nothing below reads it.
  listitem *kids = list_clone(object->children);
  for (listitem *k = kids; k; k = k->next) {
    QBObject *kid = (QBObject *)k->data;
    object_remove_child(object, kid);  // deletes the emptied group after the last one
    object_add_child(world, kid);
  }
  list_free(&kids);
  return nullptr;
}

// ---- Location from contents ----

static const float big = 3.4028e38f;

// The bounds start inside out so that the first point sets both. With x from 2 to 6 the centre is
// 2 + 4 * 0.5 = 4. Callers check for vertices first, since max - min of the starting values
// overflows a float.
static bool bound_centre(QBObject *object, Point3 *centre) {
  Point3 max = {-big, -big, -big}, min = {big, big, big};
  object->find_bound(&max, &min);
  centre->x = min.x + (max.x - min.x) * 0.5f;
  centre->y = min.y + (max.y - min.y) * 0.5f;
  centre->z = min.z + (max.z - min.z) * 0.5f;
  return true;
}

// Each child counts once whatever its size: locations (0,0,0) and (4,2,0) give (2,1,0). Without
// children the result is the origin and nothing is divided.
static Point3 children_mean(QBObject *object) {
  Point3 sum = {0, 0, 0};
  int n = 0;
  for (listitem *k = object->children; k; k = k->next, n++) {
    Point3 &p = ((QBObject *)k->data)->loc;
    sum.x += p.x;
    sum.y += p.y;
    sum.z += p.z;
  }
  if (n) sum = Point3{sum.x / n, sum.y / n, sum.z / n};
  return sum;
}

// The object's own vertices take precedence over its children, whose locations are used as they
// stand. With neither, loc is unchanged.
void object_calculate_centre(QBObject *object) {
  if (object->type != OBJECT_TYPE_POLY && object->type != OBJECT_TYPE_GROUP) return;
  if (object->geom.vertexlist)
    bound_centre(object, &object->loc);
  else if (object->children)
    object->loc = children_mean(object);
}

// Children are finished first because the mean is taken from their new locations. Here they take
// precedence over the object's own vertices, and an object with neither ends at the origin.
void object_calculate_centre_recurse(QBObject *object) {
  if (object == (QBObject *)qb_get_world()) return;
  object->loc = Point3{0, 0, 0};
  for (listitem *k = object->children; k; k = k->next)
    object_calculate_centre_recurse((QBObject *)k->data);
  if (object->children)
    object->loc = children_mean(object);
  else if (object->geom.vertexlist)
    bound_centre(object, &object->loc);
}

void object_calculate_mincentre(QBObject *object) {
  if (object == (QBObject *)qb_get_world()) return;
  for (listitem *k = object->children; k; k = k->next)
    object_calculate_mincentre((QBObject *)k->data);
  object->loc = Point3{0, 0, 0};
  // Children at (1,5,0) and (3,2,4) give (1,2,0). An object with neither children nor vertices
  // keeps the huge starting value, so it cannot lower its parent's minimum.
  if (object->children || !object->geom.vertexlist) {
    Point3 m = {big, big, big};
    for (listitem *k = object->children; k; k = k->next) {
      Point3 &p = ((QBObject *)k->data)->loc;
      if (p.x < m.x) m.x = p.x;
      if (p.y < m.y) m.y = p.y;
      if (p.z < m.z) m.z = p.z;
    }
    object->loc = m;
  } else {
    Point3 max = {-big, -big, -big}, min = {big, big, big};
    object->find_bound(&max, &min);
    object->loc = min;
  }
}
