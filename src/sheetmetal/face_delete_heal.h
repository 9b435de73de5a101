// Removing faces from a body and letting the kernel close the holes they leave by growing or
// capping the faces around them: all at once first, then the holes the kernel could not close
// one by one with a fixed sequence of heals, each attempt from a partition mark so that a failed
// one is rolled back before the next.
#pragma once

#include "taglist/tag_list.h"

// Results of the deletion besides the kernel's codes.
inline constexpr int kTWSMHealCountAboveOne = 3;   // a deletion went wrong: its detail says how
inline constexpr int kTWSMHealSheetBoundary = 999;  // a face of a sheet touches its free boundary
inline constexpr int kTWHealChecksFaulty = 525;     // the thorough checks found faults
// Error details.
inline constexpr int kTWHealDetailSheetBoundary = 2952;
inline constexpr int kTWHealDetailCheckStatus = 2655;  // the local check failed, or a hole stayed
inline constexpr int kTWHealDetailPieces = 2652;       // the body would fall into pieces

// Deletes the faces and heals the wound. The thorough mode tries the gentler heals first and
// then checks the faces around the wound and the new faces (alone, against their neighbours and
// each other); the plain mode lets the kernel check each deletion. repairLevel (may be null): 2
// or more deletes the holes in batches first, 3 or more keeps each good batch, 4 or more heals the
// second batch at level 2. *mark: a mark given is deleted once the first deletion is done, and on
// return holds the last mark of the repair (0 when none was made); the first deletion is not
// rolled back here. 0; 999 (detail 2952) before anything changes; 3 (detail 2655 or 2652); 525
// (detail 525); or the kernel's code (detail the same).
[[nodiscard]] int TWDeleteFacesAndHeal(int body, TAG_LIST *faces, int *mark, int *detail, bool thorough,
                                       const unsigned *repairLevel);

// The plain deletion for callers that keep no mark: 0; 999 for a sheet body with a face on its
// free boundary; 3 when a deletion went wrong; else the kernel's code. A failure prints
// "QZ_FACE_delete failed!" on standard error and leaves the body as it was.
[[nodiscard]] int TWSMDeleteFacesAndHeal(int body, TAG_LIST faces);

// One deletion of all the faces, healed together or not at all: no face is left as a hole for a
// repair one face at a time. 0; 3 when the check failed or the body would fall into pieces; else
// the kernel's code. A failure leaves the body as it was.
[[nodiscard]] int TWSMDeleteFacesAndHealAtOnce(int body, TAG_LIST faces);
