// Persistent names of grown faces, taken from the names of their neighbours through the loft
// and sweep bind data.
#pragma once

#include "taglist/tag_list.h"

// Status written when a naming pass fails.
inline constexpr int kTWExtendNamingFailed = 12;

// Neighbours of a face a pass names it from.
enum : int { kTWExtendNameByEdges = 0, kTWExtendNameByFaces = 1 };

// One pass: each face of the list whose neighbours (its edges, or its neighbouring faces) carry
// names gets bind data of their host tokens and segment ids and leaves the list. *progress (may be
// null) counts the faces named. 0 or a negative code.
[[nodiscard]] int KrMExtendSurfaceNamingPass(int owner, TAG_LIST *faces, int reference, int context, int mode,
                                             int *progress);
// Names the faces in passes by their edges until none is left or the passes stop naming any;
// then one pass by their neighbouring faces. 0 or a negative code (*status then 12).
[[nodiscard]] int KrMTopLevelExtendSurfaceNamingApi(int owner, TAG_LIST *faces, int reference, int context, int unused,
                                                    int bindData, int *status);
// The face's edges that carry no name go into edges and leave others (may be null).
[[nodiscard]] int TWCollectFaceEdgesWithoutMoniker(int face, TAG_LIST *edges, TAG_LIST *others);
