// The corner patch: where three faces of one sheet layer meet at a ripped or converted corner, a
// convex solid from the inner corner of the other layer out through the thickness and an
// extension beyond the outer faces (with a thin extra plate where the corner opens past a right
// angle one way), and the tag tool that joins the patches of two corners sharing faces. The
// patch's faces carry close-corner role 12, by which callers find them.
#pragma once

#include "math/tw_math.h"

// Moves the face along its normal by distance (the kernel's offset options, faces checked): the
// kernel's code, and its local status (QZ_local_status_ok_c, _nocheck_c, or a refusal).
[[nodiscard]] int TWSMOffsetFace(int face, double distance, double tolerance, int *localStatus);

// Where the surfaces of the three faces meet: the one curve of the first two cut by the third in
// one point. 1, or 0 for any other count or a kernel failure.
[[nodiscard]] int TWSMFindInnerCornerPoint(int faceA, int faceB, int faceC, TWPoint3 *point);

// The patch of the corner of A, B and C reaching d beyond the outer faces into *patchBody, and a
// plate into *extraBody when the corner opens past a right angle between B and C or C and A (the
// out-values are set only when built). 1, or 0 on a failed pick, thicknesses more than 1e-5
// apart, a wrong intersection count, corner points that do not meet, an edge distance of
// exactly 0, or a failed build (bodies already made are left to the caller).
[[nodiscard]] int TWSMBuildCornerPatchBody(int faceA, int faceB, int faceC, double d, int featureType,
                                           unsigned computeVersion, int *patchBody, int *extraBody);
// One tool from the patches of the corners (A, B, C) and (C, D, and A or B), less what must stay
// of a plate; 1 with *toolBody, or 0.
[[nodiscard]] int TWSMBuildTagToolBody(int faceA, int faceB, int faceC, int faceD, double d, int featureType,
                                       unsigned computeVersion, int *toolBody);
