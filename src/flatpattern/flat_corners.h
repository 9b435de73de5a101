// Corner breaks of a flat's outline: the edges across the thickness at outline corners are
// rounded or chamfered, convex (outer) and concave (inner) corners each with their own
// treatment. Inner corners where bends end are blended one at a time so that the bend strips
// around the new blend face keep their attributes.
#pragma once

// 0 or positive on success; 0x80004005 on failure, with 20044 in *error when blends were made in
// part (the caller keeps them). The cell may also get the naming status of the completion.
[[nodiscard]] int TWSMTreatFlatCorners(int namingOwner, int body, int outerType, double outerValue, int innerType,
                                       double innerValue, int featureType, int namingId, unsigned version, int *error);
// Sets *excluded to 1 for an inner edge that must keep its corner (left as it was otherwise); 0,
// or 0x80004005 when the edge has not two faces or a query fails.
[[nodiscard]] int TWSMIsEdgeExcludedFromCornerTreatment(int edge, int *excluded);
// Non-zero when at each end at least 4 edges meet, one of them a mould edge or an edge with one
// face.
[[nodiscard]] int TWSMHasMoldEdgeAtBothEnds(int edge);

// 1 when the sheet-metal face props mark the outer side of a bend, else 0.
[[nodiscard]] int TWSMHasOuterBendProps(int props);
// The angle inside the corner at the edge (pi for a flat corner); 1, or 0 when a query fails.
[[nodiscard]] int TWSMGetCornerAngle(int edge, double *angle);
// Blends one inner edge whose ends are bend ends; the bend strips around the new face keep their
// attributes and centre lines. 0, 50 (the kernel wrapper refused the blend), or a negative status.
[[nodiscard]] int TWSMTreatInnerCornerAtBends(int namingOwner, int namingId, int body, int edge);
// Makes the blend recorded on the edge (alone) and names the face; 0, 50, or 0x80004005.
[[nodiscard]] int TWSMBlendFlatEdge(int namingOwner, int namingId, int body, int edge, int *newFace);
// 1 when the bend (or a face of the body with its id) carries centre-line information.
[[nodiscard]] int TWSMBendHasCenterLineInfo(int bend);
// Splits the face along the straight piece between two of its vertices: 1 with the new face and
// the new edge when the imprint makes exactly one of each, else 0 (the face may then be split in
// some other way).
[[nodiscard]] int TWSMImprintLineOnFace(int face, int a, int b, int *newFace, int *newEdge);
