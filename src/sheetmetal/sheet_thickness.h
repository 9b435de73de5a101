// The thickness of a sheet-metal body measured from its geometry, and the choice of a reference
// thickness edge (or face) of a part.
#pragma once

// 1 and the distance between a layer face (else a bend) and its twin on the other layer, taken
// where a neighbour of the face shares an edge with the twin; 0 when the body has no such pair
// or a query fails.
[[nodiscard]] int TWSMGetSheetThicknessFromBody(int body, double *thickness);
// False when the thickness is off the sheet's own (the distance between its layers) by more than
// the point tolerance: a flat developed, or a bend folded, with another thickness is another part.
// A sheet whose thickness cannot be measured is taken at the caller's word.
[[nodiscard]] bool TWSMThicknessFitsSheet(int body, double thickness);
// The layer-1 face most nearly square to the direction (ties broken by the distance from the
// point), else a linear thickness edge of the part with the lowest identifier; without
// sheet-metal attributes the start thickness edge of the part. 1 with *entity set, 0 when none
// was found or a query failed.
[[nodiscard]] int TWSMFindReferenceThicknessEdge(int part, const double point[3], const double direction[3], int *entity);
// For an edge of a cylindrical bend, the linear thickness edge of the bend at the start of its
// angular range; otherwise the edge itself. 1, or 0 when a query fails.
[[nodiscard]] int TWSMFindStartThicknessEdgeOfBend(int edge, int *startEdge);
