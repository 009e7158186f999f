// Run-time classes: resource lookup along the superclass chain, the class
// registry, making entities by class name, and the start-up registration.
#include "model/class_registry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "quib/command.h"
#include "quib/entity.h"
#include "model/object_classes.h"
#include "quib/camera.h"
#include "quib/image.h"
#include "quib/view.h"
#include "quib/window.h"
#include "quib/material.h"

static listitem *registry = nullptr;  // of QBClass, in registration order

QBClass::QBClass() : name(nullptr), superclass(nullptr), resources(nullptr) {}

QBClass::QBClass(const char *class_name, QBClass *super)
    : name(string_copy(class_name)), superclass(super), resources(nullptr) {}

QBResource *QBClass::find_resource(const char *resource_name) {
  for (listitem *l = resources; l; l = l->next) {
    QBResource *r = (QBResource *)l->data;
    if (std::strcmp(r->name, resource_name) == 0) return r;
  }
  return superclass ? superclass->find_resource(resource_name) : nullptr;
}

QBEntity *QBClass::new_instance() {
  std::printf("new_instance for class %s - method MUST be overridden by subclasses\n",
              name ? name : "");
  return nullptr;
}

void QBClass::add_resource(const char *resource_name, const char *type, int offset, int size,
                           int flags) {
  debugf("adding resource to class: %s, name %s type %s, offset %d, size %d\n", name ? name : "",
         resource_name, type, offset, size);
  QBResource *r = (QBResource *)myalloc(sizeof(QBResource));
  r->name = string_copy(resource_name);
  r->type = string_copy(type);
  r->offset = offset;
  r->size = size;
  r->flags = flags;
  list_add_item(&resources, r);
}

void qb_register_class(QBClass *c) {
  debugf("qb_register_class: %s\n", c->name);
  list_add_item(&registry, c);
}

QBClass *qb_find_class(const char *class_name) {
  for (listitem *l = registry; l; l = l->next) {
    QBClass *c = (QBClass *)l->data;
    if (c->name && std::strcmp(c->name, class_name) == 0) return c;
  }
  return nullptr;
}

QBEntity *qb_new_entity(const char *class_name) {
  debugf("NEW ENTITY of class %s\n", class_name);
  QBClass *c = qb_find_class(class_name);
  if (!c) {
    std::printf("qb_new_entity: no class of name '%s' was found\n", class_name);
    return nullptr;
  }
  QBEntity *e = c->new_instance();
  if (!e) {
    std::printf("qb_new_entity: new_instance for class '%s' returned NULL - class is probably "
                "abstract, or new_instance method has not been supplied.",
                class_name);
    std::fflush(stdout);
  }
  return e;
}

int qb_class_exists(void *c) {
  for (listitem *l = registry; l; l = l->next)
    if (l->data == c) return 1;
  return 0;
}

int qb_resource_exists(void *r) {
  for (listitem *l = registry; l; l = l->next)
    for (listitem *res = ((QBClass *)l->data)->resources; res; res = res->next)
      if (res->data == r) return 1;
  return 0;
}

QBClass *class_find_superclass_or_exit(const char *superclass, const char *class_label) {
  QBClass *c = qb_find_class(superclass);
  if (!c) {
    std::printf("can't find superclass %s of class %s\n", superclass, class_label);
    std::fflush(stdout);
    std::exit(0);
  }
  return c;
}

void init_classes(void) {
  static bool done = false;
  if (done) return;
  done = true;
  // Handles of entities, classes and resources travel through Tcl; the
  // dispatcher accepts a `p` word only when one of these checks knows it.
  qb_register_handle_check(qb_entity_exists);
  qb_register_handle_check(qb_class_exists);
  qb_register_handle_check(qb_resource_exists);

  // The registration order is fixed: object, group, world, light, joint,
  // camera, material, image, window, view. Each class's own module provides
  // its init_and_register_class_<name>() and it is called here in that order.
  init_and_register_class_object();
  init_and_register_class_group();
  init_and_register_class_world();
  init_and_register_class_light();
  init_and_register_class_joint();
  init_and_register_class_camera();
  init_and_register_class_material();
  init_and_register_class_image();
  init_and_register_class_window();
  init_and_register_class_view();
}
