// Edge and curve directions of the contour-flange steps, the profile end on a
// connect edge, and the move of a profile along a curved connect edge.
#pragma once

#include "math/tw_math.h"

// The status of an edge frame that cannot be had (a face normal or the alignment).
inline constexpr int kTWSMNoEdgeFrame = 31;

// The unit tangent of the curve at the point's parameter, along the curve's own
// sense; 0 or the kernel's code.
[[nodiscard]] int TWSMCurveTangentAtPoint(int curve, const TWPoint3 &point, TWVector3 *tangent);
// The same for the edge's curve (the edge's sense not applied).
[[nodiscard]] int TWSMGetEdgeCurveDirectionAtPoint(int edge, const TWPoint3 &point, TWVector3 *direction);
// The tangent of the edge at the point, along the edge; 0 or the kernel's code.
[[nodiscard]] int TWSMGetEdgeTangentAtPoint(int edge, const TWPoint3 &point, TWVector3 *tangent);
// The edge's tangent at the vertex pointing into the edge (not normalised); 0
// or 0x80004005.
[[nodiscard]] int TWSMGetEdgeDirectionAtVertex(int edge, int vertex, TWVector3 *direction);
// The first of the two vertices that touches the edge (within 1e-8 of a
// straight edge's line, closer than 1e-8 to a curved edge); 1 found, 0 none or
// a failure.
[[nodiscard]] int TWSMFindConnectVertex(int edge, int vertexA, int vertexB, int *vertex);
// The transform that takes the frame of the face's normal and the edge's tangent at one point
// onto that frame at the other; the caller deletes it. 0; 31 when a normal or the alignment
// cannot be had; the kernel's code of a failed tangent query.
[[nodiscard]] int TWSMGetEdgeFrameTransformBetweenPoints(int face, int edge, const TWPoint3 &from, const TWPoint3 &to,
                                                         int *transform);
// Carries the profile from one point of a curved connect edge to another by the
// transform above on the edge's layer face. 0 or 0x80004005.
[[nodiscard]] int TWSMCarryProfileAlongEdge(int profile, int edge, const TWPoint3 &from, const TWPoint3 &to);
// Moves the body by the vector (tolerance 1e-8); false when the kernel refuses.
[[nodiscard]] bool TWSMTranslateBody(int body, const TWVector3 &by);
// Moves the body by the kernel transform (tolerance 1e-8) and deletes the transform whether or
// not the move succeeds, so that no path leaves it in the session. 0 or 0x80004005.
[[nodiscard]] int TWSMMoveBodyByTransform(int body, int transform);
// The side of a profile that leaves a connect edge: w is the working edge run the way its fin on
// the thickness face runs (the face on its left seen from outside), v the profile edge's
// direction into it at the connect vertex. *sideDirection = unit(v x w); *radiusSide 2 when the
// reference (the run direction) points against w, else 1. 0, or 0x80004005 when a query fails.
[[nodiscard]] int TWSMGetProfileSideDirection(int thicknessFace, int workingEdge, int connectVertex, int profileEdge,
                                              const TWVector3 &reference, TWVector3 *sideDirection, int *radiusSide);
