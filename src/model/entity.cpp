// Entities: the class link, and reading and writing values by resource name,
// by type name and from text.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "model/entity_manager.h"
#include "model/resource_value.h"
#include "quib/entity.h"
#include "quib/vector.h"

// ---------------------------------------------------------------- entities

QBEntity::QBEntity() : qbclass(nullptr) {}

// A null class is reported, but the entity is still made. Its class name is then null, is_class
// gives 0 and get_resource finds nothing.
QBEntity::QBEntity(QBClass *c) : qbclass(c) {
  if (!c) std::printf("QBEntity::QBEntity: new entity with NULL class is illegal\n");
}

QBEntity::~QBEntity() {}

void QBEntity::finalize() {}

// Asked by set_value_from_string before it writes; 0 refuses the value. This version accepts
// everything.
int QBEntity::allow_set_value(QBResource *, void *) { return 1; }

// Called by set_value_from_string once the new value is in place. The plain set_value calls
// neither of these two hooks.
void QBEntity::value_was_set(QBResource *, void *) {}

QBClass *QBEntity::get_class() { return qbclass; }

const char *QBEntity::get_class_name() { return qbclass ? qbclass->name : nullptr; }

void QBEntity::set_class(QBClass *c) {
  if (!c) std::printf("QBEntity::set_class: entity with NULL class is illegal\n");
  qbclass = c;
}

// Compares the exact name of the entity's own class, case included; superclasses are not looked
// at.
int QBEntity::is_class(const char *name) {
  return qbclass && qbclass->name && std::strcmp(qbclass->name, name) == 0;
}

// The resource goes to the class, so it holds for all entities of that class. `offset` counts
// bytes from the start of the QBEntity, as value_address uses it. Without a class nothing is
// added.
void QBEntity::add_resource(const char *name, const char *type, int offset, int size, int flags) {
  if (qbclass) qbclass->add_resource(name, type, offset, size, flags);
}

QBResource *QBEntity::get_resource(const char *name) {
  if (!qbclass) {
    std::printf("QBEntity::get_resource: entity %p has no class!\n", (void *)this);
    return nullptr;
  }
  return qbclass->find_resource(name);
}

QBGlobalEntity::QBGlobalEntity() { entity_manager_add(this); }

QBGlobalEntity::QBGlobalEntity(QBClass *c) : QBEntity(c) { entity_manager_add(this); }

// The class name can still be read here, because the QBEntity part is destroyed only after this
// body has run.
QBGlobalEntity::~QBGlobalEntity() {
  debugf("entity destructor (%s)\n", get_class_name() ? get_class_name() : "");
  entity_manager_remove(this);
}

// ---------------------------------------------------------------- values

namespace {

// Nothing checks the offset here: it must lie inside the object that the resource was registered
// for.
char *value_address(QBEntity *entity, const QBResource *r) {
  return reinterpret_cast<char *>(entity) + r->offset;
}

// Finds the resource and checks its type; console messages name the caller.
QBResource *typed_resource(QBEntity *entity, const char *name, const char *type,
                           const char *caller) {
  QBResource *r = entity->get_resource(name);
  if (!r) {
    std::printf("QBEntity %s: resource %s not found in entity\n", caller, name);
    return nullptr;
  }
  // Types are compared as text, so asking for "int" on a "boolean" resource fails although both
  // take 4 bytes.
  if (std::strcmp(r->type, type) != 0) {
    std::printf("QBEntity %s: resource %s not type '%s' (type is %s)\n", caller, name, type,
                r->type);
    return nullptr;
  }
  return r;
}

// Writes the value `value` points to (for "string", the text itself).
int write_res_value(QBEntity *entity, QBResource *r, void *value) {
  // The number of bytes follows from the type name, while get_value copies r->size bytes, so a
  // resource must be registered with the size that fits its type.
  char *at = value_address(entity, r);
  const char *t = r->type;
  if (!std::strcmp(t, "int") || !std::strcmp(t, "boolean") || !std::strcmp(t, "float")) {
    // The bits are copied without conversion, so `value` must already point to the exact type.
    std::memcpy(at, value, 4);
  } else if (!std::strcmp(t, "uchar")) {
    std::memcpy(at, value, 1);
  } else if (!std::strcmp(t, "ushort")) {
    std::memcpy(at, value, 2);
  } else if (!std::strcmp(t, "entity") || !std::strcmp(t, "list")) {
    // `value` is the address of a pointer, not the pointer itself, which is why the setters below
    // pass &list and &other.
    std::memcpy(at, value, sizeof(void *));
  } else if (!std::strcmp(t, "point") || !std::strcmp(t, "rgb")) {
    std::memcpy(at, value, 3 * sizeof(float));
  } else if (!std::strcmp(t, "string")) {
    // The field holds a char pointer. string_set_value may change it, so it is copied out, updated
    // and stored back. The field must hold a valid pointer or null before the first write.
    char *text = nullptr;
    std::memcpy(&text, at, sizeof text);
    string_set_value(&text, (const char *)value);
    std::memcpy(at, &text, sizeof text);
  } else {
    std::printf("write_res_value: unknown resource type %s for resource %s\n", t, r->name);
    return 0;
  }
  return 1;
}

// A whole signed decimal number naming a live global entity.
bool parse_entity_handle(const char *text, void **out) {
  // strtoll sets errno on overflow but never clears it, so an old ERANGE would reject a good
  // number. The tests on `end` refuse text without digits and text with a tail, such as "12ab".
  errno = 0;
  char *end = nullptr;
  long long v = std::strtoll(text, &end, 10);
  if (end == text || *end || errno == ERANGE) return false;
  *out = (void *)(intptr_t)v;
  // `out` is already written at this point, so its value counts only when the result is true.
  return qb_entity_exists(*out) != 0;
}

}  // namespace

// The destination needs room for r->size bytes, such as three floats for a point. For strings,
// lists and entities only the pointer is copied, so the entity and the caller then share what it
// points to.
int QBEntity::get_value(const char *name, const char *type, void *destination) {
  QBResource *r = typed_resource(this, name, type, "get_value_of_type");
  if (!r) return 0;
  std::memcpy(destination, value_address(this, r), (size_t)r->size);
  return 1;
}

// Writes directly once name and type match; allow_set_value is not asked.
int QBEntity::set_value(const char *name, const char *type, void *value) {
  QBResource *r = typed_resource(this, name, type, "set_value_of_type");
  if (!r) return 0;
  return write_res_value(this, r, value);
}

// Turns the text into a value of the resource's type, asks allow_set_value, writes, then calls
// value_was_set. A result of 1 does not prove a change: it is also returned for an unknown boolean
// word, a list resource or a refused value.
int QBEntity::set_value_from_string(const char *name, const char *text) {
  QBResource *r = get_resource(name);
  if (!r) {
    std::printf("QBEntity::set_value_from_string: resource '%s' not found in entity of class %s\n",
                name, get_class_name() ? get_class_name() : "(none)");
    return 0;
  }
  debugf("Entity %p set_value_from_string res %s, type %s, value '%s'\n", (void *)this, r->name,
         r->type, text);
  const char *t = r->type;
  ResourceValue v;
  // Clearing the whole value matters for points and colours: "1 2" fills two components and leaves
  // the third at 0.
  std::memset(&v, 0, sizeof v);
  void *value = &v;
  if (!std::strcmp(t, "int")) {
    // Text that does not start with a number gives 0.
    v.i = std::atoi(text);
  } else if (!std::strcmp(t, "uchar")) {
    // The cast keeps the low 8 bits, so "300" is stored as 44.
    v.uc = (unsigned char)std::atoi(text);
  } else if (!std::strcmp(t, "ushort")) {
    // Here the low 16 bits stay: "70000" is stored as 4464.
    v.us = (unsigned short)std::atoi(text);
  } else if (!std::strcmp(t, "float")) {
    v.f = (float)std::atof(text);
  } else if (!std::strcmp(t, "entity")) {
    // A reference must name a live entity, or it would be followed later.
    if (!parse_entity_handle(text, &v.p)) {
      std::printf("set_value_from_string: '%s' is not a live entity for resource %s\n", text,
                  r->name);
      return 0;
    }
  } else if (!std::strcmp(t, "boolean")) {
    if (!strcasecmp(text, "true") || !strcmp(text, "1")) {
      v.i = 1;
    } else if (!strcasecmp(text, "false") || !strcmp(text, "0")) {
      v.i = 0;
    } else {
      std::printf("unknown value for boolean resource %s: '%s'\n", r->name, text);
      return 1;
    }
  } else if (!std::strcmp(t, "string")) {
    // For strings write_res_value expects the text itself, so `value` leaves the local union and
    // points to the caller's text.
    value = (void *)text;
  } else if (!std::strcmp(t, "point") || !std::strcmp(t, "rgb")) {
    std::sscanf(text, "%f %f %f", &v.xyz[0], &v.xyz[1], &v.xyz[2]);
  } else if (!std::strcmp(t, "list")) {
    std::printf("set_value_from_string: operation not possible with list resource type %s %s\n", t,
                r->name);
    return 1;
  } else {
    std::printf("set_value_from_string: unknown resource type %s for resource %s\n", t, r->name);
    return 0;
  }
  // value_was_set must come after the write, so that an override reading the entity sees the new
  // value.
  if (allow_set_value(r, value)) {
    write_res_value(this, r, value);
    value_was_set(r, value);
  }
  return 1;
}

// ---------------------------------------------------------------- exported

QBClass *qb_entity_get_class(QBEntity *entity) { return entity->get_class(); }

const char *qb_entity_get_class_name(QBEntity *entity) { return entity->get_class_name(); }

int qb_entity_is_class(QBEntity *entity, const char *name) { return entity->is_class(name); }

// Tests the class first so that a missing class and a missing resource give different messages.
QBResource *qb_entity_get_resource(QBEntity *entity, const char *name) {
  if (!entity->get_class()) {
    std::printf("qb_entity_get_resource: no class found for entity\n");
    return nullptr;
  }
  QBResource *r = entity->get_resource(name);
  if (!r) std::printf("qb_entity_get_resource: resource %s not found in entity\n", name);
  return r;
}

int qb_entity_get_value(QBEntity *entity, const char *name, const char *type, void *destination) {
  return entity->get_value(name, type, destination);
}

int qb_entity_set_value(QBEntity *entity, const char *name, const char *type, void *value) {
  return entity->set_value(name, type, value);
}

// This getter and those below fix the type name, so a resource of another type is reported and the
// destination stays untouched.
int qb_entity_get_int_value(QBEntity *entity, const char *name, int *destination) {
  return entity->get_value(name, "int", destination);
}

int qb_entity_get_entity_value(QBEntity *entity, const char *name, QBEntity **destination) {
  return entity->get_value(name, "entity", destination);
}

int qb_entity_get_float_value(QBEntity *entity, const char *name, float *destination) {
  return entity->get_value(name, "float", destination);
}

int qb_entity_get_boolean_value(QBEntity *entity, const char *name, int *destination) {
  return entity->get_value(name, "boolean", destination);
}

// Hands out the entity's own pointer, not a copy of the text; a later set may replace it.
int qb_entity_get_string_value(QBEntity *entity, const char *name, char **destination) {
  return entity->get_value(name, "string", destination);
}

int qb_entity_get_point_value(QBEntity *entity, const char *name, Point3 *destination) {
  return entity->get_value(name, "point", destination);
}

int qb_entity_get_rgb_value(QBEntity *entity, const char *name, float *destination) {
  return entity->get_value(name, "rgb", destination);
}

int qb_entity_get_list_value(QBEntity *entity, const char *name, listitem **destination) {
  return entity->get_value(name, "list", destination);
}

// The address of the parameter is enough, as the value is copied before the call returns.
int qb_entity_set_int_value(QBEntity *entity, const char *name, int value) {
  return entity->set_value(name, "int", &value);
}

int qb_entity_set_boolean_value(QBEntity *entity, const char *name, int value) {
  return entity->set_value(name, "boolean", &value);
}

int qb_entity_set_float_value(QBEntity *entity, const char *name, float value) {
  return entity->set_value(name, "float", &value);
}

// `value` is already the address of the three floats, so it is passed on as it is.
int qb_entity_set_point_value(QBEntity *entity, const char *name, Point3 *value) {
  return entity->set_value(name, "point", value);
}

int qb_entity_set_rgb_value(QBEntity *entity, const char *name, float r, float g, float b) {
  float rgb[3] = {r, g, b};
  return entity->set_value(name, "rgb", rgb);
}

// The cast only drops const to fit the void pointer; write_res_value reads the text as const
// again.
int qb_entity_set_string_value(QBEntity *entity, const char *name, const char *text) {
  return entity->set_value(name, "string", (void *)text);
}

// Stores the list head only: the nodes are not copied, so entity and caller share them.
int qb_entity_set_list_value(QBEntity *entity, const char *name, listitem *list) {
  return entity->set_value(name, "list", &list);
}

// The pointer is stored without a lookup, so null can be set here; only the text form requires a
// live entity.
int qb_entity_set_entity_value(QBEntity *entity, const char *name, QBEntity *other) {
  return entity->set_value(name, "entity", &other);
}

int qb_entity_set_value_from_string(QBEntity *entity, const char *name, const char *text) {
  return entity->set_value_from_string(name, text);
}
