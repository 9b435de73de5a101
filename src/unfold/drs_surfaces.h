// The developed-surface construction surfaces of a part: the surfaces carrying the DRS geometry
// attribute, which bends reference by identifier, their move with a piece and their clean-up.
#pragma once

#include <utility>
#include <vector>

#include "math/tw_math.h"
#include "taglist/tag_list.h"

// (old, new) kernel identifiers of moved construction surfaces.
using TWSMMovedSurfaceIds = std::vector<std::pair<int, int>>;

// The part's construction surfaces that carry the DRS geometry attribute, in the kernel's
// order; 1, or 0 on failure.
[[nodiscard]] int TWSMGetDRSConstructionSurfaces(int part, TAG_LIST *surfaces);
// The construction surfaces that bends (Props 0x200) still name by NeutDRSGeomId; non-zero on
// success, 0 when a read or lookup fails.
[[nodiscard]] int TWSMGetReferencedDRSSurfaces(int part, TAG_LIST *surfaces);
// Deletes the DRS surfaces no bend references; 1, or 0 on failure.
[[nodiscard]] int TWSMDeleteUnusedDRSSurfaces(int part);
// Moves the DRS surfaces with the part by the inverse of the fold matrix; 1, or 0 on failure.
[[nodiscard]] int TWSMMoveDRSConstructionSurfaces(int body, TWTmat fold, TWSMMovedSurfaceIds *moved);
// Writes the moved surfaces' new identifiers into the bends that named the old ones; 1, or 0.
[[nodiscard]] int TWSMRemapNeutralDRSGeomIds(int body, const TWSMMovedSurfaceIds *moved);
