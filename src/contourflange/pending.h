// Contour-flange and hem functions that other folders call before this folder
// is built. Each one answers failure and does nothing else.
#pragma once

#include "taglist/tag_list.h"

// Parts of the per-edge contour-flange builder that only chained flanges and curved connect
// edges reach.
//
// The bend of a flange on a curved connect edge, folded as a deformed bend.
[[nodiscard]] int TWSMBuildCurvedEdgeBend(int partBody, int workingEdge, int baseFace, double b1[3], double b2[3],
                                          double radius, double angle, double neutralFactor, double thickness,
                                          int featureType, unsigned computeVersion, int namingContext);
