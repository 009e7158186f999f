/* The whole exported interface of the program, for plug-ins: every header
 * under quib/. A plug-in includes this one file and links against nothing;
 * the functions resolve from the program when the plug-in is loaded. */
#ifndef QUIB_H
#define QUIB_H

#include "quib/app.h"
#include "quib/colour.h"
#include "quib/command.h"
#include "quib/edge.h"
#include "quib/entity.h"
#include "quib/file_choosers.h"
#include "quib/file_registry.h"
#include "quib/group.h"
#include "quib/hierarchy.h"
#include "quib/image.h"
#include "quib/list.h"
#include "quib/material.h"
#include "quib/menu.h"
#include "quib/mesh.h"
#include "quib/messages.h"
#include "quib/model_file.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/palette.h"
#include "quib/plugin.h"
#include "quib/pref_values.h"
#include "quib/prefs.h"
#include "quib/primitives.h"
#include "quib/selection.h"
#include "quib/tcl.h"
#include "quib/texture.h"
#include "quib/texture_loader.h"
#include "quib/tokens.h"
#include "quib/triangle_files.h"
#include "quib/triangulate.h"
#include "quib/undo.h"
#include "quib/undo_steps.h"
#include "quib/vector.h"
#include "quib/vertex.h"
#include "quib/vertex_marks.h"

#endif
