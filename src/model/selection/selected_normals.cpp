// Normals of the objects the selection touches.
#include "quib/normals.h"
#include "quib/pref_values.h"
#include "quib/selection.h"
#include "quib/subdivision.h"

// Runs one action on each object that is selected or has selected parts: the list is fetched,
// walked and freed here, and the functions below differ in the action they pass.
static void for_each_part_selected(void (*action)(QBObject *)) {
  listitem *objects = qb_selection_get_part_selected_objects();
  for (listitem *l = objects; l; l = l->next) action(static_cast<QBObject *>(l->data));
  list_free(&objects);
}

void selected_calc_normals(void) {
  // The preference can switch this recalculation off; selected_calc_normals_force does not consult
  // it.
  if (prefs_recalc_normals) for_each_part_selected(object_calc_normals);
}

void selected_calc_normals_force(void) { for_each_part_selected(object_calc_normals_force); }

void selected_objects_refresh(void) { for_each_part_selected(qb_object_refresh); }

void selected_refresh_subdivisions(void) { for_each_part_selected(qb_object_refresh_subdivision); }

void selected_refresh_subdivision_material(void) {
  for_each_part_selected([](QBObject *o) {
    // Objects without subdivision are passed over.
    if (qb_object_is_subdivided(o)) qb_object_refresh_subdivision_material(o);
  });
}
