// The face of the other sheet layer found by geometry, where no attribute names it: the pick
// along the face's normal, the plane-pair search for planar faces, the walk across the
// thickness faces, the check that a pair faces across material, and the other-layer twin of a
// rip edge. Nothing here changes the model; the sheet copies made on the way are deleted.
#pragma once

#include "math/tw_math.h"

// Non-zero while a part is being converted to sheet metal: the pick then skips its walk across
// the thickness faces.
extern int TWConvertToSMModeFlag;

// The thickness between the two faces when none is found.
inline constexpr double kTWSMNoThickness = 100000.0;

// 1 with the face of the other layer opposite the face and the thickness, 0 when none is found.
[[nodiscard]] int TWSMPickOtherLayerFaceNew(int body, int face, int *otherFace, double *thickness);
// The edge of the other layer corresponding to a rip edge; non-zero when *otherEdge was set.
[[nodiscard]] int TWSMFindCorrespondingRipEdgeOnOtherLayer(int ripEdge, int *otherEdge);

// The nearest planar face of the body behind the face, exactly opposed to it, of a like size and
// with the base point (the face's uv-box centre when null) over it; non-zero when found.
[[nodiscard]] int TWSMFindOpposedPlanarLayerFace(int body, int face, const double *base, int *otherFace, double *thickness);
// Across the thickness faces next to the face's outer loop; non-zero when found.
[[nodiscard]] int TWSMFindOtherLayerFaceAcrossThickness(int face, int *otherFace, double *thickness);
// Zero when the faces face each other across empty space (or are farther apart than their
// surfaces); non-zero for a plausible layer pair.
[[nodiscard]] int TWSMIsLayerPairAcrossMaterial(int face, int otherFace);
