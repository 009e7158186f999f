/* Entities, run-time classes and named resources.
 *
 * Every long-lived thing of the scene is an entity whose run-time class gives
 * it a name-based face: its values (resources) are listed, read and written by
 * resource name and type name. Entities derived from QBGlobalEntity are in the
 * entity manager's list for their whole life, so a handle that comes back from
 * Tcl can be checked with qb_entity_exists. */
#ifndef QUIB_ENTITY_H
#define QUIB_ENTITY_H

#include <stddef.h>

#include "quib/list.h"

class QBEntity;

/* One named, typed value of a class. Type names: "int", "entity", "uchar",
 * "ushort", "float", "boolean", "string", "point", "rgb", "list". Flag 1 marks
 * values the program manages itself (counts, lists, types). */
struct QBResource {
  char *name;
  char *type;
  int offset;
  int size;
  int flags;
};

class QBClass {
 public:
  char *name;
  QBClass *superclass;
  listitem *resources; /* of QBResource, in the order added */

  QBClass();
  /* Copies the name; no resources yet. */
  QBClass(const char *name, QBClass *superclass);
  /* The first own resource of that exact name, else the superclass's. */
  virtual QBResource *find_resource(const char *name);
  /* Makes a new entity of this class; the base prints a message and returns
   * null (abstract classes keep it). */
  virtual QBEntity *new_instance();
  virtual ~QBClass() {}
  /* Appends a resource (texts copied). */
  void add_resource(const char *name, const char *type, int offset, int size, int flags);
};

class QBEntity {
 public:
  QBClass *qbclass;

  QBEntity();
  explicit QBEntity(QBClass *c);
  virtual ~QBEntity();
  virtual void finalize();
  /* Asked before a value set from text is written: 1 writes, 0 skips. */
  virtual int allow_set_value(QBResource *resource, void *value);
  /* Told after a value set from text was written. */
  virtual void value_was_set(QBResource *resource, void *value);

  QBClass *get_class();
  /* The class's name (owned by the class), null without a class. */
  const char *get_class_name();
  void set_class(QBClass *c);
  /* 1 when the entity's own class has that exact name (superclasses do not
   * count). */
  int is_class(const char *name);
  /* Adds the resource to the entity's class. */
  void add_resource(const char *name, const char *type, int offset, int size, int flags);
  QBResource *get_resource(const char *name);
  /* Copies the resource's size bytes to the destination when the type name
   * matches; 1, or 0 with a console message. */
  int get_value(const char *name, const char *type, void *destination);
  /* Writes the value `value` points to (for "string" the text itself, which
   * is copied) when the type name matches; 1 or 0. */
  int set_value(const char *name, const char *type, void *value);
  /* Converts the text by the resource's type and writes it when
   * allow_set_value agrees; 0 for an unknown resource or type, or an entity
   * handle that names no live entity. Lists are never set from text. */
  int set_value_from_string(const char *name, const char *text);
};

/* In the entity manager's list (newest first) from construction to
 * destruction. */
class QBGlobalEntity : public QBEntity {
 public:
  QBGlobalEntity();
  explicit QBGlobalEntity(QBClass *c);
  virtual ~QBGlobalEntity();
};

/* A property: three owned texts, as the model reader collects them. */
struct prop {
  char *name;
  char *type;
  char *value;
};

/* Adds to class `cls` the resource `name` of type `type_name` for the member
 * `member` of the entity class `type`, `size` bytes wide. Entity classes use
 * single inheritance from QBEntity, so a member's offset within its class is
 * its offset from the entity's address (the handle). A statement. */
#define QB_CLASS_ADD_RESOURCE(cls, type, member, name, type_name, size, flags)         \
  do {                                                                                \
    _Pragma("GCC diagnostic push")                                                    \
    _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")                          \
    (cls)->add_resource((name), (type_name), (int)offsetof(type, member), (size), (flags)); \
    _Pragma("GCC diagnostic pop")                                                     \
  } while (0)

/* Class registry. */
/* Appends the class to the registry (the registry keeps the pointer). */
void qb_register_class(QBClass *c);
/* The first registered class of that exact name, or null. */
QBClass *qb_find_class(const char *name);
/* Null (with a console message) for an unknown or abstract class. */
QBEntity *qb_new_entity(const char *class_name);
/* Registers the run-time classes in their fixed order and the handle checks
 * for entities, classes and resources; runs once (later calls do nothing). */
void init_classes(void);
/* Whether the pointer is a registered class, or a resource of one (handles
 * that scripts pass back). Linear in the classes and their resources. */
int qb_class_exists(void *c);
int qb_resource_exists(void *r);

/* Entity access by resource name. 1 on success, 0 on failure (reported on the
 * console). Typed readers write into the caller's destination; strings and
 * lists stay owned by the entity. */
/* 1 when the pointer is a live QBGlobalEntity (O(1)). */
int qb_entity_exists(void *entity);
QBClass *qb_entity_get_class(QBEntity *entity);
const char *qb_entity_get_class_name(QBEntity *entity);
int qb_entity_is_class(QBEntity *entity, const char *name);
QBResource *qb_entity_get_resource(QBEntity *entity, const char *name);
int qb_entity_get_value(QBEntity *entity, const char *name, const char *type, void *destination);
int qb_entity_set_value(QBEntity *entity, const char *name, const char *type, void *value);
int qb_entity_get_int_value(QBEntity *entity, const char *name, int *destination);
int qb_entity_get_entity_value(QBEntity *entity, const char *name, QBEntity **destination);
int qb_entity_get_float_value(QBEntity *entity, const char *name, float *destination);
int qb_entity_get_boolean_value(QBEntity *entity, const char *name, int *destination);
int qb_entity_get_string_value(QBEntity *entity, const char *name, char **destination);
struct Point3;
int qb_entity_get_point_value(QBEntity *entity, const char *name, Point3 *destination);
int qb_entity_get_rgb_value(QBEntity *entity, const char *name, float *destination);
int qb_entity_get_list_value(QBEntity *entity, const char *name, listitem **destination);
int qb_entity_set_int_value(QBEntity *entity, const char *name, int value);
int qb_entity_set_boolean_value(QBEntity *entity, const char *name, int value);
int qb_entity_set_float_value(QBEntity *entity, const char *name, float value);
int qb_entity_set_point_value(QBEntity *entity, const char *name, Point3 *value);
int qb_entity_set_rgb_value(QBEntity *entity, const char *name, float r, float g, float b);
int qb_entity_set_string_value(QBEntity *entity, const char *name, const char *text);
int qb_entity_set_list_value(QBEntity *entity, const char *name, listitem *list);
int qb_entity_set_entity_value(QBEntity *entity, const char *name, QBEntity *other);
int qb_entity_set_value_from_string(QBEntity *entity, const char *name, const char *text);

/* Command handlers (results in the command result text). Each checks that
 * its handle names the right kind of live thing and gives no result when not. */
/* entity_set_value: sets a value from text; program-managed resources
 * (flag 1) are refused. */
void command_entity_set_value(QBEntity *entity, char *name, char *text);
/* entity_get_value: the value as text. */
void command_entity_get_value_as_string(QBEntity *entity, char *name);
/* entitymanager_get_all: every global entity, oldest first. */
void com_entitymanager_get_all(void);
/* entitymanager_get_by_class: the global entities of that exact class name. */
void com_entitymanager_get_by_class(char *class_name);
/* entity_class_get_resources: the class's resources, then its superclasses'. */
void com_class_get_resources(QBClass *c);
/* The class's own resources only (no command). */
void com_class_get_resources_local(QBClass *c);
void command_resource_get_name(QBResource *resource);
void command_resource_get_type(QBResource *resource);
void command_resource_get_flags(QBResource *resource);
/* entity_get_class, entity_get_class_name, entity_get_resource ("0" when the
 * entity has no resource of that name). */
void command_entity_get_class(QBEntity *entity);
void command_entity_get_class_name(QBEntity *entity);
void command_entity_get_resource(QBEntity *entity, char *name);

/* Property lists. */
/* A new myalloc property with copies of the three texts; null when out of
 * memory. */
prop *qb_new_prop(const char *name, const char *type, const char *value);
/* Frees the three texts; the record stays the caller's. */
void qb_prop_free(prop *p);
/* A new list of copies of every property, in order. */
listitem *qb_proplist_duplicate(listitem *list);
/* The first property of that exact name, or null; its value text, or null. */
prop *qb_proplist_get_prop(listitem *list, const char *name);
char *qb_proplist_get_value(listitem *list, const char *name);
/* Replaces the value of an existing property (its type stays) and returns 1;
 * otherwise appends a new property and returns 0. */
int qb_proplist_set_value(listitem **list, const char *name, const char *type, const char *value);

#endif
