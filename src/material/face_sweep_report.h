// The profile-face sweep built by the kernel's own face sweep: the target's profile face swept in
// place, its side faces on neighbour edges given the neighbours' surfaces. Under debug switch 3
// each call writes a numbered report "FaceSweep<n>.txt" with the body saved as "FaceSweep<n>_Body"
// in the temporary folder.
#pragma once

#include "material/open_profile_sweep.h"
#include "taglist/tag_list.h"

// 0, 914 when the sweep's or the replacement's check fails, or a kernel code. A failed debug
// file never fails the sweep.
[[nodiscard]] int KrMFaceSweepWithReport(KrMProfileFacePair pair, const double direction[3], double distance,
                                         const TAG_LIST &neighbours, int namingId, int oid, int body, int optionFlags);
