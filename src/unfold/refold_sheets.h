// Lists, clash tests and frames shared by the refold of bend faces and the unfold of faces
// lying alongside a bend: the faces lying on a bend face, whether two bodies clash or overlap,
// the fold matrix of a bend's neighbour and the refold frame of a bend from its axis data.
#pragma once

#include "math/tw_math.h"
#include "taglist/tag_list.h"

// Adds the faces that run alongside the bend face (coaxial or parallel, facing its way) beyond
// the faces next to it; side faces joining the bend to its other layer are never added. 0, or
// 0x80004005 when an id or query fails.
int TWSMFindFacesLyingOnBendFace(int bendFace, TAG_LIST *faces);
// True when the kernel clash test finds any clash between the two bodies.
bool TWSMDoBodiesClash(int bodyA, int bodyB);
// True when the bodies abut, coincide or touch.
bool TWSMDoBodiesOverlap(int bodyA, int bodyB);
// The fold matrix of the bend's first Face1-side face (the identity for a reference-thickness
// face; the layer-1 twin's for a face on the other layer); non-zero on success.
int TWSMGetFoldMatrixOfBendNeighbour(int bendFace, TWTmat *out);
// The frame in which the bend's axis runs along y and its normal along z, from the bend's
// stored axis data; non-zero on success.
int TWSMGetBendAxisFrame(int bendFace, TWTmat *out);
