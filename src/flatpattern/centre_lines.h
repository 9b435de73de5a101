// The lines of a flat pattern that no edge of the flat carries, drawn in the flat face's plane:
// bend centre lines (kind 18, coded by bend direction, with the data of a matching bend-table
// entry), the centre and division lines of graphic bends, and gusset centre lines.
#pragma once

#include "base/wide_string.h"
#include "flatpattern/flat_pattern_records.h"
#include "math/tw_math.h"
#include "taglist/tag_list.h"

// False when a line cannot be drawn in the plane or a bend's centre line cannot be had; the
// lines appended before stay.
[[nodiscard]] bool TWSMGenerateAndPackBendCenterlineInformation(int body, int flatFace, const TWSMLayerPlane *top,
                                                                const TWSMBendTable &table, TWWideString material,
                                                                TWSMFlatPatternCurveVector *curves);
[[nodiscard]] bool TWSMGenerateAndPackGussetCenterlineInformation(int body, int flatFace, const TWSMLayerPlane *top,
                                                                  TWSMFlatPatternCurveVector *curves);
// The sheet layer of a flat face; 1 also when it cannot be read or is 0.
[[nodiscard]] int TWSMFlatFaceLayer(int face);
// Bend directions.
inline constexpr int TWSM_BEND_DIRECTION_INNER = 0;
inline constexpr int TWSM_BEND_DIRECTION_OUTER = 2;
// The direction of a bend face seen from a flat face on the layer: 0 or 2; false when neither
// side bit tells it or a query fails.
[[nodiscard]] bool TWSMGetBendDirection(int face, int layer, int *direction);
// Empties the list and adds the body's deformed-bend faces of the layer; false on a failure.
[[nodiscard]] bool TWSMGetDeformedBendFacesOfLayer(int body, int layer, TAG_LIST *faces);
// *hasCurve 1 with a new kernel curve (the caller's) and its interval: the edge where the
// deformed bend meets its first flat face, offset in that face's plane halfway across the bend.
// False on a kernel failure.
[[nodiscard]] bool TWSMGetDeformedBendCenterCurve(int face, int *curve, double interval[2], int *hasCurve);
