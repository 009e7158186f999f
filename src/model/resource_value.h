// A resource's value held outside its entity: one member per type name.
#ifndef QUIB_MODEL_RESOURCE_VALUE_H
#define QUIB_MODEL_RESOURCE_VALUE_H

#include "quib/list.h"

union ResourceValue {
  int i;              // "int", "boolean"
  unsigned char uc;   // "uchar"
  unsigned short us;  // "ushort"
  float f;            // "float"
  void *p;            // "entity"
  char *s;            // "string"
  listitem *l;        // "list"
  float xyz[3];       // "point", "rgb"
};

#endif
