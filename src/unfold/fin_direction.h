// The direction in which an edge runs as seen from one of its faces.
#pragma once

// 1 with the unit direction from start to end of the edge's fin on the face; 0 when the edge has
// no fin on the face or a query fails.
[[nodiscard]] int TWSMGetFinDirectionOfEdgeOnFace(int edge, int face, double direction[3]);
