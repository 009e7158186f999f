// 3D Studio files (".3ds") read and written through lib3ds.
#ifndef QUIB_FILEIO_LIB3DS_IO_H
#define QUIB_FILEIO_LIB3DS_IO_H

class QBObject;
struct Lib3dsFile;

// The most points or faces one 3DS mesh can hold (16-bit counts and indexes).
constexpr int k3dsMaxMeshItems = 65535;

// The importer function of "3DS": a new world of groups and polygon objects
// (possibly empty), or null after a console message when lib3ds cannot load
// the file (it runs in the reader process; the reason is noted for the
// import message), or after a message box when the file it loaded is
// inconsistent (then nothing is added to the palette or the texture table).
QBObject *do_lib3ds_load(const char *file_name);
// The importer proper, on a file as lib3ds read it with its keyframer
// evaluated: the world, or null after the message box for faces that name
// points their mesh lacks. `file_name` is where textures are searched from.
QBObject *lib3ds_file_to_world(Lib3dsFile *file, const char *file_name);
// The exporter function of "3DS": writes the palette materials used and the
// whole world (`top` is not used). Objects with more points or faces than a
// 3DS mesh holds are written as several meshes. 1 on success, 0 after the
// failure was printed.
int lib3ds_export(const char *file_name, QBObject *top);

#endif
