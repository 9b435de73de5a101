// Geometry questions of the contour-flange builders that other folders ask as well.
#pragma once

// Of an edge with exactly two faces, the one face on a sheet layer (a face or bend attribute);
// 0 when the edge has not two faces, when neither or both lie on a layer, or a query fails.
[[nodiscard]] int TWSMGetLayerFaceOfEdge(int edge);

#include "math/tw_math.h"
#include "moniker/part_outcome.h"

// The point of the entity nearest the point into out (zeros when the query fails); 0 or a
// failure status.
[[nodiscard]] int TWGetClosestPointOnTopol(int entity, TWPoint3 point, double out[3]);
// The first and second vertex positions of the entity's first edge that has a layer face;
// 0x80004005 when no edge qualifies or a query fails.
[[nodiscard]] PartOutcome TWSMGetLayerEdgeEndPoints(PartOutcome *outcome, int entity, TWPoint3 *start, TWPoint3 *end);
