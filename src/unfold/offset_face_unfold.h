// Faces that run alongside a bend at a small distance (material added onto the bend or cut into
// it): each is developed on its own into a flat solid, united with the pieces it touches when
// it lies on the bend's own layer, subtracted from the piece it meets when on the other.
#pragma once

#include "math/tw_math.h"
#include "base/part_outcome.h"
#include "taglist/tag_list.h"

#include <vector>

// An edge of a developed offset face and the point of the slab's far cap straight over the middle
// of the edge's development, with the slab's direction from the face's layer to the far one.
struct TWSMFarCapPoint {
  int face, edge;
  double point[3], direction[3];
};

// Develops the offset faces of the first bend of the list and merges them into the pieces.
// *result receives the pieces as they stand at the end, also after a failure. Status 0 or
// 0x80004005.
[[nodiscard]] PartOutcome TWSMUnfoldFacesOffsetFromBend(TAG_LIST *bends, TAG_LIST *pieces, int body, double thickness,
                                          int namingFeatureId, int namingOwner, int featureType,
                                          unsigned computeVersion, TAG_LIST *result);
// One flat solid per sheet made from the offset face, appended to *out; with farPoints, one
// point for each edge of the face developed on the solids' outlines. Status 0 or 0x80004005.
[[nodiscard]] PartOutcome TWSMUnfoldOffsetFace(int offsetFace, int bendFace, int thisLayer, const TWTmat *frame,
                                 const double referenceNormal[3], double R, double Rn, double thickness,
                                 int namingFeatureId, int body, int namingOwner, int featureType,
                                 unsigned computeVersion, TAG_LIST *out,
                                 std::vector<TWSMFarCapPoint> *farPoints = nullptr);
// The distance of a face lying along a bend from the bend's surface when below the thickness,
// signed by the layer (negative off the other layer), else 0. 0 or 0x80004005.
[[nodiscard]] int TWSMOffsetOfFaceFromBend(int face, int bendFace, int thisLayer, double thickness, double *offset);
// Moves the face back by |offset| against its normal; false when the kernel refuses.
[[nodiscard]] bool TWSMOffsetFaceBackOntoLayer(int face, double offset);
