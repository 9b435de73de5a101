// Removing faces from a body and letting the kernel close the holes they leave by growing or
// capping the faces around them.
#pragma once

#include "taglist/tag_list.h"

// Status codes of the deletion besides the kernel's.
inline constexpr int kTWSMHealCountAboveOne = 3;   // the kernel made more than one body
inline constexpr int kTWSMHealSheetBoundary = 999;  // a face of a sheet touches its free boundary

// Deletes the faces (all at once), then heals faces the kernel left without a surface one by
// one. 0; 999 for a sheet body with a face on its free boundary; 3 when a deletion gives more
// than one body; else the kernel's code. A failure prints "QZ_FACE_delete failed!" (or
// "QZ_MEMORY_malloc failed!") on standard output and leaves the body as it was.
[[nodiscard]] int TWSMDeleteFacesAndHeal(int body, TAG_LIST faces);
