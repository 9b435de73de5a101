// Small geometric and topological questions about faces and edges that the recognition of sheet
// metal and much of the unfold, refold and feature code ask: point arithmetic, normal
// comparisons, edge lengths and longest edges, outer-loop edges, the edge of the other layer
// found by a ray across the sheet, line-curve intersection and edges that bound bends. None
// keeps state or changes the model; every kernel array is released on every path.
//
// An SM face carries a sheet-metal face attribute, a bend a sheet-metal bend attribute.
#pragma once

#include "math/tw_math.h"
#include "taglist/tag_list.h"

// Non-zero when both faces have a plane normal and the unit normals are parallel (either
// sense); 0 when a normal cannot be had.
[[nodiscard]] int TWSMArePlanarFaceNormalsParallel(int faceA, int faceB);
// 1 with *coincide: 1 for the same face (no kernel call) or unit plane normals pointing the same
// way within 1e-11; 0 with *coincide untouched when a normal cannot be had (a curved face).
[[nodiscard]] int TWSMFaceNormalsCoincide(int faceA, int faceB, int *coincide);
// 1 with *tangent: A's normal at the edge's start and B's at its end (the edge's own sense)
// agree within 5e-6; 0 on a failed query.
[[nodiscard]] int TWSMAreFacesTangentAlongEdge(int faceA, int faceB, int edge, int *tangent);
// The length of the edge's curve over the edge's interval; the kernel's code (0 success).
[[nodiscard]] int TWSMGetEdgeLength(int edge, double *length);

// Adds to *out every linear edge of the face that lies on a loop of the face other than an
// inner loop; 0 on a failed kernel query (the list may hold the edges found so far).
[[nodiscard]] int TWSMGetOuterLinearEdgesOfFace(int face, TAG_LIST *out);
// Of the edges whose linearity (0 or 1) equals wantLinear, the first strictly longest; *out is
// written only when one is chosen. Always 1.
[[nodiscard]] int TWSMFindLongestEdgeOfKind(int *out, TAG_LIST edges, int wantLinear);
// The linear edge of the other layer facing the linear edge: a ray from the edge's mid point
// against its first face's normal picks the body's edges; the nearest linear one off both faces
// of the edge, in front of the face and not at the mid point wins. 1 with *out written when one
// qualifies and left unchanged when none does; 0 on a failed query.
[[nodiscard]] int TWSMFindOppositeLinearEdgeByPicking(int edge, int *out);
// The intersection of the line through the point along the direction with the edge's curve
// over the edge's interval nearest the point; 1 found, 0 none or a failed query.
[[nodiscard]] int TWSMNearestLineCurveIntersection(const TWPoint3 *point, const TWVector3 *direction, int edge, TWPoint3 *out);
// *joins 1 when the edge lies between two bends and an SM face adjacent to both touches one of
// its vertices; 0 (with *joins 0) when the edge has not exactly two bend faces or a query fails.
[[nodiscard]] int TWSMEdgeJoinsBendsAtSMFace(int edge, int *joins);
// Edges bounding bends: between a bend and an SM face (mold edges excepted), or between two
// bends joined at an SM face. *edges is kernel memory (null when *count is 0). 0, 10 when a
// face across an edge cannot be found, or the kernel's code.
[[nodiscard]] int TWSMCollectBendBoundaryEdges(int body, int *count, int **edges);
// *bounds 1 for an edge between a bend and a bend or SM face that is not a mold edge; 10 when
// the edge has not exactly two faces, else 0 or the kernel's code.
[[nodiscard]] int TWSMIsBendBoundaryEdge(int edge, int *bounds);
