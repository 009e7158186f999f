// Registration of the object classes, called by init_classes in the fixed
// class order (object, group, world, light, joint, ...).
#ifndef QUIB_MODEL_OBJECT_CLASSES_H
#define QUIB_MODEL_OBJECT_CLASSES_H

void init_and_register_class_object(void);
void init_and_register_class_group(void);
void init_and_register_class_world(void);
void init_and_register_class_light(void);
void init_and_register_class_joint(void);

#endif
