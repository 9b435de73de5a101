// Checks and markers of a contour-flange profile: an open planar wire whose
// straight segments become the walls and whose corners become bends. Corners
// are marked with their turning sense about the run direction, the ends with
// start and end markers; later steps read the markers to pick the bend radius
// of each corner, round the corners and find the faces grown from the ends.
#pragma once

#include "math/tw_math.h"
#include "base/part_outcome.h"
#include "taglist/tag_list.h"

// Values of the temporary sheet-metal marker on profile vertices and edges.
enum TWSMProfileVertexClass {
  TWSMProfileCornerPositive = 10201,  // turns with positive sense about the run direction
  TWSMProfileCornerNegative = 10202,  // turns with negative sense
  TWSMProfileTangent = 10203,         // the two edges run on without a corner
  TWSMProfileFoldBack = 10206,        // the profile folds back on itself (never stored)
  TWSMProfileUnclassified = 10207,    // no class (never stored)
  TWSMProfileStartVertex = 10220,
  TWSMProfileEndVertex = 10231,
  TWSMProfileBlendArc = 10234,  // the arc edge made by rounding a corner
};

// Failure codes of the contour flange that the host shows under its own
// numbers.
inline constexpr int TWSM_CF_SEGMENT_TOO_SHORT = static_cast<int>(0x807B0001);
inline constexpr int TWSM_CF_ARC_TOO_TIGHT = static_cast<int>(0x807B0002);
inline constexpr int TWSM_CF_BUILDER_52 = static_cast<int>(0x807B003D);
inline constexpr int TWSM_CF_BUILDER_952 = static_cast<int>(0x807B0066);
inline constexpr int TWSM_CF_BUILDER_955 = static_cast<int>(0x807B0067);
inline constexpr int TWSM_CF_COLLINEAR_SEGMENTS = static_cast<int>(0x807B006B);

// True when the edge's curve is a line or a circle, or an ellipse when allowed.
[[nodiscard]] bool TWSMIsProfileEdgeCurveSupported(int edge, bool allowEllipse);
// The angle between the two edges at the vertex (pi for a straight run-on, 0
// for a fold back) and, with a direction, the vertex's class. 10 when the
// vertex has not two edges; the class stays 10207 when both edges run the same
// way through the vertex.
[[nodiscard]] int TWSMClassifyProfileVertex(int vertex, double *angle, const double *direction, int *vertexClass);
// The corner angle of a two-edge vertex; false (angle 0) for other vertices or
// a failure.
[[nodiscard]] bool TWSMGetProfileCornerAngle(double *angle, int vertex);
// Marks every two-edge vertex 10201, 10202 or 10203; refuses unsupported curves
// (0x80070057), a fold back or a vertex with no or more than two edges
// (0x80004005) and two collinear straight neighbours (0x807B006B).
PartOutcome TWSMClassifyProfileVertices(PartOutcome *outcome, int profile, TWVector3 direction, bool allowEllipse);
// The bend radius of a corner class: 10201 R, 10202 R + T, the other way round
// when swapped.
[[nodiscard]] double TWSMProfileCornerRadius(int vertexClass, double bendRadius, double thickness, int radiiSwapped);
// Every straight segment must be longer (by more than 1e-8) than the setbacks
// of the bends at its ends, else 0x807B0001.
PartOutcome TWSMCheckProfileSegmentsForBends(PartOutcome *outcome, int profile, double bendRadius, double thickness,
                                             int radiiSwapped, int startUsesInnerRadius, double startBendAngle);
// Every arc of the list whose concave side faces the material must be larger
// than the minimum radius: 0, 0x807B0002, or 0x80004005 on a kernel failure.
// materialSide is the direction in which the material lies from an edge running
// along d: (direction x d) for side 2, -(direction x d) for side 1.
[[nodiscard]] int TWSMCheckProfileArcRadius(const TAG_LIST &edges, TWVector3 direction, int side, double minimumRadius);
// Rounds every corner marked 10201 or 10202 with its bend radius (R of 1e-8 or
// less becomes 2e-6) and marks the new arc edge 10234.
PartOutcome TWSMBlendMarkedProfileVertices(PartOutcome *outcome, int profile, double bendRadius, double thickness,
                                           int radiiSwapped);
// 10220 on the start vertex, then 10231 on the end vertex.
[[nodiscard]] int TWSMAttributeProfileStartEndVertices(int startVertex, int endVertex);
// The first of the edge's vertices that has exactly one edge; 0, 10 when
// neither has, or the kernel's code.
[[nodiscard]] int TWSMGetOpenEndVertexOfEdge(int edge, int *vertex);
// Removes the temporary markers of every vertex of the body; non-zero when they
// could be listed.
[[nodiscard]] int TWSMRemoveProfileVertexMarkers(int profile);
// The host code of a contour-flange failure; false (nothing written) for any
// other status.
[[nodiscard]] bool TWSMMapContourFlangeError(int status, int *userCode);
// The same, as the drivers ask it: 1 when mapped, else 0.
[[nodiscard]] inline int TWSMMapContourFlangeStatus(int status, int *messageNumber) {
  return TWSMMapContourFlangeError(status, messageNumber) ? 1 : 0;
}
// The profile's start and end vertices as the host marks them: of a one-edge
// profile the vertex at the start of the edge's curve first; otherwise the free
// ends of the first and the last edge of the profile's edge list. False when
// they cannot be had.
[[nodiscard]] bool TWSMGetProfileEndVertices(int profile, int *start, int *end);
