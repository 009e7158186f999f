/* Entities, run-time classes and named resources.
 *
 * Every long-lived thing of the scene is an entity whose run-time class gives
 * it a name-based face: its values (resources) are listed, read and written by
 * resource name and type name. Entities derived from QBGlobalEntity are in the
 * entity manager's list for their whole life, so a handle that comes back from
 * Tcl can be checked with qb_entity_exists. */
#ifndef QUIB_ENTITY_H
#define QUIB_ENTITY_H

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
  QBClass(const char *name, QBClass *superclass);
  virtual QBResource *find_resource(const char *name);
  /* Makes a new entity of this class; the base prints a message and returns
   * null (abstract classes keep it). */
  virtual QBEntity *new_instance();
  virtual ~QBClass() {}
  void add_resource(const char *name, const char *type, int offset, int size, int flags);
};

class QBEntity {
 public:
  QBClass *qbclass;

  QBEntity();
  explicit QBEntity(QBClass *c);
  virtual ~QBEntity();
  virtual void finalize();
  virtual int allow_set_value(QBResource *resource, void *value);
  virtual void value_was_set(QBResource *resource, void *value);

  QBClass *get_class();
  const char *get_class_name();
  void set_class(QBClass *c);
  int is_class(const char *name);
  void add_resource(const char *name, const char *type, int offset, int size, int flags);
  QBResource *get_resource(const char *name);
  int get_value(const char *name, const char *type, void *destination);
  int set_value(const char *name, const char *type, void *value);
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

/* Class registry. */
void qb_register_class(QBClass *c);
QBClass *qb_find_class(const char *name);
/* Null (with a console message) for an unknown or abstract class. */
QBEntity *qb_new_entity(const char *class_name);
void init_classes(void);
/* Whether the pointer is a registered class, or a resource of one (handles
 * that scripts pass back). */
int qb_class_exists(void *c);
int qb_resource_exists(void *r);

/* Entity access by resource name. 1 on success, 0 on failure (reported on the
 * console). Typed readers write into the caller's destination; strings and
 * lists stay owned by the entity. */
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

/* Property lists. */
prop *qb_new_prop(const char *name, const char *type, const char *value);
void qb_prop_free(prop *p);
listitem *qb_proplist_duplicate(listitem *list);
prop *qb_proplist_get_prop(listitem *list, const char *name);
char *qb_proplist_get_value(listitem *list, const char *name);
int qb_proplist_set_value(listitem **list, const char *name, const char *type, const char *value);

#endif
