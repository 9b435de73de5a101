// Geometry questions of the contour-flange builders that other folders ask as well.
#pragma once

// Of an edge with exactly two faces, the one face on a sheet layer (a face or bend attribute);
// 0 when the edge has not two faces, when neither or both lie on a layer, or a query fails.
[[nodiscard]] int TWSMGetLayerFaceOfEdge(int edge);
