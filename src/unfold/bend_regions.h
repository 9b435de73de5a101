// The region of one bend developed into flat pieces: every face of the bend on the layer worked
// on becomes a flat sheet in the bend's frame (cylinders by closed formulas, planes as they are,
// cones and other surfaces by their own developments), swept to the sheet thickness with the
// bend's attributes, and moved into the flat by the bend's fold matrix.
#pragma once

#include "math/tw_math.h"
#include "base/part_outcome.h"
#include "taglist/tag_list.h"
#include "unfold/pair_arrays.h"

// No bend line between the bend and its first side face: develop without the side face.
inline constexpr int kTWSMNoBendLineToFace1 = 8060944;

// On failure the model is as it was and *pieces empty.
[[nodiscard]] PartOutcome TWSMUnfoldBendRegionFromFace1(int bend, int face1, double thickness, TAG_LIST *pieces,
                                          int namingFeatureId, int body, int namingOwner, int namingFlag,
                                          int newerDevelopment, unsigned computeVersion, int featureType,
                                          int faceMapFlag, int faceMap);
[[nodiscard]] PartOutcome TWSMUnfoldBendRegionWithoutFace1(int bend, double thickness, TAG_LIST *pieces, int namingFeatureId,
                                             int body, int namingOwner, int namingFlag, int newerDevelopment,
                                             unsigned computeVersion, int featureType);
// The flat sheet of one cylindrical bend face (its inner loops as holes), in model space next to
// the frame's reference edge; *piece receives it and pairs map the face's edges to its edges.
[[nodiscard]] PartOutcome TWSMDevelopCylindricalBendFace(int face, const TWTmat &frame, double R, double Rn, double thickness,
                                           int namingFeatureId, unsigned computeVersion, int body, int namingOwner,
                                           int *piece, TWTagPairArray *pairs);
