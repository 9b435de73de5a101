// Sheet-metal services that other folders call before they are built. Each one answers failure
// and does nothing else.
#pragma once

#include "taglist/tag_list.h"

struct TWSMGRLFaceSets;

// 1 on success, 0 on failure.
[[nodiscard]] int TWSMGlobalRecognizeCommonBendRegions(int body);
[[nodiscard]] int TWSMIsValidPlanarSMFace(int face, int flag);
[[nodiscard]] int TWSMRemoveClosedCornerAtBends(int cornerEdge, int *first, int *last);
[[nodiscard]] int TWSMFindCloseCornerFaces(int cornerEdge, int *bend, int *face, int twoFaces[2], int twoBends[2],
                             TAG_LIST lists[2], int *out1, int *out2, int *out3);
[[nodiscard]] int TWSMFindCornerEdgeFromFaces(TAG_LIST *faces, int *cornerEdge);
// The hot or construction edge's line as root point and direction with its interval.
[[nodiscard]] int KrMCreateRAThroughEdge(int edge, double radius, double thickness, double nf, double angle, int a, int b, int c,
                           double d, double line[8]);
[[nodiscard]] int KrMComputeConstructionEdgeGLine(int edge, double radius, double thickness, double nf, double angle, int a,
                                    int b, int c, double d, double line[8]);
// The faces of a closed two-bend corner for the history-free face map, refilled into the record.
[[nodiscard]] int TWSMCollect2BendCornerMapFaces(int bendA, int bendB, int flangeA, int flangeB, int sideFaceA,
                                                 int sideFaceB, int baseFace, int closureCode, int treatmentCode,
                                                 TWSMGRLFaceSets *record);
// Appends the side faces parallel to the face or joining it smoothly.
[[nodiscard]] int TWSMCollectParallelNonSMFaces(int face, TAG_LIST *faces);
