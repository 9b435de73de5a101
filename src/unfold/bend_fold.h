// The fold state of one bend: unfold lays what lies beyond the bend flat, refold brings it back
// from the stored transforms, and the Face2-side move shifts the moving side after a change of
// radius or angle. Props 0x80 on the bend and its other-layer twin says the bend is unfolded;
// refold clears it and sets 0x400.
#pragma once

#include "math/tw_math.h"
#include "base/part_outcome.h"
#include "moniker/sm_id.h"
#include "sheetmetal/bend_record.h"
#include "taglist/tag_list.h"

// Unfold, Refold and MoveFace2Side are members of the bend record (TWSMBendRecord), defined in
// bend_fold.cpp:
//   Unfold develops the bend seen from callerId (the stationary side, or null): writes Face1Id
//     (the stationary side) and Face2Id (the moving side), moves the moving side and the
//     branching bends by the unbend transform, stores the developed angle, composes Tmat and
//     marks the bend and its twin unfolded. The bend's Version must be set first. A bend already
//     unfolded is left alone. Without moving faces the stored bend angle is kept. Status 0 or
//     0x80004005; the outcome goes to *result (when given) and is returned.
//   Refold reverses an unfold from the stored transforms and marks the bend and its twin
//     refolded. 0x80004005 for a bend that is not unfolded or on a failure (the caller rolls
//     back).
//   MoveFace2Side moves the Face2 side by T and composes the bend's Tmat with it: the bend
//     attribute's tag, or 0 on failure.

// Refolds every unfolded bend of the list, in order; folded bends are skipped. 0x80004005 for a
// null body or at the first failure (the remaining bends stay unfolded).
[[nodiscard]] PartOutcome TWSMRefoldUnfoldedBends(PartOutcome *result, int body, TAG_LIST *bends, double unused);
