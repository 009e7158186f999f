// Helpers for the functions that create and register the run-time classes.
#ifndef QUIB_MODEL_CLASS_REGISTRY_H
#define QUIB_MODEL_CLASS_REGISTRY_H

class QBClass;

// The registered superclass of that name. When it is missing the class
// registry was built out of order: prints "can't find superclass <superclass>
// of class <class_label>" on the console and ends the program with code 0.
QBClass *class_find_superclass_or_exit(const char *superclass, const char *class_label);

#endif
