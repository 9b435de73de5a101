// The refold of the flat faces of one bend during a rebend: each face becomes a formed solid
// piece lying where the bend will be once its neighbours are moved back. Faces lying on a
// cylindrical bend (material added to it or cut from it) are refolded too and united with, or
// subtracted from, the pieces of their layer.
#pragma once

#include "base/part_outcome.h"
#include "taglist/tag_list.h"

// The pieces go to *out (rewound on success); those made before a failure stay there. Status 0,
// or 0x80004005 on every failure.
[[nodiscard]] PartOutcome TWSMRefoldBendFaceSet(TAG_LIST *bendFaces, TAG_LIST *adjoiningFaces, double R, double K, double angle,
                                  double thickness, int namingFeatureId, int featureType, unsigned computeVersion,
                                  int body, int namingOwner, int plugContext, TAG_LIST *out, int faceMapFlag,
                                  int faceMap);
