// The entity commands of the interface scripts: values by resource name,
// the entity manager's lists, classes and their resources.
#include <cstdio>
#include <cstring>

#include "model/entity_manager.h"
#include "model/resource_value.h"
#include "model/scene_state.h"
#include "quib/material.h"
#include "quib/object.h"
#include "quib/command.h"
#include "quib/entity.h"

// Carries out script commands that take entities, classes and resources as raw pointers and answer
// through the command result. Commands given an entity or resource pointer test that it still
// exists before reading through it, since a script can hold a handle longer than the thing lives.
// Values are found through the resource's offset, size and type name, so one reader serves every
// class. The set and get value commands print a message when they refuse; the short getters just
// leave the result as it was.
void command_entity_set_value(QBEntity *entity, char *name, char *text) {
  if (!qb_entity_exists(entity)) {
    std::printf("entity_set_value (%s): Entity %p does not exist\n", name, (void *)entity);
    return;
  }
  // Counts, lists, types and sizes mirror what the program keeps elsewhere;
  // writing them from text would let them drift from what they describe.
  QBResource *r = entity->get_resource(name);
  // An unknown name gives a null resource and passes this test, so it is left to the setter below.
  if (r && (r->flags & 1)) {
    std::printf("entity_set_value: resource '%s' is managed by the program and cannot be set\n",
                name);
    return;
  }
  qb_entity_set_value_from_string(entity, name, text);
  // Objects and materials are what a model file keeps; views and cameras
  // are not.
  if (dynamic_cast<QBObject *>(entity) || dynamic_cast<QBMaterial *>(entity)) scene_changed();
}

void command_entity_get_value_as_string(QBEntity *entity, char *name) {
  if (!qb_entity_exists(entity)) {
    std::printf("entity_get_value_as_string (%s): Entity %p does not exist\n", name,
                (void *)entity);
    return;
  }
  QBResource *r = entity->get_resource(name);
  if (!r) {
    std::printf("command_entity_get_value_as_string: resource '%s' not found in entity of class "
                "%s\n",
                name, entity->get_class_name() ? entity->get_class_name() : "(none)");
    std::printf("resource %s not found in object\n", name);
    return;
  }
  ResourceValue v;
  // Bytes the copy below does not fill read as zero, so a resource smaller than the member read
  // from the union still gives a defined value.
  std::memset(&v, 0, sizeof v);
  // A negative size must become 0 before the cast, or it would turn into a huge unsigned count.
  size_t size = r->size < 0 ? 0 : (size_t)r->size;
  std::memcpy(&v, reinterpret_cast<char *>(entity) + r->offset,
              size < sizeof v ? size : sizeof v);
  const char *t = r->type;
  if (!std::strcmp(t, "int") || !std::strcmp(t, "boolean")) {
    command_result_append_int(v.i);
  } else if (!std::strcmp(t, "uchar")) {
    command_result_append_int(v.uc);
  } else if (!std::strcmp(t, "ushort")) {
    command_result_append_int(v.us);
  } else if (!std::strcmp(t, "float")) {
    command_result_append_float(v.f);
  } else if (!std::strcmp(t, "entity")) {
    command_result_append_address(v.p);
  } else if (!std::strcmp(t, "string")) {
    // A null string adds nothing, so a script sees the same as for an empty one.
    if (v.s) command_result_append_string(v.s);
  } else if (!std::strcmp(t, "point") || !std::strcmp(t, "rgb")) {
    // %g keeps six significant digits: 0.1234567 reaches the script as 0.123457.
    command_result_appendf("%g %g %g", (double)v.xyz[0], (double)v.xyz[1], (double)v.xyz[2]);
  } else if (!std::strcmp(t, "list")) {
    for (listitem *l = v.l; l; l = l->next) {
      command_result_append_address(l->data);
      command_result_append_string(" ");
    }
  } else {
    std::printf("unknown resource type (%s) in command_entity_get_value_as_string\n", t);
  }
}

// Writes a space after each address, the last one included, so successive calls can extend one
// list without joining two handles.
static void append_handles(listitem *list) {
  for (; list; list = list->next) {
    command_result_append_address(list->data);
    command_result_append_string(" ");
  }
}

void com_entitymanager_get_all(void) {
  // Reversing a copy gives oldest first and leaves the manager's own list untouched; the copy is
  // freed once written.
  listitem *oldest_first = list_clone_reverse(entity_manager_list());
  append_handles(oldest_first);
  list_free(&oldest_first);
}

void com_entitymanager_get_by_class(char *class_name) {
  // The manager's list is newest first; putting each match at the head of a
  // new list gives them oldest first.
  listitem *matches = nullptr;
  for (listitem *l = entity_manager_list(); l; l = l->next)
    if (((QBEntity *)l->data)->is_class(class_name)) list_add_item_head(&matches, l->data);
  append_handles(matches);
  list_free(&matches);
}

void com_class_get_resources_local(QBClass *c) { append_handles(c->resources); }

void com_class_get_resources(QBClass *c) {
  if (!qb_class_exists(c)) return;
  // The class's own resources come first, then those of each superclass up to the root.
  for (; c; c = c->superclass) append_handles(c->resources);
}

void command_resource_get_name(QBResource *resource) {
  if (qb_resource_exists(resource)) command_result_append_string(resource->name);
}

void command_resource_get_type(QBResource *resource) {
  if (qb_resource_exists(resource)) command_result_append_string(resource->type);
}

void command_resource_get_flags(QBResource *resource) {
  if (qb_resource_exists(resource)) command_result_append_int(resource->flags);
}

void command_entity_get_class(QBEntity *entity) {
  if (qb_entity_exists(entity)) command_result_append_address(entity->get_class());
}

void command_entity_get_class_name(QBEntity *entity) {
  // The name can be null even for a live entity, hence the second test.
  if (qb_entity_exists(entity) && entity->get_class_name())
    command_result_append_string(entity->get_class_name());
}

void command_entity_get_resource(QBEntity *entity, char *name) {
  if (qb_entity_exists(entity)) command_result_append_address(qb_entity_get_resource(entity, name));
}
