// The completion of rounds and chamfers recorded on edges: the kernel makes the blend faces, and
// each new face is named after the edge it replaced.
#pragma once

#include "taglist/tag_list.h"

// Makes the blend faces of the recorded blends of the body and names them (bind data under
// "KrMRoundPatchBindFunction" and the name of the edge each replaced). *namingStatus gets 0 or
// the first naming failure. 0 on success; non-zero when the kernel could not make the blends
// (the body is then as before the call) or a face could not be named.
[[nodiscard]] int KrMFixBlendsAndNameRoundFaces(int namingOwner, TAG_LIST *edges, int body, int namingId,
                                                int *namingStatus, int, int, int, int, unsigned version,
                                                int featureType, int flag, int, int, int, int);
