// Steps of the unbend that other parts of the unfold are still building: the faces lying on
// bends, the cut at the bend lines, the union and knit of the pieces, the development of a
// bend region and the flat sheet of a boundary, the other-layer and reference-edge queries.
// Each one answers failure and does nothing else, so an unbend that reaches one fails cleanly
// and its export rolls the model back.
#pragma once

#include "math/tw_math.h"
#include "moniker/part_outcome.h"
#include "sheetmetal/sm_id_array.h"
#include "taglist/tag_list.h"

struct TWSMSplitEdgeMap;
struct TWTagPairArray;






// The flat sheet of a refolded boundary, the imprint of holes on a flat sheet and the names of
// a developed solid's faces.



struct TWFrameSequence;
struct QZ_CONE_sf_s;

// The refold of one flat face of a bend onto its cylinder, cone or developed surface (one new
// body in *piece), and of a face lying on a cylindrical bend (bodies into *out).
[[nodiscard]] PartOutcome TWSMRefoldConicalBendFace(int face, const TWTmat *refoldFrame, const QZ_CONE_sf_s *cone,
                                      const double apex[3], double thickness, double K, int namingFeatureId,
                                      int featureType, unsigned computeVersion, int body, int namingOwner, int *piece);
[[nodiscard]] PartOutcome TWSMRefoldDevelopedBendFace(int face, const TWTmat *placement, const TWFrameSequence *formed,
                                        const TWFrameSequence *flat, int surface, double thickness, double K,
                                        const double point[3], const double direction[3], int namingFeatureId,
                                        int featureType, unsigned computeVersion, int body, int namingOwner,
                                        int *piece);
