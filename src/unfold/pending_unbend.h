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




// Names the faces that the bend-line imprint made; non-zero on success.
[[nodiscard]] int TWSMNameImprintedBendFaces(int body, TWSMIDArray *bendIds, int namingOwner, int namingFeatureId);


// The flat sheet of a refolded boundary, the imprint of holes on a flat sheet and the names of
// a developed solid's faces.
