// Face services of the hem family that no hem operation calls today: the edge and layer face a
// face list meets, a normal comparison, and the removal of a side face left coplanar with its
// neighbour at an edge.
#pragma once

#include "taglist/tag_list.h"

// For the first face of *faces with an edge in *edges: that edge in *edge and, among the edge's
// faces, the last one with the sheet-metal face attribute in *face (0 when none). Both stay 0
// when no face meets the list. 0, or 0x80004005 when the kernel fails (traced).
[[nodiscard]] int GetAssociatedEdgeAndLayerFace(TAG_LIST *faces, TAG_LIST *edges, int *edge, int *face);
// 1 when the two planar faces' outward normals point the same way (the math library's
// direction equality), else 0; 0 also when a face has no plane normal.
[[nodiscard]] int TWSMCompareFaceNormals(int faceA, int faceB);
// At an edge between a face without sheet-metal attributes (W) and another face: the no-merge
// markers come off the edges W shares with the other face; when a face beside W, itself
// without sheet-metal attributes, lies in W's plane (same normal, within 1e-8) and meets the
// other face too, W is deleted and its neighbour grown over the gap, and *edge becomes the
// other face's edge on the old edge's line. 0x80004005 when the edge does not have
// exactly two faces, neither is free of the attributes, or the kernel fails.
[[nodiscard]] int TWSMDeleteCoplanarSideFaceAtEdge(int *edge);
