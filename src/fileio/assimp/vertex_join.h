// The import library's join of identical vertices (its post-processing step
// that gives each mesh one vertex per distinct position and attributes),
// done in one hashed pass where the outcome is certain: the library's own
// step sorts every position along an axis and searches around each one,
// which costs most of a large read. Used by the reader process after the
// library has read a file without that step.
#ifndef QUIB_FILEIO_VERTEX_JOIN_H
#define QUIB_FILEIO_VERTEX_JOIN_H

#include <assimp/scene.h>

// Joins the vertices of every mesh of the scene as the library's step does
// (the same vertices in the same order, the same faces) and returns true;
// returns false, changing nothing, when a mesh is one whose outcome this
// pass cannot be sure of (bones, animated shapes, a mesh without faces or
// with vertices no face uses, gaps in its coordinate or colour sets,
// coordinates that are not finite or tiny, two different positions within
// the distance the library may join, or two vertices at one position
// that are not equal but whose normals and first texture coordinates are
// within the library's tolerance, as when only their colours differ): the
// caller then runs the library's own step.
bool join_identical_vertices(aiScene *scene);

#endif
