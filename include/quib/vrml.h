/* VRML and Inventor files: the importer of VRML 1.0 and Inventor 2.1 ascii
 * text, and the exporters of VRML 1.0, Inventor 2.1, VRML 2.0 and VRML 2.0
 * prototypes. The exporters write the file beside its target and rename it
 * over it, so a failed write keeps an earlier file of that name. */
#ifndef QUIB_VRML_H
#define QUIB_VRML_H

#include <stdio.h>

class QBObject;

/* Reads a VRML 1.0 or Inventor 2.1 ascii file into a new world (the
 * caller's): separators become groups, face and line sets surfaces, cubes,
 * spheres and cylinders primitives, Material nodes palette materials;
 * null after a message naming the file and the fault. */
QBObject *qb_import_vrml(const char *file_name);
/* Writes `top`'s children as a VRML 1.0 file; 1, or 0 after a message. */
int write_vrml1(const char *file_name, QBObject *top);
/* The same with the Inventor 2.1 heading; 1, or 0 after a message. */
int write_inventor(const char *file_name, QBObject *top);
/* Writes `top`'s children as one VRML 2.0 Group; 1, or 0 after a message. */
int write_vrml2(const char *file_name, QBObject *top);
/* Writes each child of `top` as a VRML 2.0 PROTO; 1, or 0 after a message. */
int write_vrml2_proto(const char *file_name, QBObject *top);
/* Writes the Material and MaterialBinding nodes of the materials that the
 * tree's surfaces use, numbering them (qb_material_set_index); 1, or 0 when
 * writing fails. */
int output_vrml_palette(FILE *file, QBObject *top);

#endif
