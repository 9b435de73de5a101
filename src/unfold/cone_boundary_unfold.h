// A bend face on a cone developed into a flat sheet about the cone's apex: each loop of the face
// becomes a boundary sheet, moved into the development frame (flat z = 0, a generator of the cone
// along y), developed edge by edge and moved back; the sheets of the inner loops are imprinted as
// holes on the outer one. The caller's pairs map each model edge to its boundary edge on entry and
// to its flat-sheet edge on return.
#pragma once

#include "math/tw_math.h"
#include "base/part_outcome.h"

struct TWTagPairArray;

// *flatSheet the developed sheet, in the model's position. The placement is re-derived from the
// cone (and the result aligned on the reference edge) when no generator of the cone lies along
// its y and a reference edge is given; the caller's placement is restored on return. 0x80070057
// for a null face, the Tmat query's own status, else 0x80004005; after a failure past the outer
// sheet, the out slot holds it for the caller to delete.
[[nodiscard]] PartOutcome TWSMUnfoldConicalBendBoundary(PartOutcome *outcome, int bendFace, int referenceEdge,
                                                        TWTmat *placement, double nf, double thickness,
                                                        int namingFeatureId, int spare, int *flatSheet,
                                                        TWTagPairArray *pairs);
// The boundary sheet (in the development frame) developed about the cone into a flat sheet on
// z = 0. 0x80070057 for a null sheet, 0x8007000E when the curve table cannot be had, else
// 0x80004005; nothing is left in *flatSheet on failure.
[[nodiscard]] PartOutcome TWSMMakeFlatSheetFromConeBoundary(PartOutcome *outcome, int boundary,
                                                            const double axisPoint[3], const double axisDirection[3],
                                                            double semiAngle, double thickness, double nf, int spare1,
                                                            int spare2, int namingFeatureId, int *flatSheet,
                                                            TWTagPairArray *pairs);
// Moves the flat sheet so that the sheet edge paired with the model edge comes onto it, its face
// normal onto the model bend face's. 0, also when the edge has no sheet edge; 0x80004005 on failure.
[[nodiscard]] int TWSMAlignDevelopedSheetToEdge(int flatSheet, int modelEdge, const TWTagPairArray *pairs);
