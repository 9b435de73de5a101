// A sheet body thickened in place into a solid of the sheet thickness, with its two layer faces
// marked (kTWSMFillLayerMarker2 the sheet's own face, kTWSMFillLayerMarker1 the one opposite) and
// the markers of the sheet's boundary edges handed on to the side faces swept from them.
#pragma once

#include "base/part_outcome.h"
#include "sheetmetal/marker_attributes.h"

// Boundary-edge markers that stay on their edges through the thickening.
inline constexpr int kTWSMRefoldedPlugEdgeMarker = 10608;
inline constexpr int kTWSMRefoldedPlugNeighbourMarker = 10614;

// On success *sheet is the solid (same tag), *firstFace the sheet's face and *oppositeFace its
// counterpart. 0x80070057 for a null body; 0x80004005 for every other failure, and then the
// model is as it was before the call.
[[nodiscard]] PartOutcome TWSMThickenSheetToSolid(PartOutcome *outcome, int *sheet, double thickness, int featureType,
                                    unsigned computeVersion, int *firstFace, int *oppositeFace);
// The thicken tolerance for a sheet whose first face is the face: tight for planes and for
// cylinders hardly larger than the thickness, looser for other cylinders and cones. 0, or
// 0x80004005 when the surface cannot be read.
[[nodiscard]] int TWSMGetSheetThickenTolerance(int face, double thickness, double *tolerance);
// Resets the precision of every edge of the body whose curve is simple.
void TWSMResetSimpleEdgePrecision(int body);
// True for a line, circle or ellipse, or a curve that is a line or circle within tolerance;
// false when the edge's geometry cannot be read.
[[nodiscard]] bool TWSMIsSimpleEdgeCurve(int edge);
