// Geometry questions of the contour-flange builders that other folders ask as well.
#pragma once

#include "math/tw_math.h"
#include "base/part_outcome.h"

// Of an edge with exactly two faces, the one face on a sheet layer (a face or bend attribute);
// 0 when the edge has not two faces, when neither or both lie on a layer, or a query fails.
[[nodiscard]] int TWSMGetLayerFaceOfEdge(int edge);

// The point of the entity nearest the given point; the kernel's status, the out point written
// in any case (zeros when the query failed).
[[nodiscard]] int TWGetClosestPointOnTopol(int entity, double x, double y, double z, double out[3]);
// The unit tangent of the edge at the vertex, pointing along the edge away from it; the
// kernel's status, the out value written only on success.
[[nodiscard]] int TWSMGetEdgeTangentAwayFromVertex(int edge, int vertex, double out[3]);
// The same, with the zero vector written when it fails.
[[nodiscard]] int TWSMGetEdgeTangentAwayFromVertexOrZero(int edge, int vertex, double out[3]);
// The unit direction of the edge at the vertex, pointing away from it; 0, else the kernel's
// status with the out value untouched.
[[nodiscard]] int TWSMGetEdgeTangentDirection(int edge, int vertex, TWVector3 *out);
// The kernel's tangent of the edge's curve at the point (on the curve), turned to run along the
// edge; the kernel's status, the out value written only on success.
[[nodiscard]] int TWSMGetEdgeTangentAtPoint(int edge, TWPoint3 point, double out[3]);
// Status of TWIntersectRayWithCurve when the ray meets the curve nowhere ahead of its origin.
inline constexpr int TW_RAY_MISSES_CURVE = 67;
// The nearest point (closer than 100000) where the ray from the origin along the direction meets
// the curve over its interval; 0, 67 when there is none, or the kernel's status.
[[nodiscard]] int TWIntersectRayWithCurve(int curve, double ox, double oy, double oz, double dx, double dy, double dz,
                                          double out[3]);
// Status of TWSMProjectCurveOntoSheetBySweep when the swept curve does not cut the face in one
// edge.
inline constexpr int TW_PROJECTION_NOT_ONE_EDGE = 914;
struct TWSMCurveProjection {
  int face;
  int curve;
  double interval[2];
  double direction[3];
  int *outCurve;
  double *outInterval;  // two doubles
};
// The curve over its interval projected onto the face along the direction, by imprinting the
// sheet it sweeps on a copy of the face; 0 with a new curve, 914, or the kernel's status.
[[nodiscard]] int TWSMProjectCurveOntoSheetBySweep(TWSMCurveProjection args);
// The point of the edge's curve half-way in parameter between the projections of A and B,
// along the edge (a whole-turn bend edge follows its bend angle's sense); 0 or the kernel's or
// the attribute's status.
[[nodiscard]] int TWSMGetEdgeMidPointBetweenPoints(int edge, double ax, double ay, double az, double bx, double by,
                                                   double bz, double out[3]);

// The first and second vertex positions of the entity's first edge that has a layer face;
// 0x80004005 when no edge qualifies or a query fails.
[[nodiscard]] PartOutcome TWSMGetLayerEdgeEndPoints(PartOutcome *outcome, int entity, TWPoint3 *start, TWPoint3 *end);
