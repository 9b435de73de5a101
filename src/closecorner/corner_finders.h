// Walking round a corner: the corner vertices and faces of a three-bend corner, the corner vertex
// that has mold edges, the bends at an edge's ends, and every corner edge between the faces of a
// list. The corner-edge and bend finders and the corner edges between faces are published in
// services.h.
#pragma once

#include "closecorner/services.h"
#include "taglist/tag_list.h"

// The corner face's vertices on the first and on the second bend of a curved corner edge.
[[nodiscard]] int TWSMFindCurvedCornerVertices(int cornerEdge, int vertices[2]);
// Appends the corner faces round a three-bend corner, walked from the sheet face next to the
// corner face.
[[nodiscard]] int TWSMCollectCurvedCornerFaces(int previous, int sheetFace, int cornerFace, TAG_LIST *faces);
// The entity's vertex with more than one mold edge (the nearer to the reference of two).
[[nodiscard]] int TWSMFindCornerVertexWithMoldEdges(int entity, int reference, int *vertex);
// The first bend at each end of the edge that is not at the other end.
[[nodiscard]] int TWSMFindBendsAtEdgeEnds(int edge, int bends[2]);
// Closes again every corner recorded on a pair of bends: two bend faces whose group ids name each
// other and whose close-corner roles are the same treatment (107 with its diameter in the size)
// lose those records and their corner is closed (closure 103, gap 0, version 6, the corner
// edge's length as thickness). 0; the driver's negative status; 0x80004005 when a record cannot
// be read or removed. Pairs without a corner edge are passed over.
[[nodiscard]] int TWSMRecloseCornersBetweenBendPairs(int body);
