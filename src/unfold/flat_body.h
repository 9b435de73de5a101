// The flat solid of a sheet-metal part built beside the part, without unfolding it: every
// bend's transform comes from the unbend propagation, each layer-1 face is copied as a sheet,
// moved by its refold transform and swept through the thickness, the bend regions are laid out
// and everything is united.
#pragma once

#include "base/part_outcome.h"
#include "taglist/tag_list.h"

// One slab per face of the body carrying the face attribute's Id: the face as a sheet, moved by
// the attribute's RefoldMat, swept by the thickness along the direction. 0 or 0x80004005 (the
// slab being made is deleted; slabs already added stay with the caller).
[[nodiscard]] PartOutcome TWSMMakeFaceSlabs(PartOutcome *outcome, int faceAttribute, int body, double thickness,
                              const double direction[3], TAG_LIST *slabs);
// The flat solid in *flatBody; success without a body (nothing built). Every RefoldMat of the
// part is the identity afterwards, on every path; the transforms and marks the propagation
// writes stay. 0 or 0x80004005 (no intermediate body is left behind).
[[nodiscard]] PartOutcome TWSMMakeFlatBody(PartOutcome *outcome, int body, int stationaryFace, double thickness, int featureId,
                             int featureVersion, int *flatBody);
// Builds the flat body and writes it as a transmit file "flatbody.brep" in the temporary folder.
[[nodiscard]] PartOutcome TWSMTransmitFlatBody(PartOutcome *outcome, int body, int stationaryFace, double thickness);
