// A two-bend closed corner recognised again from the model (its corner edge carries close-corner
// role 3 or 19): the corner edge from faces of the corner, and the face sets of its history-free
// record. The faces by role are sheet metal's (closed_corner_faces.h).
#pragma once

#include "taglist/tag_list.h"

struct TWSMGRLFaceSets;

// The corner edge of the closed corner the faces belong to; *cornerEdge stays 0 when the faces
// touch three outer bends or no corner is found. 0 or a failure status.
[[nodiscard]] int TWSMFindCornerEdgeFromFaces(TAG_LIST *faces, int *cornerEdge);
// Refills the record with the corner's faces: sets 0 and 1 the two sides' corner faces, 3 and 4
// the side faces, 6 and 7 the bends with their other-layer faces; code the tag, kind 2.
[[nodiscard]] int TWSMCollect2BendCornerMapFaces(int bendA, int bendB, int flangeA, int flangeB, int sideFaceA,
                                                 int sideFaceB, int treatmentFace, int tag, int treatmentCode,
                                                 TWSMGRLFaceSets *record);
