// Contour-flange and hem functions that other folders call before this folder
// is built. Each one answers failure and does nothing else.
#pragma once

#include "taglist/tag_list.h"

// Parts of the per-edge contour-flange builder that only chained flanges and curved connect
// edges reach.
//
// Joins a flange that continues the base face along a curved connect edge.
[[nodiscard]] int TWSMJoinTangentFlangeOnCurvedEdge(int partBody, int connectEdge, int flangeBody, int chained);
// Trims the flange end at a relief vertex onto the relief face (unbent, faces replaced, rebent).
[[nodiscard]] int TWSMTrimFlangeEndToRelief(int *flangeBody, int partBody, int *flangeFace, int partFace,
                                            int reliefVertex, double thickness, int recomputeContext, int featureType,
                                            unsigned computeVersion);
