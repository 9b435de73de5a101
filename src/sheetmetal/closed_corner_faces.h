// A two-bend closed corner recognised again from the model (its corner edge carries close-corner
// role 3 or 19): its faces by role, and the chains of side faces beside it.
#pragma once

#include "taglist/tag_list.h"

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
