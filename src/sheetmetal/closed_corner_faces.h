// A two-bend closed corner recognised again from the model (its corner edge carries close-corner
// role 3 or 19): the corner edge from faces of the corner, its faces by role, and the face sets
// of its history-free record.
#pragma once

#include "taglist/tag_list.h"

struct TWSMGRLFaceSets;

// The corner edge of the closed corner the faces belong to; *cornerEdge stays 0 when the faces
// touch three outer bends or no corner is found. 0 or a failure status.
[[nodiscard]] int TWSMFindCornerEdgeFromFaces(TAG_LIST *faces, int *cornerEdge);
// The faces of the two-bend closed corner at the edge: the edge's kind (1 a relief edge next to a
// sheet-metal face, 0 a concave corner edge), the base face, the two outer bends, their flange
// faces, the chains of faces at the bends' ends, the side, outer and corner faces (cornerFaces[0]
// the relief face of kind 1). 0; 0x80070057 when the edge is not such a corner edge or a face is
// missing; 0x80004005 or the failing query's status.
[[nodiscard]] int TWSMFindCloseCornerFaces(int edge, int *kind, int *baseFace, int bends[2], int flangeFaces[2],
                                           TAG_LIST chains[2], int sideFaces[2], int outerFaces[2],
                                           int cornerFaces[3]);
// Adds the face, then follows one chain of side faces from it: a parallel neighbour (and on from
// it), else a neighbour joining it smoothly. 0 or the last lookup's status.
[[nodiscard]] int TWSMCollectParallelNonSMFaces(int face, TAG_LIST *faces);
// Refills the record with the corner's faces: sets 0 and 1 the two sides' corner faces, 3 and 4
// the side faces, 6 and 7 the bends with their other-layer faces; code the tag, kind 2.
[[nodiscard]] int TWSMCollect2BendCornerMapFaces(int bendA, int bendB, int flangeA, int flangeB, int sideFaceA,
                                                 int sideFaceB, int treatmentFace, int tag, int treatmentCode,
                                                 TWSMGRLFaceSets *record);
