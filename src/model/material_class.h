// Registration of the "material" run-time class, done once by init_classes.
#ifndef QUIB_MODEL_MATERIAL_CLASS_H
#define QUIB_MODEL_MATERIAL_CLASS_H

void register_material_class(void);

#endif
